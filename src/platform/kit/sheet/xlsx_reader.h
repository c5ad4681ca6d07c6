#pragma once

#include <memory>

#include <QString>

#include "platform/kit/sheet/row_reader.h"

namespace kit::sheet {

// The rows of the active sheet of an .xlsx workbook (a zip of XML parts, through minizip and
// QXmlStreamReader), read from the zip as they are asked for: shared and inline texts,
// numbers, logicals, and dates (a number whose format is a date format, or an ISO date cell)
// as serials counted from 1900. A row's number must exceed the one before it. The shared texts,
// held for the whole read, are refused past 64 MB of their part, or past as many texts as the
// workbook's sheets have cells (65,536 always pass), as soon as the reading gets there. Null,
// with the reason, for a broken zip or workbook part, a missing sheet or such a table of texts;
// a damaged sheet shows as its rows are read.
std::unique_ptr<RowReader> OpenXlsxRows(const QString& path, QString* reason);

}  // namespace kit::sheet
