// The fund window's layout: the explorer bar with the action list and the totals panel, the
// collapse bar, the rebar, the status bar, the folder "Caja" with the row of tabs over the grid,
// and the grid's columns.

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPushButton>

#include "admin/list_window_parts.h"
#include "funds/hooks.h"
#include "funds/tfondosfijos.h"
#include "helpers/vmiscellaneous.h"
#include "platform/kit/controls/x_button.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmaskedit.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/texplorerbar.h"
#include "screen/forms/tgroupbox.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;

// Does nothing for a null control or one whose widget is not built yet, so it can follow any
// creation without a check.
template <class T>
void Name(const std::shared_ptr<T>& control, const char* name) {
  if (control && control->widget() != nullptr) control->widget()->setObjectName(QString::fromLatin1(name));
}

// Text colours of the grid's cells, as OnDrawCell answers them (0xRRGGBB).
constexpr int64_t kBlue = 0x0000FF, kRed = 0xFF0000, kBlack = 0x000000;

// A column whose OnGetData, when assigned, answers the value shown in place of its field's (the
// field still names it for the filter bar and the header's order); the calculated fields of the
// dataset are read by name.
class FundColumn : public TDBBrwColumn {
 public:
  // Order of precedence: an assigned OnGetData wins, then a calculated field of the grid's dataset
  // named by cField, then the stored field through the base class. Status and "V" have an empty
  // cField and rely on the first branch.
  Value GetValue() override {
    if (IsEventAssigned("OnGetData")) return kit::XBrwColumn::GetValue();
    XDBBrowse* owner = grid();
    // Without a grid or an open dataset, data stays null and the stored-field path is used.
    kit::XDataSet* data = owner != nullptr && owner->oDataSet() ? owner->oDataSet()->data_set() : nullptr;
    if (data != nullptr && data->CalcFieldIndex(cField) >= 0) return data->FieldGet(cField);
    return TDBBrwColumn::GetValue();
  }
};

// A MOVTO that is not text matches neither kind, so such a row shows MONTO in both amount columns.
bool IsKind(TDBFDataSet& dataset, const char* kind) {
  const Value movto = dataset.engine().FieldGet("MOVTO");
  return movto.is_text() && movto.text() == kind;
}

}  // namespace

// With lCreate true, the caption, size and form events are set and the window is created first.
// With false, only the inherited parts and this window's controls are built on an existing window.
void TFondosFijos::CreateForm(bool lCreate) {
  // The event bindings need the window's shared handle, so the window must already be held by one.
  auto self = shared_from_this();
  if (lCreate) {
    SetCaption(QStringLiteral("Fondos Fijos"));
    SetClientSize(828, 498);
    widget()->setFont(SansSerif(8));
    SetEvent("OnInitialize", self, "FormInitialize");
    SetEvent("OnCreate", self, "FormCreate");
    CreateWindow();
  }
  // Called with false because the window itself is created only in the branch above.
  VDocsMaintenance::CreateForm(false);

  oExplorerBar1 = kit::CreateControl<TExplorerBar>(*this);
  oExplorerBar1->set_align(Align::kLeft);
  oExplorerBar1->SetWidth(200);
  Name(oExplorerBar1, "oExplorerBar1");
  oOptionList1 = std::make_shared<kit::XOptionList>();
  oOptionList1->Create(*oExplorerBar1, QStringLiteral("Fondo Fijo"));
  // "Fondo Fijo" is the bar's special group: its heading is drawn highlighted.
  if (oOptionList1->frame() != nullptr) {
    // The first QLabel inside the frame is taken as the heading; if the frame has none, nothing is
    // styled.
    if (auto* heading = oOptionList1->frame()->findChild<QLabel*>()) {
      heading->setStyleSheet(QStringLiteral(
          "QLabel { font-weight: bold; color: #ffffff; padding: 4px;"
          " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0b2f6b, stop:1 #2f5f9e); }"));
    }
  }
  auto box_list = std::make_shared<kit::XOptionList>();
  box_list->Create(*oExplorerBar1, QStringLiteral("Caja"));
  // The group box is created on the explorer bar, so this must come after oExplorerBar1 exists;
  // only after that is the box moved into the "Caja" group's layout.
  BuildTotalsPanel();
  // The totals panel sits in the group "Caja".
  if (box_list->frame() != nullptr && oGroupBox1->widget() != nullptr) {
    // Without a vertical layout in the frame, the box stays a direct child of the bar at its own
    // bounds.
    if (auto* layout = qobject_cast<QVBoxLayout*>(box_list->frame()->layout())) {
      // The minimum size matches the panel's bounds, so the layout cannot squeeze the four lines
      // and the button.
      oGroupBox1->widget()->setMinimumSize(180, 236);
      layout->addWidget(oGroupBox1->widget());
    }
  }

  oHideShowExplorer = kit::CreateControl<kit::XButton>(*this);
  oHideShowExplorer->set_align(Align::kLeft);
  // A strip 5 pixels wide along the left edge, as tall as the 498-pixel client height.
  oHideShowExplorer->SetBounds(0, 0, 5, 498);
  Name(oHideShowExplorer, "oHideShowExplorer");
  oReBar1 = kit::CreateControl<kit::XReBar>(*this);
  oReBar1->set_align(Align::kTop);
  oReBar1->SetBounds(0, 0, 828, 30);
  oStatusBar1 = kit::CreateControl<TStatusBar>(*this);
  Name(oStatusBar1, "oStatusBar1");

  oFolder1 = kit::CreateControl<TTabCtrl>(*this);
  oFolder1->set_align(Align::kClient);
  Name(oFolder1, "oFolder1");
  oFolderPage1 = kit::CreateControl<TTabItem>(*oFolder1);
  oFolderPage1->SetText(QStringLiteral("Caja"));
  // A single grid, created on this tab control, serves every tab; TabIndexsChange re-scopes its
  // rows instead of each tab owning a page.
  oTabIndexs = std::make_shared<TTabCtrl>();
  oTabIndexs->SetSharedClient(true);
  oTabIndexs->Create(*oFolderPage1);
  oTabIndexs->set_align(Align::kClient);
  Name(oTabIndexs, "oTabIndexs");
  oDBBrowse1 = kit::CreateControl<TDBBrowse>(*oTabIndexs);
  oDBBrowse1->set_align(Align::kClient);
  oDBBrowse1->lRecordSelector = false;
  // A right click opens the verification pop-up.
  oDBBrowse1->SetEvent("OnRClick", self, "DBBrowse1RClick");
  Name(oDBBrowse1, "oDBBrowse1");
  // The columns are added to oDBBrowse1, so this comes last.
  BuildColumns();
}

// Four label and edit pairs are placed 44 pixels apart from top 10: labels at 10, 54, 98 and 142,
// edits 17 below each. The loop ends with top at 186, which puts the 34-pixel button at 192 to
// 226, inside the 236-pixel box.
void TFondosFijos::BuildTotalsPanel() {
  oGroupBox1 = kit::CreateControl<TGroupBox>(*oExplorerBar1);
  oGroupBox1->SetBounds(0, 0, 180, 236);
  Name(oGroupBox1, "oGroupBox1");
  struct Line {
    std::shared_ptr<kit::XLabel>* label;
    std::shared_ptr<TMaskEdit>* edit;
    const char* label_name;
    const char* edit_name;
    const char* caption;
    const char* label_colour;
    const char* edit_colour;
    bool bold_edit;
  };
  // Each line holds pointers to its two members, so the loop stores the controls it creates
  // straight into them.
  const Line lines[] = {
      {&oLabel1, &oMaskEdit1, "oLabel1", "oMaskEdit1", "Inicial $:", "black", "black", false},
      {&oLabel2, &oMaskEdit2, "oLabel2", "oMaskEdit2", "Ingresos $:", "navy", "navy", false},
      {&oLabel3, &oMaskEdit3, "oLabel3", "oMaskEdit3", "Egresos $:", "red", "maroon", false},
      {&oLabel4, &oMaskEdit4, "oLabel4", "oMaskEdit4", "Final $:", "black", "black", true},
  };
  int top = 10;
  for (const Line& line : lines) {
    auto label = kit::CreateControl<kit::XLabel>(*oGroupBox1);
    label->SetBounds(10, top, 160, 16);
    label->SetText(QString::fromUtf8(line.caption));
    label->widget()->setFont(SansSerif(8, true));
    label->widget()->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(line.label_colour)));
    Name(label, line.label_name);
    auto edit = kit::CreateControl<TMaskEdit>(*oGroupBox1);
    edit->SetBounds(10, top + 17, 160, 22);
    // The picture is 14 characters long, which is why setMaxLength below is 14.
    edit->SetPicture(QStringLiteral("999,999,999.99"));
    edit->SetValue(Value::Number(0, 2));
    edit->widget()->setFont(SansSerif(8, line.bold_edit));
    edit->widget()->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(line.edit_colour)));
    // If the widget is not a QLineEdit, the alignment, length and read-only settings are skipped.
    if (auto* text = qobject_cast<QLineEdit*>(edit->widget())) {
      text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      text->setMaxLength(14);
      // The edits only display the totals that Saldos writes.
      text->setReadOnly(true);
    }
    Name(edit, line.edit_name);
    *line.label = label;
    *line.edit = edit;
    top += 44;
  }
  auto self = shared_from_this();
  oGBtnCerrarCaja = std::make_shared<TGlassBtn>();
  oGBtnCerrarCaja->Create(*oGroupBox1);
  oGBtnCerrarCaja->SetBounds(10, top + 6, 160, 34);
  oGBtnCerrarCaja->SetText(QStringLiteral("Cerrar Caja"));
  oGBtnCerrarCaja->widget()->setFont(SansSerif(10, true));
  // The disabled style matters because GBtnCerrarCajaCheckState turns the button off while no open
  // period can be closed.
  oGBtnCerrarCaja->widget()->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; border: 1px solid rgb(128, 0, 0); background: rgb(128, 0, 0); }"
      " QPushButton:disabled { color: rgb(230, 200, 200); background: rgb(160, 90, 90); }"));
  if (auto* button = qobject_cast<QPushButton*>(oGBtnCerrarCaja->widget())) button->setFlat(true);
  oGBtnCerrarCaja->SetEvent("OnClick", self, "GBtnCerrarCajaClick");
  oGBtnCerrarCaja->SetEvent("OnCheckState", self, "GBtnCerrarCajaCheckState");
  Name(oGBtnCerrarCaja, "oGBtnCerrarCaja");
}

void TFondosFijos::BuildColumns() {
  // A weak handle lets the column handlers outlive the window without keeping it alive; window()
  // answers null once it is gone.
  std::weak_ptr<xbase::Object> weak = shared_from_this();
  auto window = [weak] { return std::static_pointer_cast<TFondosFijos>(weak.lock()); };
  // Answers an empty Value when the window is gone, the dataset is closed or the dataset stands at
  // Eof, so no field is read past the last row.
  auto handler = [window](std::function<Value(TFondosFijos&)> call) {
    return admin::NativeHandler([window, call](std::span<const Value>) {
      auto self = window();
      return self && self->oDataSet && self->oDataSet->lOpen() && !self->oDataSet->engine().Eof() ? call(*self)
                                                                                                    : Value();
    });
  };
  // A value a filter also reads, for the record it judges (FieldGet answers that record then,
  // wherever the dataset stands).
  auto shown = [window](std::function<Value(TFondosFijos&)> call) {
    // Differs from handler only in leaving out the Eof test.
    return admin::NativeHandler([window, call](std::span<const Value>) {
      auto self = window();
      return self && self->oDataSet && self->oDataSet->lOpen() ? call(*self) : Value();
    });
  };
  auto add = [&](const char* header, const char* field, int width, int alignment) {
    std::shared_ptr<TDBBrwColumn> column = std::make_shared<FundColumn>();
    column->cHeader = QString::fromUtf8(header);
    column->cField = field;
    column->nWidth = width;
    column->nAlignment = alignment;
    oDBBrowse1->AddCol(column, false);
    return column;
  };
  using Col = kit::XBrwColumn;

  // The status column has no field of its own, so it cannot be filtered and takes its image index
  // from DBBrowse1Column1GetData.
  auto status = add("St", "", 31, Col::kCenter);
  status->lImageValue = true;
  status->image_texts = {QStringLiteral("Activo"), QStringLiteral("Cancelado"), QStringLiteral("Suspendido")};
  status->lCanFilter = false;
  status->SetEvent("OnGetData", handler([](TFondosFijos& self) { return self.DBBrowse1Column1GetData(); }));
  auto verified = add("V", "", 22, Col::kCenter);
  verified->lImageValue = true;
  // The first three slots are left empty; only the fourth and fifth carry texts.
  verified->image_texts = {{}, {}, {}, QStringLiteral("Sí"), QStringLiteral("No")};
  verified->lCanFilter = false;
  verified->SetEvent("OnGetData", handler([](TFondosFijos& self) {
                       return Value::Integer(VLOGICCHECK(self.oDataSet->engine().FieldGet("VERIFICADO"), 4));
                     }));
  // The cell shows dFecha, while the filter and the workbook both use the stored Fecha.
  oDBBrowse1Column3 = add("Fecha", "dFecha", 96, Col::kLeft);
  // The typed text takes the place of % as a value.
  oDBBrowse1Column3->FilterEval = "'%' $ vDtoStr(Fecha, \"dd-mmm-yyyy\")";
  // It shows the date in words; a workbook takes the date itself.
  oDBBrowse1Column3->cSheetField = "FECHA";
  add("Concepto", "cConcepto", 192, Col::kLeft);
  add("Comprobante", "COMPROBANT", 190, Col::kLeft);
  add("Beneficiario", "BNEFICIARI", 167, Col::kLeft);
  add("Comentario", "COMENTARIO", 137, Col::kLeft);
  // MONTO holds up to 999,999,999.99 and SALDO up to 999,999,999,999.99: the pictures fit them.
  auto income = add("Ingreso $", "MONTO", 102, Col::kRight);
  income->cPicture = QStringLiteral("999,999,999.99");
  income->SetEvent("OnGetData", shown([](TFondosFijos& self) {
                     return IsKind(*self.oDataSet, "E") ? Value::Number(0, 2) : self.oDataSet->engine().FieldGet("MONTO");
                   }));
  income->SetEvent("OnDrawCell", handler([](TFondosFijos& self) {
                     // Only "I" rows turn blue; the zero shown on an "E" row stays black.
                     return Value::Integer(IsKind(*self.oDataSet, "I") ? kBlue : kBlack);
                   }));
  auto expense = add("Egreso $", "MONTO", 102, Col::kRight);
  expense->cPicture = QStringLiteral("999,999,999.99");
  expense->SetEvent("OnGetData", shown([](TFondosFijos& self) {
                      return IsKind(*self.oDataSet, "I") ? Value::Number(0, 2) : self.oDataSet->engine().FieldGet("MONTO");
                    }));
  expense->SetEvent("OnDrawCell", handler([](TFondosFijos& self) {
                      return Value::Integer(IsKind(*self.oDataSet, "E") ? kRed : kBlack);
                    }));
  oDBBrowse1Column10 = add("Saldo $", "SALDO", 102, Col::kRight);
  oDBBrowse1Column10->cPicture = QStringLiteral("999,999,999,999.99");
  // A running balance does not add up: the column offers no total.
  SetColumnTotal(oDBBrowse1Column10.get(), false);
  // The sign picks the colour: 250.00 is blue, -20.00 is red, and 0 or a non-number is black.
  oDBBrowse1Column10->SetEvent("OnDrawCell", handler([](TFondosFijos& self) {
                                 const Value saldo = self.oDataSet->engine().FieldGet("SALDO");
                                 const double amount = saldo.is_number() ? saldo.number() : 0;
                                 return Value::Integer(amount > 0 ? kBlue : amount < 0 ? kRed : kBlack);
                               }));
}
