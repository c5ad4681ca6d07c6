#pragma once

#include <memory>

#include <QString>

#include "platform/kit/sheet/workbook.h"

namespace kit::sheet {

// Reads the active sheet of an .xlsx workbook (a zip of XML parts, through minizip and
// QXmlStreamReader) into a workbook of one sheet, values only: shared and inline texts,
// numbers, logicals, and dates (a number whose format is a date format, or an ISO date cell)
// as serials counted from 1900. A formula gives its stored result. Null, with the reason, for a
// broken zip or XML, a part larger than allowed, a bad shared-text index or a missing sheet.
std::unique_ptr<Workbook> ReadXlsx(const QString& path, QString* reason);

}  // namespace kit::sheet
