#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "funds/fund_query_window.h"

class TComboBox;

// The query by concept "Fondo Fijo ": the movements of one day or of a range of days, of every
// concept ("Todos") or of one, with their receipt type, beneficiary, comment, income, expense
// and running balance (funds::MovementsByConcept), printed, previewed, saved as PDF or sent to a
// workbook. "Día Ant." and "Día Sig." step the start date a day and search, while "Final:" is not
// ticked. Opened once as a maximised MDI child; it only reads.
class TFondoFijoRConcepto : public FundQueryWindow {
 public:
  TFondoFijoRConcepto();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // --- Components (besides the shared ones) ---
  std::shared_ptr<TComboBox> oCBxConcepto;
  std::shared_ptr<TGlassBtn> oBtnBmp1, oBtnBmp2;

  // --- Members ---
  std::string cCaja = "  ";  // not used

  // --- Methods ---
  void CreateForm() override;
  // The period header of the start date (kept for the titles), then the rows of the range and
  // the concept chosen; "Hora" shows only for "Todos"; the columns fitted.
  void BtnBuscarClick() override;
  // The report of the rows: "Consultas de Fondo Fijo", the date line, and the four amounts of the
  // period (every concept) or "Movimiento: " and the concept (one), job "Consulta Fondo Fijo".
  bool ReportCorte(bool lToExcel) override;
  // "Todos", then every fund concept; "Todos" chosen.
  void CBxConceptoCreate();
  // The start date a day back (forward), then a search.
  void BtnBmp1Click();
  void BtnBmp2Click();
  // The day buttons are enabled only while "Final:" is not ticked.
  bool BtnBmp1CheckState() const;

  // The concept key chosen (the list text's first two characters); none for "Todos".
  std::optional<std::string> ChosenConcept() const;

 private:
  // What a search covered: its range, the concept list's text and the report's titles.
  struct Searched {
    funds::QueryRange range;
    std::string concept_text;
    bool all = true;
    std::vector<std::string> titles;
  };
  // The criteria as the controls stand, the period header read now.
  Searched Describe() const;
  void StepDay(int days);
  std::optional<Searched> searched_;
};
