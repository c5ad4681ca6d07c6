#pragma once

#include <memory>
#include <string>

#include "platform/xbase/value.h"
#include "reports/browse_source.h"

class TArrayReport;

// How a grid is printed: the text of the header line (code page 1252; trimmed when printed),
// the title and data fonts (font objects; nil leaves the report's own), the preview and the
// automatic landscape.
struct BrowsePrintOptions {
  std::string title;
  xbase::Value title_font, data_font;
  bool preview = false;
  bool auto_landscape = false;
};

// The column report of what the grid of `source` shows, owned by `parent` (no window needed):
// the trimmed title as its one header line (in place of the company name), fonts {title, data},
// job name the dataset's alias or "Impresión de Vista", a double rule under the titles. One
// column per visible grid column, in grid order, with its header, picture (also the total's)
// and alignment; data font 2, title and total font 1. A column reads the value the grid shows
// (BrowseValue) and is as wide as the widest text it prints over all the rows (its total
// included) and its title, measured in the report's fonts, so that no value of a column that
// fits the page is cut and no room is left unused; columns that do not fit one page across go
// to further blocks, the page's orientation staying the one set; but text columns are first
// narrowed, their texts cut with "…", so that a row's columns stay on one page while they can. Multi-line "G" values print one
// data line per line, as many as the first row's value has. Numbers align right. A column whose
// grid footer shows a text totals per page, and every page's total is that footer's amount
// (VVAL), so the printed totals are the grid's.
std::shared_ptr<TArrayReport> BrowsePrintReport(const BrowseSource& source, const BrowsePrintOptions& options,
                                                const xbase::Value& parent = {});

// Runs the report over the grid's rows: an array grid's from its first row, a dataset grid's
// dataset from its first record, every column block starting there again; the dataset comes
// back where it stood, with the grid left behind meanwhile (BrowseWalk). Answers the report's
// answer (TReport::Run).
bool RunBrowsePrintReport(TArrayReport& report, const BrowseSource& source);
