#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/kit/report/x_rpt_parts.h"

// The system's report group: header and footer texts, totals per column. Added members
// lNeedStart, lTotal (.F.), cHeaderValue, cFooterValue (""), nFontHeader, nFontFooter (1),
// nHeaderHeightLine, nFooterHeightLine (1). Methods New, Create, PrintHeader(nRow),
// PrintTotal(nRow), Adjust(nOrder).
class TRptGroup : public kit::XRptGroup {
 public:
  explicit TRptGroup(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(const std::shared_ptr<kit::XReport>& report = nullptr);
  void Adjust(int order);
  void PrintHeader(int row);
  void PrintTotal(int row) override;
  std::string HeaderText();
  std::string FooterText();

  bool lNeedStart = true, lTotal = false;
  std::string cHeaderValue, cFooterValue;
  int nFontHeader = 1, nFontFooter = 1, nHeaderHeightLine = 1, nFooterHeightLine = 1;
};
