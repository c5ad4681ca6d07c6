#pragma once

#include <string>

#include <QString>

#include "platform/kit/sheet/workbook.h"

namespace kit::sheet {

// The active sheet of a workbook file, handed out one row at a time, so that its reader holds
// no more than the row it is at. Values only: texts, numbers, logicals and dates (a formula
// gives its stored result; nothing is run).
class RowReader {
 public:
  virtual ~RowReader() = default;

  virtual const std::string& sheet_name() const = 0;
  // Puts the cells of the next row that holds any into `sheet` (the cells already there stay)
  // and answers the row's number; rows come in ascending order. 0 after the last row; -1, with
  // the reason, when the file is damaged there.
  virtual int Next(Sheet& sheet, QString* reason) = 0;
  // Starts again from the first row; false, with the reason, when the file cannot be read again.
  virtual bool Rewind(QString* reason) = 0;
};

}  // namespace kit::sheet
