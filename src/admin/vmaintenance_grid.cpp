// VMaintenance: the list grid's appearance, keys, filters, column totals and bulk changes.
#include <algorithm>

#include <QCursor>
#include <QFont>
#include <QHeaderView>
#include <QTableView>

#include "admin/vmaintenance.h"
#include "helpers/vappdata.h"
#include "helpers/verrormanager.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "reports/filter_builder.h"
#include "reports/vfilter.h"
#include "screen/controls/tprogressbar.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/toptionitem.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/logged_user.h"

using xbase::Value;

namespace {

// Right 229: editing catalogue cells in place.
constexpr int kRightEditCells = 229;

// Both conditions are needed: a supervisor without right 229, or a holder of that right who is no
// supervisor, gets a read-only grid.
bool LoggedUserMayEditCells() {
  return shell::LoggedUserIsSupervisor() && shell::LoggedUserHoldsRight(kRightEditCells);
}

// The grid's font from the user's settings; raises when they are missing or unusable.
void ApplyUserFont(TDBBrowse& grid) {
  VAppData& settings = AppData();
  const Value name = settings.Get("BROWSES_FontName");
  const Value size = settings.Get("BROWSES_FontSize");
  // A name that is not text, or a size that is not a number or is 0 or below, raises before the
  // widget is touched. Every caller in this file wraps the call in GuardedStep with an empty
  // handler, so the grid keeps the font it had.
  if (!name.is_text() || !size.is_number() || size.number() <= 0) {
    xbase::Raise(xbase::ErrorCode::kDataType, "BROWSES_FontName/BROWSES_FontSize");
  }
  QFont font(kit::FromCp1252(name.text()));
  font.setPointSizeF(size.number());
  font.setWeight(QFont::Normal);
  if (grid.widget() != nullptr) grid.widget()->setFont(font);
  // Columns are numbered from 1, so with 5 shown columns AdjustColWidth runs for 1 to 5 and each
  // width is fitted to the new font.
  const int shown = static_cast<int>(grid.aDisplay().size());
  for (int column = 1; column <= shown; ++column) grid.AdjustColWidth(column);
}

// A member the window does not declare, or one that is not a logical, counts as false instead of
// raising, so windows without the flag get the default colours.
bool SubclassFlag(const xbase::Object& window, std::string_view member) {
  if (!window.HasMember(member)) return false;
  const Value value = window.Get(member);
  return value.is_logical() && value.logical();
}

// A function-local static that stays empty until SetFilterBuilder installs a builder; FilterCustom
// falls back to OpenFilterDialog while it is empty.
FilterBuilder& Builder() {
  static FilterBuilder builder;
  return builder;
}

// The filter builder dialog, modal over `window`.
std::optional<std::string> OpenFilterDialog(VMaintenance& window, const std::vector<std::string>& fields,
                                            const std::vector<char>& types) {
  auto dialog = std::make_shared<vFilter>();
  dialog->aHead = fields;
  dialog->aType = types;
  dialog->New(std::static_pointer_cast<kit::XControl>(window.shared_from_this()));
  std::optional<std::string> expression;
  // Only an answer of 1 from ShowModal takes cFilter. Any other answer leaves the optional empty,
  // which FilterCustom treats as a cancel, and Close(true) runs on both paths.
  if (dialog->ShowModal() == 1) expression = dialog->cFilter;
  dialog->Close(true);
  return expression;
}

}  // namespace

// Replaces the builder for every window. Passing an empty builder brings the dialog back, because
// FilterCustom tests Builder() before it uses it.
void SetFilterBuilder(FilterBuilder builder) { Builder() = std::move(builder); }

void VMaintenance::BrowseCreate(TDBBrowse* oSender) {
  if (oSender == nullptr) return;
  TDBBrowse& grid = *oSender;
  // Worked out first because the marquee style, lAllowEdit and the cell events below all depend on
  // it.
  lEditaDato = LoggedUserMayEditCells();
  // self is passed to each SetEvent below, so the grid's and columns' events reach this window's
  // methods by name.
  auto self = shared_from_this();
  (void)grid.SetAutoOrder(!lPapelera);
  grid.lRecordSelector = false;
  grid.SetDividers(4, 4);
  if (QTableView* view = grid.view()) {
    view->verticalHeader()->setVisible(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  // The marquee style and lAllowEdit both follow lEditaDato, so the two always change together
  // with the user's rights.
  grid.nMarqueeStyle = lEditaDato ? 4 : 6;
  grid.lAllowEdit = lEditaDato;
  // A window that declares lColorBrowse as true keeps its own colours; every other window gets
  // these alternate-row and selection colours.
  if (!SubclassFlag(*this, "lColorBrowse")) {
    grid.nClrAltBack = QColor(245, 245, 220);
    grid.nClrSelBack = QColor(189, 183, 107);
  }
  grid.SetEvent("OnGotFocus", self, "OptionsChecks");
  // A new image list is made each time a grid is created, and each picture is keyed by its own
  // name.
  grid.oImageList = std::make_shared<kit::XImageList>();
  for (const char* name : {"bStatusA", "bStatusB", "bStatusS", "bBoxChecked", "bBoxNoChecked", "bCorreoSinEnviar",
                           "bCorreoEnviado", "bCorreoNoTiene", "DocBlocked14_256", "DocClean14_256"}) {
    grid.oImageList->Add(QString::fromLatin1(name), kit::PictureIcon(QString::fromLatin1(name)));
  }
  grid.SetEvent("OnKeyDown", self, "BrowseKeyDown");
  // A right click on a title offers the column's total.
  for (const auto& column : grid.aCols()) column->SetEvent("OnHeaderRClick", self, "BrwColAccounting");
  // Returns at once unless oDBBrowse1 exists and the dataset is open. Columns it has already bound
  // are skipped, so running it on every grid creation adds no duplicates.
  BindShownValueFilters();
  xbase::GuardedStep([&] { ApplyUserFont(grid); }, [](const xbase::ErrorRef&) {});
  // The detail grid is optional. A window without oDBBrowse2, or whose member is not a TDBBrowse,
  // only has its main grid styled, and any error while styling the detail is swallowed.
  if (HasMember("oDBBrowse2")) {
    xbase::GuardedStep(
        [&] {
          const xbase::Value member = Get("oDBBrowse2");
          if (!member.is_object()) return;  // a window without a detail grid
          auto detail = std::dynamic_pointer_cast<TDBBrowse>(member.object_ref());
          if (!detail) return;
          xbase::GuardedStep([&] { ApplyUserFont(*detail); }, [](const xbase::ErrorRef&) {});
          // Keeps the detail grid's current width and gives it a fixed height of 140.
          if (detail->widget() != nullptr) detail->widget()->resize(detail->widget()->width(), 140);
          detail->SetDividers(4, 4);
          if (QTableView* view = detail->view()) view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
          detail->nClrAltBack = QPalette().color(QPalette::Button);
          detail->nMarqueeStyle = 5;
          detail->lRecordSelector = true;
          // Two-digit row numbers in a 25-pixel vertical header. Only the detail grid shows that
          // header; the main grid's header is hidden above.
          detail->nRowNumberDigits = 2;
          if (QTableView* view = detail->view()) {
            view->verticalHeader()->setVisible(true);
            view->verticalHeader()->setFixedWidth(25);
          }
        },
        [](const xbase::ErrorRef&) {});
  }
}

// These three handlers do nothing here: the key handler answers an empty Value, the seek answers
// false and the context menu shows nothing.
Value VMaintenance::BrowseKeyDown(TDBBrowse*, int, int) { return Value(); }

bool VMaintenance::BrwSeek(TDBBrowse*, const QString&) { return false; }

void VMaintenance::BrowseContextMenu(TDBBrowse*, int, int) {}

// --- Filters ---

void VMaintenance::Filter() {
  // Works on the grid that has focus when there is one, otherwise on the main grid. Each call
  // switches that grid's filter bar on or off.
  TDBBrowse* grid = oBrowseActive ? oBrowseActive.get() : oDBBrowse1.get();
  if (grid == nullptr) return;
  grid->SetFilterBar(!grid->lFilterBar);
}

void VMaintenance::FilterCustom(kit::XOptionItem* oSender) {
  if (!oDataSet || !oDataSet->lOpen()) return;
  // Unchecking the option clears the filter and stops. A null sender, meaning a call from code,
  // always goes on to the builder.
  if (oSender != nullptr && !oSender->checked()) {
    (void)oDataSet->SetFilter("");
    if (oDBBrowse1) oDBBrowse1->Refresh(true);
    return;
  }
  // The builder gets the names and the types from the table's structure: the table is never
  // loaded, and an empty one is filtered as well.
  std::vector<std::string> fields;
  std::vector<char> types;
  for (const kit::FieldInfo& field : oDataSet->engine().Struct()) {
    fields.push_back(field.name);
    // FilterValueType turns each field's type into the letter the builder expects. fields and
    // types stay parallel, index by index.
    types.push_back(FilterValueType(field.type));
  }
  // An installed builder wins over the dialog.
  const FilterBuilder builder = Builder() ? Builder() : FilterBuilder(OpenFilterDialog);
  const std::optional<std::string> expression = builder(*this, fields, types);
  // A cancelled builder leaves the current filter and the grid exactly as they were.
  if (!expression) return;
  // A rejected expression unchecks the option, so the menu does not show a filter that is not in
  // force, and warns the user. The grid is refreshed in either case.
  if (!oDataSet->SetFilter(*expression)) {
    if (oSender != nullptr) oSender->SetChecked(false);
    VMSGSTOP(QStringLiteral("No se pudo aplicar el filtro."));
  }
  if (oDBBrowse1) oDBBrowse1->Refresh(true);
}

void VMaintenance::FilterDo(kit::XComponent& oSender, int nIndex, int) {
  const Value cargo = oSender.Get("Cargo");
  // nIndex is 1-based into the sender's Cargo array, and a Cargo that is not an array or an index
  // out of range is ignored. For example, with Cargo {"A>1", {"TAG", "X"}} and nIndex 2, the entry
  // is {"TAG", "X"}.
  if (!cargo.is_array() || nIndex < 1 || size_t(nIndex) > cargo.array().size()) return;
  const Value entry = cargo.array()[size_t(nIndex) - 1];
  if (oDataSet && oDataSet->lOpen()) {
    // An array entry switches to a scope: the filter is cleared, the order named by its first
    // element takes focus, and the scope runs from its second element to that same key, so only
    // records with that key show. A text entry clears any scope and sets it as the filter.
    if (entry.is_array() && entry.array().size() >= 2 && entry.array()[0].is_text()) {
      (void)oDataSet->SetFilter("", false, false);
      (void)oDataSet->OrdSetFocus(entry.array()[0], {}, true, false);
      oDataSet->SetScope(entry.array()[1], entry.array()[1], true, false);
    } else if (entry.is_text()) {
      (void)oDataSet->ClearScope(false);
      (void)oDataSet->SetFilter(entry.text(), true, false);
    }
    if (oDBBrowse1) oDBBrowse1->Refresh(true);
  }
  // The chosen index is stored only on senders that declare nIndex. RaiseBrwChange runs even when
  // no dataset was open.
  if (oSender.HasMember("nIndex")) oSender.Set("nIndex", Value::Integer(nIndex));
  RaiseBrwChange(true);
}

// --- Column totals ---

void VMaintenance::BrwColAccounting(TDBBrwColumn* oSender) {
  if (oSender == nullptr || !oDBBrowse1) return;
  auto menu = std::make_shared<kit::XMenu>(*this);
  // Weak references keep the menu's handlers from holding the window or the column alive. If
  // either one is gone when an item is chosen, the handler does nothing.
  std::weak_ptr<xbase::Object> weak = shared_from_this();
  std::weak_ptr<xbase::Object> weak_column = oSender->weak_from_this();
  auto total = menu->AddItem(QStringLiteral("Contabilizar Columna ") + oSender->cHeader,
                            kit::NativeHandler([weak, weak_column](std::span<const Value>) {
                              auto window = std::static_pointer_cast<VMaintenance>(weak.lock());
                              auto column = std::dynamic_pointer_cast<TDBBrwColumn>(weak_column.lock());
                              if (window && column) (void)window->ColAccounting(column.get());
                              return Value();
                            }));
  // The total item needs the footer off and the normal item needs it on, so at most one of the two
  // is enabled. The total item is also disabled for columns excluded by SetColumnTotal.
  total->SetEnabled(!oDBBrowse1->lFooter && HasColumnTotal(oSender));
  auto normal = menu->AddItem(QStringLiteral("Columna Normal"), kit::NativeHandler([weak, weak_column](std::span<const Value>) {
                               auto window = std::static_pointer_cast<VMaintenance>(weak.lock());
                               auto column = std::dynamic_pointer_cast<TDBBrwColumn>(weak_column.lock());
                               if (!window || !window->oDBBrowse1) return Value();
                               // Turns the whole footer off and clears only this column's footer
                               // text.
                               window->oDBBrowse1->SetFooter(false);
                               if (column) column->cFooter.clear();
                               window->oDBBrowse1->RefreshFooters();
                               return Value();
                             }));
  normal->SetEnabled(oDBBrowse1->lFooter);
  (void)menu->PopupAtMouse();
}

void VMaintenance::SetColumnTotal(const TDBBrwColumn* oColumn, bool lTotal) {
  // The column is erased first, so it is listed at most once: calling (c, false) twice leaves one
  // entry, and (c, true) only removes it. A null column is never stored.
  std::erase(no_totals_, oColumn);
  if (!lTotal && oColumn != nullptr) no_totals_.push_back(oColumn);
}

bool VMaintenance::HasColumnTotal(const TDBBrwColumn* oColumn) const {
  // Every column has a total unless it is listed in no_totals_.
  return std::find(no_totals_.begin(), no_totals_.end(), oColumn) == no_totals_.end();
}

bool VMaintenance::ColAccounting(TDBBrwColumn* oSender) {
  if (oSender == nullptr || !oDBBrowse1 || !oDataSet || !oDataSet->lOpen() || !HasColumnTotal(oSender)) return false;
  TDBBrwColumn& column = *oSender;
  TProgressBar* progress = oManttoProgressBar.get();
  if (progress != nullptr) {
    // The progress bar takes an int, so a row count above INT32_MAX is capped at that value.
    progress->SetRange(static_cast<int>(std::min<uint64_t>(oDBBrowse1->nLen, INT32_MAX)));
    progress->SetValue(1);
    progress->widget()->show();
  }
  int done = 0;
  std::function<double()> amount;
  // Picks how each row's amount is read. A window handler for OnColAccounting wins and is given
  // the dataset and the field name. Otherwise the column's shown value from OnGetData is used. A
  // value that is not a number adds 0, and with neither event amount stays empty when it reaches
  // ColumnTotal.
  if (IsEventAssigned("OnColAccounting")) {
    amount = [this, &column] {
      const Value args[] = {Value::FromObject(oDataSet), Value::Text(column.cField)};
      const Value answer = RaiseEvent("OnColAccounting", args);
      return answer.is_number() ? answer.number() : 0.0;
    };
  } else if (column.IsEventAssigned("OnGetData")) {
    // What the column shows, row by row: the dataset's walk moves the record the column reads.
    amount = [&column] {
      const Value shown = column.GetValue();
      return shown.is_number() ? shown.number() : 0.0;
    };
  }
  // Stays -1 when the field is missing or is not N or F, and the footer then uses 2 decimals. An N
  // field declared with 3 decimals shows its total with 3.
  int decimals = -1;
  if (const kit::XField* field = oDataSet->engine().FieldByName(column.cField)) {
    if (field->info().type == 'N' || field->info().type == 'F') decimals = int(field->info().dec);
  }
  double total = 0;
  // counted is false when ColumnTotal raised; the error goes to the debug output. The progress bar
  // is hidden on both paths before the result is checked.
  const bool counted = xbase::GuardedStep(
      [&] {
        total = ColumnTotal(*oDataSet, column.cField, amount, [&] {
          if (progress != nullptr) progress->SetValue(++done);
        }, decimals);
      },
      [](const xbase::ErrorRef& error) { os::DebugOutput("ColAccounting: " + ERRORCATCH(Value::FromObject(error))); });
  if (progress != nullptr) progress->widget()->hide();
  if (!counted) return false;
  oDBBrowse1->SetFooter(true);
  column.cFooter = column.DisplayText(Value::Number(total, decimals >= 0 ? decimals : 2));
  oDBBrowse1->RefreshFooters();
  return true;
}

void VMaintenance::BindShownValueFilters() {
  if (!oDBBrowse1 || !oDataSet || !oDataSet->lOpen()) return;
  // Registered before any field is bound, so VSHOWNFILTER can be evaluated when a filter
  // expression uses it.
  RegisterShownValueFilter();
  kit::XDbfDataSet& engine = oDataSet->engine();
  int position = 0;
  // position counts every column, including skipped ones, so the name follows the column's place
  // in the grid: the third column gets ShownValueFieldName(3).
  for (const auto& each : oDBBrowse1->aCols()) {
    ++position;
    auto column = std::dynamic_pointer_cast<TDBBrwColumn>(each);
    // Columns that already have a FilterEval are skipped, including ones bound by an earlier call,
    // so no calculated field is added twice.
    if (!column || !column->lCanFilter || !column->FilterEval.empty() || !column->IsEventAssigned("OnGetData")) continue;
    const std::string name = ShownValueFieldName(position);
    // Weak, so the calculated field does not keep the column alive. Once the column is gone, the
    // field yields an empty Value.
    std::weak_ptr<TDBBrwColumn> weak = column;
    // Read while a filter judges a record: the column's OnGetData reads that record.
    (void)engine.AddCalcField(name, [weak](kit::XDataSet&) {
      auto shown = weak.lock();
      return shown ? shown->GetValue() : Value();
    });
    column->FilterEval = "VSHOWNFILTER(" + name + ", '%')";
  }
}

// --- Bulk changes ---

int VMaintenance::BrowseCellChange(const Value& oSender, const Value& bSet) {
  // With no open dataset or no main grid, nothing is changed and 0 is returned.
  if (!oDataSet || !oDataSet->lOpen() || !oDBBrowse1) return 0;
  kit::XDbfDataSet& engine = oDataSet->engine();
  std::vector<uint32_t> records;
  // Two or more selected rows are all changed. Otherwise only the current record is changed, and
  // only when the table is not at its end, so an empty table changes nothing.
  if (oDBBrowse1->aSelected.size() > 1) {
    records = oDBBrowse1->aSelected;
  } else if (!engine.Eof()) {
    records.push_back(engine.RecNo());
  }
  // The sender's check mark is flipped once, before the loop, so the block, which is given the
  // sender, sees the new state for every record.
  if (oSender.is_object()) {
    if (auto* item = dynamic_cast<kit::XMenuItem*>(&oSender.object())) item->SetChecked(!item->checked());
    if (auto* option = dynamic_cast<kit::XOptionItem*>(&oSender.object())) option->SetChecked(!option->checked());
  }
  int changed = 0;
  int failed = 0;
  for (uint32_t record : records) {
    // A record number that no longer exists leaves the table at its end and is counted as failed.
    engine.GoTo(record);
    if (engine.Eof()) {
      ++failed;
      continue;
    }
    if (!engine.Edit(true)) {
      // The user gave up waiting for another station: the records after it stay as they are.
      if (engine.last_given_up()) break;
      ++failed;
      continue;
    }
    // set is false only when the block raised. A bSet that is not a block still counts as set, so
    // the record is locked and updated without any change.
    const bool set = xbase::GuardedStep(
        [&] {
          if (!bSet.is_block()) return;
          const Value args[] = {oSender};
          (void)bSet.block().Call(args);
        },
        [](const xbase::ErrorRef& error) {
          os::DebugOutput("BrowseCellChange: " + ERRORCATCH(Value::FromObject(error)));
        });
    // A failed update or a raised block cancels the edit and counts the record as failed.
    if (set && engine.Update()) {
      ++changed;
    } else {
      (void)engine.Cancel();
      ++failed;
    }
  }
  // One refresh and at most one warning for the whole run. Records left by the break count neither
  // way: with 5 selected and a wait given up on the third, 2 are changed, 0 fail and no warning
  // appears.
  oDBBrowse1->Refresh(false);
  if (failed > 0) {
    VMSGWARNING(QStringLiteral("No se pudieron modificar %1 registro(s).").arg(failed));
  }
  return changed;
}
