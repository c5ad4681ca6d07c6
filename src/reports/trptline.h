#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/kit/report/x_rpt_parts.h"

// The system's line block: the date line, the header, the title, the footer. Added members
// lSkipLine (.T.: each line on its own row), lMaxWidth (.T.: as wide as the report), nTitleFont
// (1, kept only). Methods Create(oReport, aLine, nAlignment, cType, nFont, nWidth),
// Adjust([nFirstCol], [nFirstRow]), Print([nStartRow]). A line that answers a date prints it in
// words (VDTOSTR's default picture, "15 de Marzo de 2026"); a workbook takes the date itself.
class TRptLine : public kit::XRptLine {
 public:
  explicit TRptLine(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // `kind` "h" centres, anything else aligns left; only "t" lines keep their own width.
  void Create(const std::shared_ptr<kit::XReport>& report, const xbase::Value& lines, const xbase::Value& alignment,
              const std::string& kind, int font = 1, int width = 0);
  void Adjust(int first_col, int first_row);
  void Print(int start_row);
  // What line `line` (from 1) answers; nil outside the lines or when it fails.
  xbase::Value LineValue(int line);
  // Its printed text.
  std::string LineText(int line);

  bool lSkipLine = true, lMaxWidth = true;
  int nTitleFont = 1;
};
