#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "funds/fund_query_window.h"

class TTreeView;

// The sums by concept "Consulta de Movimientos de Fondo fijo": for the concepts ticked in a tree
// (fund concepts not given up, status "B"), the sum of their movements of one day or of a range
// of days, each optionally followed by its movements ("Desglosar Movimientos";
// funds::SumsByConcept), printed, previewed, saved as PDF or sent to a workbook. Opened once as a
// maximised MDI child; it only reads. The tree is built once, when the window opens.
class TFondoFijoMovs : public FundQueryWindow {
 public:
  TFondoFijoMovs();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // --- Components (besides the shared ones) ---
  std::shared_ptr<TTreeView> oTVConceptos;
  std::shared_ptr<TCheckBox> oCBxDesglose;

  // --- Methods ---
  void CreateForm() override;
  // The rows of the ticked concepts in the range; nothing ticked: an empty grid.
  void BtnBuscarClick() override;
  // The report of the rows: "Consulta de Fondo Fijo" and the date line, no titles, job
  // "Consulta CxC".
  bool ReportCorte(bool lToExcel) override;
  // One leaf per concept offered, none ticked; its Cargo the key as stored.
  void TreeView1Create();

  // The keys of the ticked concepts, in the tree's order.
  std::vector<std::string> TickedConcepts() const;

 private:
  std::optional<funds::QueryRange> searched_;
};
