/*
 * Builds the query-by-concept window on the shared FundQueryWindow layout. CreateForm adds a
 * concept list and two day buttons to the criteria box. A search first records its criteria in a
 * Searched value (range, concept text, period titles) and keeps it in searched_, then shows the
 * rows from funds::MovementsByConcept. ReportCorte reuses that stored value, so the report
 * describes the last search even if the controls changed afterwards. It falls back to the controls
 * as they stand when nothing has been searched yet.
 */
#include "funds/tfondofijorconcepto.h"

#include "funds/fund_entry.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/dates.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tdatepicker.h"
#include "screen/controls/tglassbtn.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/tgroupbox.h"
#include "screen/grids/tarraybrowse.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;
using Col = kit::XBrwColumn;

// MONTO holds up to 999,999,999.99 and SALDO up to 999,999,999,999.99: the pictures fit them.
const std::vector<FundQueryWindow::Column>& ConceptColumns() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid. Each entry gives the title, the picture, the alignment and the width; an empty picture
  // leaves the value unformatted.
  static const std::vector<FundQueryWindow::Column> columns = {
      {"Folio", "99999999", Col::kLeft, 93},
      {"Fecha", "", Col::kCenter, 91},
      {"Hora", "", Col::kCenter, 57},
      {"Concepto", "", Col::kLeft, 142},
      {"Comprobante", "", Col::kLeft, 194},
      {"Beneficiario", "", Col::kLeft, 228},
      {"Comentario", "", Col::kLeft, 149},
      {"Ingreso $", "999,999,999.99", Col::kRight, 121},
      {"Egreso", "999,999,999.99", Col::kRight, 100},
      {"Saldo $", "999,999,999,999.99", Col::kRight, 103},
  };
  return columns;
}

// The criteria box leaves no room for the day buttons' bitmaps beside their captions.
std::shared_ptr<TGlassBtn> DayButton(kit::XControl& parent, const char* name, const QString& text, int left, int top) {
  // Every day button is 79 by 28. The second one starts at 89, which is 8 + 79 + a 2-point gap.
  auto button = kit::CreateControl<TGlassBtn>(parent);
  button->SetText(text);
  button->SetBounds(left, top, 79, 28);
  button->widget()->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

TFondoFijoRConcepto::TFondoFijoRConcepto() : FundQueryWindow(Class()) {}

std::shared_ptr<const xbase::ClassInfo> TFondoFijoRConcepto::Class() {
  using Self = TFondoFijoRConcepto;
  // Registers the handlers by name so the SetEvent strings in CreateForm can find them. The
  // check-state handler wraps its bool in a logical Value, which is what event handlers return.
  static const auto info =
      xbase::ClassBuilder<Self>("TFONDOFIJORCONCEPTO", FundQueryWindow::Class())
          .Method("CBxConceptoCreate", HandlerMethod(&Self::CBxConceptoCreate))
          .Method("BtnBmp1Click", HandlerMethod(&Self::BtnBmp1Click))
          .Method("BtnBmp2Click", HandlerMethod(&Self::BtnBmp2Click))
          .Method("BtnBmp1CheckState",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Logical(static_cast<Self&>(self).BtnBmp1CheckState());
                  })
          .Build();
  return info;
}

void TFondoFijoRConcepto::CreateForm() {
  BuildLayout(QStringLiteral("Fondo Fijo "), 676, 524, QStringLiteral("Consultar Fondo Fijo"), 226, ConceptColumns());
  // shared_from_this requires the window to be owned by a shared_ptr. The events below are bound
  // to that owner.
  auto self = shared_from_this();
  oLabel3 = CriteriaLabel("oLabel3", QStringLiteral("Concepto:"), 78);
  oCBxConcepto = kit::CreateControl<TComboBox>(*oGroupBox1);
  oCBxConcepto->SetBounds(8, 98, 160, 24);
  oCBxConcepto->widget()->setFont(SansSerif(8));
  oCBxConcepto->widget()->setObjectName(QStringLiteral("oCBxConcepto"));
  // Called only after the combo exists, because CBxConceptoCreate returns early when oCBxConcepto
  // is null.
  CBxConceptoCreate();
  oBtnBmp1 = DayButton(*oGroupBox1, "oBtnBmp1", QStringLiteral("Día Ant."), 8, 132);
  oBtnBmp1->SetEvent("OnClick", self, "BtnBmp1Click");
  oBtnBmp1->SetEvent("OnCheckState", self, "BtnBmp1CheckState");
  oBtnBmp2 = DayButton(*oGroupBox1, "oBtnBmp2", QStringLiteral("Día Sig."), 89, 132);
  oBtnBmp2->SetEvent("OnClick", self, "BtnBmp2Click");
  // Both buttons share one check state, so they are enabled and disabled together.
  oBtnBmp2->SetEvent("OnCheckState", self, "BtnBmp1CheckState");
}

void TFondoFijoRConcepto::CBxConceptoCreate() {
  if (!oCBxConcepto) return;
  QStringList items;
  std::vector<std::string> entries{funds::kAllConcepts};
  if (oDBFConceptos) entries = funds::ConceptListEntries(*oDBFConceptos);
  for (const std::string& entry : entries) items << kit::FromCp1252(entry);
  oCBxConcepto->SetItems(items);
  oCBxConcepto->Select(0);
}

std::optional<std::string> TFondoFijoRConcepto::ChosenConcept() const {
  if (!oCBxConcepto || oCBxConcepto->selected_index() <= 0) return std::nullopt;
  // A text shorter than two characters yields whatever characters it has.
  return kit::ToCp1252(oCBxConcepto->selected_text()).substr(0, 2);
}

bool TFondoFijoRConcepto::BtnBmp1CheckState() const { return !FechaFinCheckState(); }

void TFondoFijoRConcepto::StepDay(int days) {
  if (!oFechaIni) return;
  // Commit moves any typed text into the date before it is read.
  oFechaIni->Commit();
  xbase::Date date = oFechaIni->date();
  // An empty date is not stepped, and no search runs.
  if (date.empty()) return;
  // The date is a Julian day count, so -1 or +1 crosses month and year ends correctly.
  date.julian += days;
  oFechaIni->SetDate(date);
  BtnBuscarClick();
}

void TFondoFijoRConcepto::BtnBmp1Click() { StepDay(-1); }
void TFondoFijoRConcepto::BtnBmp2Click() { StepDay(1); }

TFondoFijoRConcepto::Searched TFondoFijoRConcepto::Describe() const {
  Searched searched;
  searched.range = CriteriaRange();
  searched.all = !ChosenConcept().has_value();
  searched.concept_text = oCBxConcepto ? kit::ToCp1252(oCBxConcepto->selected_text()) : std::string();
  funds::PeriodRead read;
  // The header is read only from an open table; otherwise the default PeriodRead supplies the
  // titles.
  if (oDBFFondosFijos && oDBFFondosFijos->lOpen()) read = funds::ReadPeriodHeader(*oDBFFondosFijos, searched.range.start);
  searched.titles = funds::PeriodTitles(read);
  return searched;
}

void TFondoFijoRConcepto::BtnBuscarClick() {
  // The criteria are stored before the rows are fetched, so ReportCorte uses exactly these.
  searched_ = Describe();
  funds::QueryRows rows;
  if (oDataSet && oDBFConceptos) {
    rows = funds::MovementsByConcept(*oDataSet, *oDBFConceptos, searched_->range, ChosenConcept());
  }
  // Column 2 is "Hora", which is shown only when every concept is listed.
  oArrayBrowse1->aCols()[2]->lVisible = searched_->all;
  ShowRows(std::move(rows));
}

bool TFondoFijoRConcepto::ReportCorte(bool lToExcel) {
  // Without a prior search, the report describes the criteria as the controls show them now.
  const Searched searched = searched_ ? *searched_ : Describe();
  ReportSetup setup;
  setup.header = {Value::Text("Consultas de Fondo Fijo"), funds::QueryDateHeader(searched.range)};
  if (searched.all) {
    setup.titles = searched.titles;
  } else {
    std::string text = searched.concept_text;
    // Trailing blanks are dropped. If the text is all blanks, find_last_not_of gives npos, npos +
    // 1 wraps to 0, and the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    setup.titles = {"Movimiento: " + text};
  }
  // The job name is the caption without its outer blanks, one space, then the date line.
  setup.job = std::string(xbase::TrimBlanks(kit::ToCp1252(caption()))) + " " + funds::QueryDateLine(searched.range);
  return RunReport(lToExcel, setup);
}
