/*
 * Maintains fixed-fund movements on top of VDocsMaintenance. FormCreate takes clones of four
 * shared tables. FormInitialize reads the printer and form settings and the working date, adds two
 * calculated fields, wires the events, builds the period tabs and selects the first one. Each tab
 * change scopes the movements to the tab's key and raises OnPostTabIndexChange, which calls
 * Saldos. Saldos fills the four amount edits from one period's header, or from sums when the tab
 * spans several periods, and updates the closing button. The state tab_key_ and dFechaCaja is
 * shared by Saldos, DocNew, closing and verification.
 */
#include "funds/tfondosfijos.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTableView>

#include "admin/list_window_parts.h"
#include "funds/concept_rules.h"
#include "funds/fund_period.h"
#include "funds/hooks.h"
#include "funds/shared_tables.h"
#include "funds/value_checks.h"
#include "funds/voucher_print.h"
#include "helpers/vappdata.h"
#include "helpers/verrormanager.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsdate.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "printing/report_utilities.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmaskedit.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/logged_user.h"
#include "shell/shell_controls.h"
#include "shell/vuser.h"

namespace {

using xbase::Date;
using xbase::Value;

using funds::CloneOf;

// A date argument of an event (after the sender), or none.
std::optional<Date> DateArg(std::span<const Value> args, size_t index) {
  // Index 0 holds the sender. A missing or non-date argument gives none, and Saldos then keeps
  // dFechaCaja.
  if (args.size() > index && args[index].is_date()) return args[index].date();
  return std::nullopt;
}

using funds::IsLogicalTrue;

// A right click on a row makes that row current first, so that the pop-up acts on the row under
// the mouse (the grid's own right click only raises OnRClick).
class RightClickRow : public QObject {
 public:
  // The view becomes the filter's QObject parent, so the filter is deleted with the view. The grid
  // is held weakly, so the filter does not keep it alive.
  RightClickRow(QTableView* view, std::weak_ptr<TDBBrowse> grid) : QObject(view), view_(view), grid_(std::move(grid)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // The filter always returns false, so the press still reaches the grid, which raises OnRClick
    // after the row has been made current.
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton) return false;
    const QPoint at = mouse->position().toPoint();
    // rowAt and columnAt return -1 outside the cells; nothing happens then.
    const int row = view_->rowAt(at.y());
    const int column = view_->columnAt(at.x());
    auto grid = grid_.lock();
    if (grid && row >= 0 && column >= 0) {
      // The column is passed one higher than the view's zero-based index.
      kit::RunAtBoundary([&] { grid->ClickedCell(uint64_t(row), column + 1, Qt::NoModifier); });
    }
    return false;
  }

 private:
  QTableView* view_;
  std::weak_ptr<TDBBrowse> grid_;
};

bool LoggedUserIsGeneral() { return shell::LoggedUserIsGeneral(); }

}  // namespace

TFondosFijos::TFondosFijos() : VDocsMaintenance(Class()) {}

TFondosFijos::~TFondosFijos() = default;

std::shared_ptr<const xbase::ClassInfo> TFondosFijos::Class() {
  using Self = TFondosFijos;
  // Registers the handlers by name so the SetEvent strings resolve. The lambdas adapt the event
  // arguments and return values.
  static const auto info =
      xbase::ClassBuilder<Self>("TFONDOSFIJOS", VDocsMaintenance::Class())
          .Method("FormCreate", HandlerMethod(&Self::FormCreate))
          .Method("FormInitialize", HandlerMethod(&Self::FormInitialize))
          .Method("Cancelacion", HandlerMethod(&Self::Cancelacion))
          .Method("CambiaImpresora", HandlerMethod(&Self::CambiaImpresora))
          .Method("CambiaFormato", HandlerMethod(&Self::CambiaFormato))
          .Method("GBtnCerrarCajaClick", HandlerMethod(&Self::GBtnCerrarCajaClick))
          .Method("GBtnCerrarCajaCheckState",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Logical(static_cast<Self&>(self).GBtnCerrarCajaCheckState());
                  })
          .Method("CerrarCajaState",
                  [](xbase::Object& self, std::span<const Value>) {
                    auto& window = static_cast<Self&>(self);
                    // Makes the button query its check state again, which ClosingDate bases on the
                    // current row.
                    if (window.oGBtnCerrarCaja) window.oGBtnCerrarCaja->RequestState();
                    return Value();
                  })
          .Method("DocNewCheckState",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Logical(static_cast<Self&>(self).DocNewCheckState());
                  })
          .Method("PreSeek", [](xbase::Object& self, std::span<const Value>) { return static_cast<Self&>(self).PreSeek(); })
          .Method("Saldos",
                  [](xbase::Object& self, std::span<const Value> args) {
                    static_cast<Self&>(self).Saldos(DateArg(args, 1));
                    return Value();
                  })
          .Method("DBBrowse1RClick",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Integer(static_cast<Self&>(self).DBBrowse1RClick());
                  })
          .Method("Verificar",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // A missing or non-number first argument gives record 0, which Verificar
                    // ignores. A true second argument verifies up to that row.
                    const uint32_t record = args.size() > 0 && args[0].is_number() ? uint32_t(args[0].number()) : 0;
                    static_cast<Self&>(self).Verificar(record, args.size() > 1 && IsLogicalTrue(args[1]));
                    return Value();
                  })
          .Build();
  return info;
}

std::optional<std::string> TFondosFijos::MissingTable() {
  // Each pair gives the name of a shared table and its file; the result names what is missing.
  return funds::MissingTable({{"oDBFFondoFMovimientos", "FondFMov"},
                              {"oDBFFondoFijo", "FondFijo"},
                              {"oDBFConceptos", "Concepto"},
                              {"oDBFMultiOpciones", "MultOpcs"}});
}

std::shared_ptr<TFondosFijos> TFondosFijos::OpenWindow(const std::shared_ptr<kit::XControl>& parent) {
  // No window is created when a table is missing, and the caller receives null.
  if (const auto missing = MissingTable()) {
    VMSGSTOP(kit::FromCp1252(*missing));
    return nullptr;
  }
  auto window = std::make_shared<TFondosFijos>();
  window->New(parent);
  return window;
}

// --- Construction ---

void TFondosFijos::FormCreate() {
  auto self = shared_from_this();
  oDataSet = CloneOf("oDBFFondoFMovimientos", self);
  oDBFFondosFijos = CloneOf("oDBFFondoFijo", self);
  oDBFConceptos = CloneOf("oDBFConceptos", self);
  // The concepts clone is put on the "FondoFijo" order.
  if (oDBFConceptos) oDBFConceptos->OrdSetFocus(Value::Text("FondoFijo"), {}, false, false);
  oDBFMultiOpciones = CloneOf("oDBFMultiOpciones", self);
  lDocEdit = false;
  lDocCancel = false;
}

void TFondosFijos::FormInitialize() {
  auto self = shared_from_this();
  // A failure while reading the printer or form setting is dropped, so the window still opens.
  xbase::GuardedStep(
      [&] {
        SetBarPrinter(AppData().Get("LPT_FondoFijo"));
        SetBarFormat(AppData().Get("FORMS_FondoFijo"));
      },
      [](const xbase::ErrorRef&) {});
  const Value working = OptionalSetting("bFechadeTrabajo");
  // A block setting is called to get the working date. Otherwise the date setting is used, and if
  // neither gives a date, today.
  const Value today = working.is_block() ? working.block().Call({}) : OptionalSetting("dFechadeTrabajo");
  dFechaCaja = today.is_date() ? today.date() : xbase::Today();

  if (oDataSet && oDataSet->lOpen()) {
    kit::XDbfDataSet& engine = oDataSet->engine();
    // The calculated fields give the movement date as text and the concept's text looked up by its
    // key.
    engine.AddCalcField("dFecha", [](kit::XDataSet& data) {
      return Value::Text(VDTOSTR(data.FieldGet("FECHA"), "dd-mmm-yyyy"));
    });
    std::weak_ptr<TDBFDataSet> concepts = oDBFConceptos;
    engine.AddCalcField("cConcepto", [concepts](kit::XDataSet& data) {
      auto table = concepts.lock();
      // The concepts table is held weakly; once it is gone or closed, the text is empty.
      if (!table || !table->lOpen()) return Value::Text("");
      return BUSCACONCEPTO(data.FieldGet("CONCEPTO"), Value::FromObject(table));
    });
  }
  if (oDBBrowse1) oDBBrowse1->SetDataSet(oDataSet);
  if (oDBBrowse1 && oDBBrowse1->view() != nullptr) {
    QTableView* view = oDBBrowse1->view();
    // Mouse presses land on the viewport, not on the view itself, so the filter goes there.
    view->viewport()->installEventFilter(new RightClickRow(view, oDBBrowse1));
  }
  SetEvent("OnPostTabIndexChange", self, "Saldos");
  // On a tab of several periods the closing button follows the current row's period.
  SetEvent("OnBrwChange", self, "CerrarCajaState");
  if (oMnntoNewItem) oMnntoNewItem->SetEvent("OnCheckState", self, "DocNewCheckState");
  TabIndexs();
  // Tab numbers here start at 1; TabIndexsChange subtracts 1.
  TabIndexsChange(oTabIndexs.get(), 1, 0);
  SetEvent("OnSeek", self, "PreSeek");
  SetEvent("OnCancel", self, "Cancelacion");
  SetEvent("OnChangePrinter", self, "CambiaImpresora");
  SetEvent("OnChangeFormat", self, "CambiaFormato");
}

// --- Tabs ---

std::shared_ptr<TTabCtrl> TFondosFijos::TabIndexs() {
  if (!oTabIndexs) return nullptr;
  kit::XImageList& images = oTabIndexs->image_list();
  const char* const names[] = {"DataSource16", "Recycle16", "CalendarioDia16", "CalendarioMensual16",
                               "CalendarioAnual16"};
  // The loop starts at the current image count, so a second call adds nothing. For example, a
  // count of 5 adds no images.
  for (int i = images.count(); i < 5; ++i) images.Add(QString::fromLatin1(names[i]), kit::PictureIcon(names[i]));

  std::vector<funds::PeriodTab> tabs;
  if (oDataSet && oDataSet->lOpen()) {
    // The "Fecha" order is set before the check for movements in each period.
    oDataSet->OrdSetFocus(Value::Text("Fecha"), {}, false, false);
    tabs = funds::PeriodTabs(dFechaCaja, funds::MonthlyPeriods(),
                             [this](const std::string& key) { return funds::MovementsExist(*oDataSet, key); });
  }
  for (const funds::PeriodTab& tab : tabs) {
    auto item = oTabIndexs->AddItem(kit::FromCp1252(tab.caption), tab.image);
    Value cargo = Value::NewArray();
    // The Cargo layout is the order, the scope key, a filter (none here) and the tab's date.
    // TabIndexsChange reads the same positions.
    cargo.array() = {Value::Text("Fecha"), Value::Text(tab.key), Value(),
                     tab.date.empty() ? Value() : Value::FromDate(tab.date)};
    item->Set("Cargo", cargo);
  }
  return oTabIndexs;
}

void TFondosFijos::TabIndexsChange(kit::XControl*, int nIndex, int) {
  kit::XTabItem* tab = oTabIndexs ? oTabIndexs->item(nIndex - 1) : nullptr;
  std::optional<Date> date;
  // The key is cleared first, so a tab with no text key leaves SpansPeriods false.
  tab_key_.clear();
  if (tab != nullptr && oDataSet && oDataSet->lOpen()) {
    const Value cargo = tab->Get("Cargo");
    if (cargo.is_array() && cargo.array().size() >= 2) {
      const auto& parts = cargo.array();
      if (parts[1].is_text()) tab_key_ = parts[1].text();
      // The old filter and scope are cleared before the new scope, which runs from the key to the
      // same key.
      oDataSet->ClearFilter(false, false);
      oDataSet->ClearScope(false);
      oDataSet->OrdSetFocus(parts[0], {}, true, true);
      oDataSet->SetScope(parts[1], parts[1], true, false);
      // A filter applies only as a non-empty third part; the tabs built in TabIndexs leave it
      // empty.
      if (parts.size() > 2 && parts[2].is_text() && !parts[2].text().empty()) {
        oDataSet->SetFilter(parts[2].text(), true, false);
      }
      if (parts.size() > 3 && parts[3].is_date()) date = parts[3].date();
    } else if (cargo.is_text()) {
      oDataSet->ClearScope(false);
      oDataSet->SetFilter(cargo.text(), true, false);
    }
  }
  // The date, or nil when there is none; Saldos then keeps dFechaCaja.
  const Value args[] = {date ? Value::FromDate(*date) : Value()};
  if (IsEventAssigned("OnPostTabIndexChange")) RaiseEvent("OnPostTabIndexChange", args);
  if (oTabIndexs) oTabIndexs->SetIndexQuietly(nIndex - 1);
  VMaintenance::RaiseBrwChange(true, true);
  if (oDBBrowse1) oDBBrowse1->Refresh(true);
  ShowRecordPanel();
}

// --- Totals and closing ---

void TFondosFijos::ShowHeader(const funds::PeriodHeader& header) {
  // Cents are divided by 100 to get the amount: 12345 becomes 123.45.
  const int64_t values[] = {header.opening_cents, header.income_cents, header.expense_cents, header.balance_cents()};
  TMaskEdit* edits[] = {oMaskEdit1.get(), oMaskEdit2.get(), oMaskEdit3.get(), oMaskEdit4.get()};
  for (int i = 0; i < 4; ++i) {
    if (edits[i] != nullptr) edits[i]->SetValue(Value::Number(double(values[i]) / 100.0, 2));
  }
}

bool TFondosFijos::SpansPeriods() const { return !tab_key_.empty() && funds::SpansPeriods(tab_key_, funds::MonthlyPeriods()); }

void TFondosFijos::TellDamage(const funds::PeriodRead& read) {
  // The damage is told once per record and field. The same pair stays silent until another pair is
  // told; DocNew clears the memory to tell it again.
  const std::string told = std::to_string(read.header.record) + "/" + read.field;
  if (told == damage_told_) return;
  damage_told_ = told;
  VMSGSTOP(kit::FromCp1252(funds::DamagedHeaderText(read)));
}

void TFondosFijos::Saldos(std::optional<Date> dFecha) {
  // An empty date keeps the current working date.
  if (dFecha && !dFecha->empty()) dFechaCaja = *dFecha;
  TMaskEdit* edits[] = {oMaskEdit1.get(), oMaskEdit2.get(), oMaskEdit3.get(), oMaskEdit4.get()};
  if (SpansPeriods()) {
    funds::PeriodSums sums;
    if (oDBFFondosFijos) sums = funds::SumPeriods(*oDBFFondosFijos, tab_key_);
    // The opening and balance are set to 0 and then cleared, so they show blank.
    const int64_t values[] = {0, sums.income_cents, sums.expense_cents, 0};
    for (int i = 0; i < 4; ++i) {
      if (edits[i] == nullptr) continue;
      edits[i]->SetValue(Value::Number(double(values[i]) / 100.0, 2));
      // No one opening or balance belongs to several periods.
      if (i == 0 || i == 3) {
        if (auto* line = qobject_cast<QLineEdit*>(edits[i]->widget())) line->clear();
      }
    }
    if (oGBtnCerrarCaja) {
      oGBtnCerrarCaja->SetText(QStringLiteral("Cerrar Caja"));
      oGBtnCerrarCaja->RequestState();
    }
    if (sums.damaged.damaged()) TellDamage(sums.damaged);
    RequestFormState();
    OptionsChecks();
    return;
  }
  funds::PeriodRead read;
  if (oDBFFondosFijos) read = funds::ReadPeriodHeader(*oDBFFondosFijos, dFechaCaja);
  // When no header is found, a default header is shown.
  const funds::PeriodHeader header = read.found() ? read.header : funds::PeriodHeader();
  ShowHeader(header);
  if (oGBtnCerrarCaja) {
    oGBtnCerrarCaja->SetText(kit::FromCp1252(std::string(funds::CloseCaption(header))));
    oGBtnCerrarCaja->RequestState();
  }
  if (read.damaged()) TellDamage(read);
  RequestFormState();
  OptionsChecks();
}

bool TFondosFijos::DocNewCheckState() {
  // A tab spanning several periods never takes new entries.
  if (SpansPeriods()) return false;
  if (!oDBFFondosFijos) return true;
  // A closed period takes no new entries: the option is off rather than opening the dialog to
  // refuse it.
  const funds::PeriodRead read = funds::ReadPeriodHeader(*oDBFFondosFijos, dFechaCaja);
  return !(read.found() && read.header.closed);
}

std::optional<Date> TFondosFijos::ClosingDate() const {
  // On a single-period tab, the working date decides.
  if (!SpansPeriods()) return dFechaCaja;
  std::optional<Date> row_date;
  if (HasCurrentRow()) {
    const Value date = oDataSet->engine().FieldGet("FECHA");
    if (date.is_date() && !date.date().empty()) row_date = date.date();
  }
  if (!oDBFFondosFijos) return row_date;
  if (row_date) {
    const funds::PeriodRead read = funds::ReadPeriodHeader(*oDBFFondosFijos, *row_date);
    // The current row's own period is offered when it may be closed.
    if (read.found() && funds::MayClose(read.header)) return row_date;
  }
  // A period with only its opening amount has no row to stand on: on a row whose period is
  // closed (or with no rows), the tab's first such period still open is the one offered.
  const funds::PeriodRead open = funds::FirstOpenOpeningOnly(*oDBFFondosFijos, tab_key_);
  if (open.found()) return open.header.date;
  return row_date;
}

bool TFondosFijos::GBtnCerrarCajaCheckState() {
  const std::optional<Date> date = ClosingDate();
  // With no date or no period table, the button is disabled.
  if (!date || !oDBFFondosFijos) return false;
  const funds::PeriodRead read = funds::ReadPeriodHeader(*oDBFFondosFijos, *date);
  return read.found() && funds::MayClose(read.header);
}

void TFondosFijos::GBtnCerrarCajaClick() {
  if (!oDBFFondosFijos || !GBtnCerrarCajaCheckState()) return;
  // ClosingDate holds a value here, because the check above passes only with a date.
  const Date date = *ClosingDate();
  // Closing freezes the period for good: the user sees which period and its figures first, and
  // Enter alone keeps it open.
  const funds::PeriodRead read = funds::ReadPeriodHeader(*oDBFFondosFijos, date);
  // kMsgDefaultNo makes No the default answer.
  if (!VMSGYESNO(kit::FromCp1252(funds::CloseQuestion(read.header, funds::MonthlyPeriods())), QString(),
                 kMsgDefaultNo)) {
    return;
  }
  if (SpansPeriods()) {
    // A period with no tab of its own (an earlier month's day, last year's month) closes from
    // this tab.
    (void)funds::ClosePeriod(*oDBFFondosFijos, date);
    Saldos();
    if (oGBtnCerrarCaja) oGBtnCerrarCaja->RequestState();
    RequestFormState();
    return;
  }
  // On a single-period tab, ClosingDate equals dFechaCaja.
  const funds::CloseResult result = funds::ClosePeriod(*oDBFFondosFijos, dFechaCaja);
  // Record 0 means no header came back, so the panel is left as it is.
  if (result.header.record != 0) ShowHeader(result.header);
  // A header another station closed meanwhile shows as it is stored.
  if (result.outcome == funds::CloseOutcome::kAlreadyClosed && oGBtnCerrarCaja) {
    oGBtnCerrarCaja->SetText(QStringLiteral("CERRADA"));
  }
  // The panel shows the period as now stored: closed, "CERRADA", the button disabled.
  if (result.outcome == funds::CloseOutcome::kClosed) Saldos();
  if (oGBtnCerrarCaja) oGBtnCerrarCaja->RequestState();
  RequestFormState();
  OptionsChecks();
}

std::string TFondosFijos::PanelText(int edit) const {
  TMaskEdit* edits[] = {oMaskEdit1.get(), oMaskEdit2.get(), oMaskEdit3.get(), oMaskEdit4.get()};
  // Valid edits are 1 to 4. Any other number, or a missing edit, gives an empty text.
  if (edit < 1 || edit > 4 || edits[edit - 1] == nullptr) return {};
  auto* line = qobject_cast<QLineEdit*>(edits[edit - 1]->widget());
  return line != nullptr ? kit::ToCp1252(line->text()) : std::string();
}

// --- Rows ---

bool TFondosFijos::HasCurrentRow() const { return admin::CurrentRecord(oDataSet.get()) != 0; }

Value TFondosFijos::DBBrowse1Column1GetData() {
  // Status 1 is shown while the movements are closed.
  if (!oDataSet || !oDataSet->lOpen()) return Value::Integer(1);
  return Value::Integer(DOCPOSSTATUS(oDataSet->engine().FieldGet("STATUS")));
}

// Seeking adds nothing here and returns nil.
Value TFondosFijos::PreSeek() { return Value(); }

std::shared_ptr<kit::XMenu> TFondosFijos::VerifyMenu() {
  if (!HasCurrentRow()) return nullptr;
  auto menu = std::make_shared<kit::XMenu>(*this);
  // The record is captured now, so both items act on the row that was right-clicked even if the
  // cursor moves later.
  const uint32_t record = admin::CurrentRecord(oDataSet.get());
  // The menu holds the window weakly and does nothing once the window is gone.
  std::weak_ptr<xbase::Object> weak = shared_from_this();
  auto verify = [weak, record](bool all) {
    return admin::NativeHandler([weak, record, all](std::span<const Value>) {
      if (auto window = std::static_pointer_cast<TFondosFijos>(weak.lock())) window->Verificar(record, all);
      return Value();
    });
  };
  const QIcon icon = kit::PictureIcon(QStringLiteral("Concilia01_16_256"));
  for (auto& item : {menu->AddItem(QStringLiteral("Verificar"), verify(false)),
                     menu->AddItem(QStringLiteral("Verificar hasta posición actual"), verify(true))}) {
    if (item->action() != nullptr) item->action()->setIcon(icon);
    item->SetEvent("OnCheckState", admin::NativeHandler([weak](std::span<const Value>) {
                     auto window = std::static_pointer_cast<TFondosFijos>(weak.lock());
                     // Both items are enabled only while the grid has focus.
                     return Value::Logical(window && window->BrowseHasFocus());
                   }));
  }
  return menu;
}

int TFondosFijos::DBBrowse1RClick() {
  if (auto menu = VerifyMenu()) menu->PopupAtMouse();
  return 0;
}

void TFondosFijos::Verificar(uint32_t nReg, bool lTodo) {
  if (!oDataSet || !oDataSet->lOpen() || nReg == 0) return;
  if (lTodo) {
    // Verifying up to this row is limited to the current tab's key.
    funds::VerifyThrough(*oDataSet, nReg, tab_key_);
  } else {
    // The cursor is saved and restored around verifying a single movement.
    oDataSet->SaveState(true);
    funds::VerifyMovement(*oDataSet, nReg);
    oDataSet->RestoreState();
  }
  RefreshGrid();
}

void TFondosFijos::RefreshGrid() {
  if (!oDBBrowse1) return;
  oDBBrowse1->Refresh();
  ShowRecordPanel();
}

// --- Documents ---

void TFondosFijos::DocNew() {
  if (SpansPeriods()) return;
  if (oDBFFondosFijos) {
    const funds::PeriodRead read = funds::ReadPeriodHeader(*oDBFFondosFijos, dFechaCaja);
    if (read.damaged()) {
      // Clearing the memory makes the damage message show even if it was told before.
      damage_told_.clear();
      TellDamage(read);
      return;
    }
    // Insert reaches here with "Nuevo" disabled: a closed period is told, without the dialog.
    if (read.found() && read.header.closed) {
      VMSGSTOP(QStringLiteral("La Caja ya se encuentra Cerrada."));
      return;
    }
  }
  // The movement dialog is modal and has this window as its parent.
  auto dialog = std::make_shared<TCajaMovimiento>();
  dialog->SetParent(*this);
  dialog->New(std::static_pointer_cast<kit::XControl>(shared_from_this()));
  dialog->ShowModal();
}

void TFondosFijos::DocReprint() {
  if (!HasCurrentRow() || !oDBFConceptos) return;
  // A printing error is shown as a message instead of propagating.
  xbase::GuardedStep([&] { PrintCurrentVoucher(); },
                     [&](const xbase::ErrorRef& error) {
                       VMSGSTOP(QStringLiteral("No se pudo imprimir el comprobante:\r\n") +
                                kit::FromCp1252(ERRORCATCH(Value::FromObject(error))));
                     });
}

void TFondosFijos::PrintCurrentVoucher() {
  if (!HasCurrentRow() || !oDBFConceptos) return;
  // The format is reset before each print.
  oPrgFormato = Value();
  const funds::VoucherData voucher = funds::BuildVoucher(*oDataSet, *oDBFConceptos);
  funds::PrintVoucherDocument(voucher, oPrgFormato, voucher_ui_);
}

void TFondosFijos::PrintVoucher(uint32_t record) {
  if (!oDataSet || record == 0) return;
  // The cursor stays on the printed record afterwards.
  oDataSet->engine().GoTo(record);
  PrintCurrentVoucher();
}

void TFondosFijos::Cancelacion() {
  if (!oDataSet) return;
  // Only a refusal is told; other outcomes stay silent.
  if (funds::CancelMovement(*oDataSet, LoggedUserIsGeneral()) == funds::CancelOutcome::kNoPermission) {
    VMSGSTOP(kit::FromCp1252(std::string(funds::kNoPermissionText)));
  }
}

void TFondosFijos::CambiaImpresora() {
  // The printer setting uses the same key that FormInitialize reads.
  CAMBIARIMPRESORA(Value::FromObject(shared_from_this()), funds::SettingAccessor("LPT_FondoFijo"));
}

void TFondosFijos::CambiaFormato() {
  CAMBIAFORMATO(Value::FromObject(shared_from_this()), funds::SettingAccessor("FORMS_FondoFijo"));
}
