#pragma once

#include <memory>

#include <QString>

#include "platform/kit/sheet/row_reader.h"

namespace kit::sheet {

// The rows of the first sheet of a legacy .xls workbook (BIFF). libfreexl reads it in a
// program of its own, fondofijo-xls beside this one, under a limit of time and memory: a file
// that makes the library fault or run on ends that program only, and answers null with the
// reason here. The cells it hands back are held in their compact form until asked for.
std::unique_ptr<RowReader> OpenXlsRows(const QString& path, QString* reason);

// The path of the reader program: beside the running program.
QString XlsReaderProgram();

}  // namespace kit::sheet
