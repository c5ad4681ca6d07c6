/*
 * The fixed-fund movement query: it adds a concept tree and a "Desglosar Movimientos" check box to
 * the shared query layout, fills the tree from the concepts table, and on search sums the data
 * set's movements by the ticked concepts within the criteria range. The range last searched is
 * kept so the report describes the rows on screen.
 */
#include "funds/tfondofijomovs.h"

#include <QTreeView>

#include "platform/kit/app/qt_text.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/ttreeview.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/tgroupbox.h"
#include "screen/grids/tarraybrowse.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;
using Col = kit::XBrwColumn;

// A sum of many movements outgrows MONTO: its picture fits SALDO's width.
const std::vector<FundQueryWindow::Column>& SumColumns() {
  // Built once on first call and returned by reference, so every window shares the same column
  // list.
  static const std::vector<FundQueryWindow::Column> columns = {
      {"Folio", "99999999", Col::kLeft, 93},          {"Fecha", "", Col::kCenter, 91},
      {"Concepto", "", Col::kLeft, 172},               {"Beneficiario", "", Col::kLeft, 263},
      {"Comentario", "", Col::kLeft, 144},             {"Monto $", "999,999,999,999.99", Col::kRight, 104},
  };
  return columns;
}

}  // namespace

TFondoFijoMovs::TFondoFijoMovs() : FundQueryWindow(Class()) {}

std::shared_ptr<const xbase::ClassInfo> TFondoFijoMovs::Class() {
  using Self = TFondoFijoMovs;
  static const auto info = xbase::ClassBuilder<Self>("TFONDOFIJOMOVS", FundQueryWindow::Class())
                               .Method("TreeView1Create", HandlerMethod(&Self::TreeView1Create))
                               .Build();
  return info;
}

void TFondoFijoMovs::CreateForm() {
  BuildLayout(QStringLiteral("Consulta de Movimientos de Fondo fijo"), 766, 524, QStringLiteral("Consultar Fondo Fjio"),
              330, SumColumns());
  oLabel3 = CriteriaLabel("oLabel3", QStringLiteral("Conceptos:"), 76);
  oTVConceptos = kit::CreateControl<TTreeView>(*oGroupBox1);
  oTVConceptos->SetBounds(8, 96, 160, 140);
  oTVConceptos->widget()->setObjectName(QStringLiteral("oTVConceptos"));
  if (QTreeView* view = oTVConceptos->tree_view()) {
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setMouseTracking(true);
    view->setRootIsDecorated(false);
    view->setFont(SansSerif(8));
  }
  // Must follow the tree's creation: TreeView1Create does nothing while oTVConceptos is null.
  TreeView1Create();
  oCBxDesglose = kit::CreateControl<TCheckBox>(*oGroupBox1);
  oCBxDesglose->SetText(QStringLiteral("Desglosar Movimientos"));
  oCBxDesglose->SetBounds(8, 244, 160, 22);
  oCBxDesglose->widget()->setFont(SansSerif(8));
  oCBxDesglose->widget()->setObjectName(QStringLiteral("oCBxDesglose"));
}

void TFondoFijoMovs::TreeView1Create() {
  // Without the tree or the concepts table, the tree is left as it is.
  if (!oTVConceptos || !oDBFConceptos) return;
  xbase::Array entries;
  int position = 0;
  for (const funds::ConceptLeaf& leaf : funds::ConceptTreeLeaves(*oDBFConceptos)) {
    Value entry = Value::NewArray();
    // Positions count from 1 in leaf order, so the third leaf gets 3; the leaf's key is the last
    // element.
    entry.array() = {Value::Text("i1" + leaf.text), Value::Integer(++position), Value::Integer(0), Value::Text(leaf.key)};
    entries.push_back(entry);
  }
  oTVConceptos->CreateFromArray(entries);
}

std::vector<std::string> TFondoFijoMovs::TickedConcepts() const {
  std::vector<std::string> keys;
  if (!oTVConceptos) return keys;
  // Only top-level nodes are read; a ticked node without text cargo is skipped, and nothing ticked
  // gives an empty list.
  for (const auto& node : oTVConceptos->model().root().children) {
    if (node->checked && node->cargo.is_text()) keys.push_back(node->cargo.text());
  }
  return keys;
}

void TFondoFijoMovs::BtnBuscarClick() {
  // Kept so ReportCorte titles the rows shown, even if the criteria are edited afterwards.
  searched_ = CriteriaRange();
  funds::QueryRows rows;
  // Without a data set or concepts table, ShowRows gets no rows.
  if (oDataSet && oDBFConceptos) {
    rows = funds::SumsByConcept(*oDataSet, *oDBFConceptos, *searched_, TickedConcepts(),
                                oCBxDesglose && oCBxDesglose->checked());
  }
  ShowRows(std::move(rows));
}

bool TFondoFijoMovs::ReportCorte(bool lToExcel) {
  ReportSetup setup;
  // Before any search, the report falls back to the criteria currently entered.
  const funds::QueryRange range = searched_ ? *searched_ : CriteriaRange();
  setup.header = {Value::Text("Consulta de Fondo Fijo"), funds::QueryDateHeader(range)};
  setup.job = kit::ToCp1252(caption()) + " " + funds::QueryDateLine(range);
  setup.device_before_create = false;
  return RunReport(lToExcel, setup);
}
