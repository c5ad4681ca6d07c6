#pragma once

#include <string>

#include "platform/kit/sheet/workbook.h"

namespace kit::sheet {

// Writes the workbook as an .xlsx file at `path` (native, UTF-8), replacing what is there:
// every sheet with its typed cells (text always as text), formulas, formats, column widths and
// formats, row heights, merged areas and frozen panes; the active sheet stays active. False with
// the reason (Spanish) when it cannot; a half-written file may then remain at `path` (callers
// write under a temporary name, see SaveWorkbook).
bool WriteXlsx(const Workbook& book, const std::string& path, std::string* reason);

}  // namespace kit::sheet
