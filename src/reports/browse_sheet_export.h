#pragma once

#include <functional>
#include <string>

#include "reports/browse_source.h"

class vExcel;

// The sheet's name for a dataset's alias: cut to 31 characters, without []:*?/\; "Exportados"
// when nothing is left (or there is no alias).
std::string BrowseSheetName(const std::string& alias);

// Copies what the grid of `source` shows into a new workbook of `excel` and shows it in the
// desktop's program: the sheet named after the alias (BrowseSheetName); A1 the company name as
// the settings hold it now (AppData:EMPRESA_Nombre, trimmed) 14 bold, A2 the trimmed `title` 12
// bold, both centred and merged across the exported columns (not merged for one); row 4 the
// exported columns' headers, bold, centred, on light grey (colour index 15); panes frozen below
// row 4; from row 5 one row per grid row (an array grid's rows, or the dataset from its first
// record, which comes back where it stood), `step` called before each, each cell the value the
// grid shows (BrowseValue). Cells are typed: a text is a string cell (never a formula) without
// its trailing blanks, a number a number, a logical a boolean, a date a date cell in the short
// date format; a multi-line value without its carriage returns. Columns are fitted to their contents, then the
// data cells take their definition's number format, alignment, wrap and font size (see
// BrowseSheetColumns). Answers whether the workbook was written and opened; when not, the
// wrapper has said why.
bool ExportBrowseToSheet(vExcel& excel, const BrowseSource& source, const std::string& title,
                         const std::function<void()>& step = {});
