#pragma once

#include <memory>

#include <QString>

#include "platform/kit/sheet/workbook.h"

namespace kit::sheet {

// Reads the first sheet of a legacy .xls workbook (BIFF, through libfreexl) into a workbook of
// one sheet, values only (see ReadWorkbook). Null, with the reason, when it cannot.
std::unique_ptr<Workbook> ReadXls(const QString& path, QString* reason);

}  // namespace kit::sheet
