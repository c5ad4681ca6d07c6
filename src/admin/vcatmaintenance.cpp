/*
 * Catalogue maintenance window on top of VMaintenance: a grid over a DBF data set with add, edit
 * and delete options, plus a context menu. The menu offers recall and purge inside the bin, and
 * copy and status changes outside it. Its logical flags and four methods are registered by name
 * with the xbase class, so option items and scripts can reach them. Add and Edit take a form
 * factory and show the form modally. Any detail data sets in aDataSetV follow the main record, and
 * the admin helpers save or cancel. Afterwards aDataSetV is cleared and the form closed. While the
 * bin is open (lPapelera), every add, edit and delete is refused with a message.
 */
#include "admin/vcatmaintenance.h"

#include <QApplication>
#include <QTableView>
#include <QWidget>

#include "admin/catalogue_rules.h"
#include "admin/list_window_parts.h"
#include "helpers/vappdata.h"
#include "helpers/verrormanager.h"
#include "platform/kit/app/key_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tform.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/logged_user.h"
#include "shell/vacercade.h"

using xbase::Value;

namespace {

// Shown by RefusedInBin each time an add, edit or delete is tried in the bin.
const QString kLeaveTheBin = QStringLiteral("Salga de la Papelera, para usar esta opción.");

// The status codes the context menu offers, by their captions.
struct StatusChoice {
  const char* caption;
  const char* code;
};
// The caption appears in the Status submenu; the one-letter code is the value written to the
// field. The entry whose code matches the current record's Status becomes the default item.
constexpr StatusChoice kStatusChoices[] = {{"Activo", "A"}, {"Baja", "B"}, {"Suspendido", "S"}};

// Another station (or window) holds the record while it edits it.
constexpr const char* kRecordInUseText = "El registro está en uso por otro usuario, inténtelo más tarde.";

}  // namespace

VCatMaintenance::VCatMaintenance(std::shared_ptr<const xbase::ClassInfo> info) : VMaintenance(std::move(info)) {}

VCatMaintenance::~VCatMaintenance() = default;

std::shared_ptr<const xbase::ClassInfo> VCatMaintenance::Class() {
  using Self = VCatMaintenance;
  using admin::LogicalMember;
  using xbase::MemberType;
  // Adapts lambdas written against Self to the xbase method signature by downcasting the object.
  // This relies on the method being registered on this class.
  auto method = [](std::function<Value(Self&, std::span<const Value>)> call) {
    return xbase::MethodFunction(
        [call](xbase::Object& self, std::span<const Value> args) { return call(static_cast<Self&>(self), args); });
  };
  // Built once, on the first call. The four flags can be read and written. The splitter and the
  // second browse are read-only, since no setter is given.
  static const auto info =
      xbase::ClassBuilder<Self>("VCATMAINTENANCE", VMaintenance::Class())
          .Property("lOnAppend", MemberType::kLogical, LogicalMember<Self>(&Self::lOnAppend).get,
                    LogicalMember<Self>(&Self::lOnAppend).set)
          .Property("lColorBrowse", MemberType::kLogical, LogicalMember<Self>(&Self::lColorBrowse).get,
                    LogicalMember<Self>(&Self::lColorBrowse).set)
          .Property("lDocEdit", MemberType::kLogical, LogicalMember<Self>(&Self::lDocEdit).get,
                    LogicalMember<Self>(&Self::lDocEdit).set)
          .Property("lDocNew", MemberType::kLogical, LogicalMember<Self>(&Self::lDocNew).get,
                    LogicalMember<Self>(&Self::lDocNew).set)
          .Property("oSplitter1", MemberType::kAny,
                    [](const Self& self) { return admin::ObjectOrNil(self.oSplitter1); }, nullptr)
          .Property("oDBBrowse2", MemberType::kAny,
                    [](const Self& self) { return admin::ObjectOrNil(self.oDBBrowse2); }, nullptr)
          .Method("AddNew", method([](Self& self, std::span<const Value>) {
                    self.AddNew();
                    return Value();
                  }))
          .Method("Edit", method([](Self& self, std::span<const Value>) {
                    self.Edit();
                    return Value();
                  }))
          .Method("Delete", method([](Self& self, std::span<const Value>) {
                    // The number of records deleted is returned as an integer, so callers can tell
                    // how many went.
                    return Value::Integer(self.Delete());
                  }))
          .Method("ActionCheckState", method([](Self& self, std::span<const Value>) {
                    // Named as the enable check of the Editar and Eliminar options.
                    return Value::Logical(self.ActionEnabled());
                  }))
          .Build();
  return info;
}

// --- Construction ---

void VCatMaintenance::Initialize(const std::shared_ptr<kit::XControl>&) {
  // Read first: an empty aTags means no OnSeek handler is set below.
  aTags = admin::TagNames(oDataSet.get());
  if (oOptionList1) {
    admin::ShapeOptionList(*oOptionList1, 24, 16, {26, 26},
                           {"bNuevo", "bEditar", "bEliminar", "bFiltro", "bOrden", "bCatCerrar", "bVistaPrint26",
                            "bVistaExcel26"});
    // Outside the actual period no options are added, so ItemEnabled sees null items; Insert,
    // Delete, Return and double-click then do nothing.
    if (admin::ActualPeriod()) {
      if (lDocNew) oMnntoNewItem = AddOption(QStringLiteral("Nuevo"), 1, "AddNew");
      if (lDocEdit) oMnntoEditItem = AddOption(QStringLiteral("Editar"), 2, "Edit", "ActionCheckState");
      // Grows the list by one item's height before Eliminar is added, whatever lDocNew and
      // lDocEdit are.
      oOptionList1->SetHeight(oOptionList1->height() + oOptionList1->item_height());
      oMnntoCancelItem = AddOption(QStringLiteral("Eliminar"), 3, "Delete", "ActionCheckState");
    }
  }
  if (oDBBrowse1) {
    auto self = shared_from_this();
    if (!aTags.empty()) oDBBrowse1->SetEvent("OnSeek", self, "BrwSeek");
    // A weak pointer keeps the grid's handler from holding the window alive; once the window is
    // gone the handler does nothing.
    std::weak_ptr<xbase::Object> weak = self;
    oDBBrowse1->SetEvent("OnDblClick", admin::NativeHandler([weak](std::span<const Value>) {
                           auto window = std::static_pointer_cast<VCatMaintenance>(weak.lock());
                           // Double-click edits only while the Editar option exists and is
                           // enabled.
                           if (window && window->ItemEnabled(window->oMnntoEditItem)) window->Edit();
                           return Value();
                         }));
  }
  if (oStatusBar1) {
    admin::AddPanel(*oStatusBar1, 375, QStringLiteral("Impresora"), 1);
    admin::AddPanel(*oStatusBar1, 135);
    admin::AddPanel(*oStatusBar1, 485);
    // AddPanel returns the panel's index, which is then used to right-align the record count.
    const int records = admin::AddPanel(*oStatusBar1, 225, QStringLiteral("Registros: "), 3);
    oStatusBar1->SetPanelAlignment(records, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void VCatMaintenance::BrowseCreate(TDBBrowse* oSender) {
  VMaintenance::BrowseCreate(oSender);
  if (oSender == nullptr) return;
  oSender->nMarqueeStyle = lEditaDato ? 4 : 6;
  // The fixed alternate and selection colours apply only when lColorBrowse is false; otherwise the
  // colours set by the base call stay.
  if (!lColorBrowse) {
    oSender->nClrAltBack = QColor(255, 228, 181);
    oSender->nClrSelBack = QColor(189, 183, 107);
  }
  oSender->SetEvent("OnContextMenu", shared_from_this(), "BrowseContextMenu");
}

// --- Grid ---

bool VCatMaintenance::BrwSeek(TDBBrowse*, const QString& cSeek) {
  // With no open data set, the answer is "not found" and focus is left unchanged.
  if (!oDataSet || !oDataSet->lOpen()) return false;
  // The search text is uppercased first, so typing "abc" seeks "ABC".
  const bool found = oDataSet->Seek(kit::TextValue(cSeek.toUpper()));
  FocusGrid();
  return found;
}

Value VCatMaintenance::BrowseKeyDown(TDBBrowse*, int nKey, int nFlags) {
  if (IsEventAssigned("OnBrowseKeyDown")) {
    const Value args[] = {Value::Integer(nKey), Value::Integer(nFlags)};
    const Value answer = RaiseEvent("OnBrowseKeyDown", args);
    // A handler that answers 0 consumes the key. Any other answer, including a non-number, falls
    // through to the built-in keys.
    if (answer.is_number() && answer.number() == 0) return Value::Integer(0);
  }
  // Insert, Delete and Return are always consumed (0), even when their option is disabled. Other
  // keys return nil, so the grid handles them.
  switch (nKey) {
    case kit::VK_INSERT:
      if (ItemEnabled(oMnntoNewItem)) AddNew();
      return Value::Integer(0);
    case kit::VK_DELETE:
      if (ItemEnabled(oMnntoCancelItem)) (void)Delete();
      return Value::Integer(0);
    case kit::VK_RETURN:
      if (ItemEnabled(oMnntoEditItem)) Edit();
      return Value::Integer(0);
    default:
      return Value();
  }
}

bool VCatMaintenance::ActionEnabled() const { return admin::GridActionEnabled(*this); }

bool VCatMaintenance::ItemEnabled(const std::shared_ptr<TOptionItem>& item) const {
  // A null item, meaning an option never added, counts as disabled.
  return item != nullptr && item->enabled();
}

// Answers true, after telling the user, when the bin is open; callers then stop.
bool VCatMaintenance::RefusedInBin() const {
  if (!lPapelera) return false;
  VMSGINFO(kLeaveTheBin);
  return true;
}

uint32_t VCatMaintenance::CurrentRecord() const { return admin::CurrentRecord(oDataSet.get()); }

void VCatMaintenance::FocusGrid() {
  if (oDBBrowse1 && oDBBrowse1->widget() != nullptr) oDBBrowse1->widget()->setFocus();
}

// whole=true refreshes every row and the record panel; false refreshes only the current row.
void VCatMaintenance::RepaintGrid(bool whole) {
  if (!oDBBrowse1) return;
  if (whole) {
    oDBBrowse1->Refresh(false);
    ShowRecordPanel();
  } else {
    oDBBrowse1->RefreshCurrent();
  }
}

// --- Add, edit ---

void VCatMaintenance::AddNew() {
  // Without a form these overloads only refuse in the bin or write a debug line.
  if (RefusedInBin()) return;
  os::DebugOutput("VCatMaintenance: AddNew sin formulario de edición");
}

void VCatMaintenance::Edit() {
  if (RefusedInBin()) return;
  os::DebugOutput("VCatMaintenance: Edit sin formulario de edición");
}

bool VCatMaintenance::AddNew(const EditForm& oForm) {
  if (RefusedInBin()) return false;
  // With no factory or no open data set, the answer is false and lOnAppend is left untouched.
  if (!oForm || !oDataSet || !oDataSet->lOpen()) return false;
  auto self = std::static_pointer_cast<VCatMaintenance>(shared_from_this());
  bool saved = false;
  std::shared_ptr<TForm> form;
  // lOnAppend stays true for the whole append, the error path included, and is reset after the
  // guarded step.
  lOnAppend = true;
  xbase::GuardedStep(
      [&] {
        form = oForm();
        if (!form) return;
        std::weak_ptr<VCatMaintenance> weak = self;
        // The form's OnPostNew appends the blank record to the engine. The handler holds the
        // window weakly and does nothing once the window or its data set is gone.
        form->SetEvent("OnPostNew", admin::NativeHandler([weak](std::span<const Value>) {
                         auto window = weak.lock();
                         if (!window || !window->oDataSet || !window->oDataSet->lOpen()) return Value();
                         kit::XDbfDataSet& engine = window->oDataSet->engine();
                         (void)engine.AddNew();
                         os::DebugOutput("Nuevo: " + std::to_string(engine.RecNo()));
                         return Value();
                       }));
        form->New(self);
        form->SetCaption(form->caption() + QStringLiteral(" (Nuevo)"));
        const Value with_form[] = {Value::FromObject(form)};
        RaiseEvent("OnPreAppend", with_form);
        // Detail data sets get their own new rows between OnPreAppend and OnPostAppend.
        for (const auto& detail : aDataSetV) {
          if (detail && detail->data_set() != nullptr) (void)detail->data_set()->AddNew();
        }
        RaiseEvent("OnPostAppend", with_form);
        if (form->ShowModal() == kit::kResultOk) {
          std::string reason;
          // An append saves with the web step after the commit; Edit uses the step before it.
          saved = admin::SaveEditedRecords(*this, *form, admin::WebStep::kAfterCommit, reason);
          if (saved) {
            RaiseEvent("OnPostUpdate", with_form);
            RepaintGrid(true);
            RaiseBrwChange(true);
          } else {
            VMSGINFO(QStringLiteral("Error en alta, proceso abortado.\r\n") + kit::FromCp1252(reason));
          }
        } else {
          // Anything but OK undoes the pending rows and redraws the grid.
          admin::CancelEditedRecords(*this);
          RepaintGrid(true);  // the blank new row goes: the current record shows again
        }
      },
      [&](const xbase::ErrorRef& error) {
        // An error anywhere above cancels the pending rows, redraws the grid and shows the error's
        // full text.
        admin::CancelEditedRecords(*this);
        RepaintGrid(true);
        saved = false;
        VMSGINFO(QStringLiteral("Error en alta, proceso abortado.\r\n") +
                 kit::FromCp1252(ERRORCATCH(Value::FromObject(error))));
      });
  // Runs whatever happened above: resets the flag, empties aDataSetV for the next action, and
  // closes the form if one was built.
  lOnAppend = false;
  aDataSetV.clear();
  if (form) (void)form->Close(true);
  FocusGrid();
  return saved;
}

bool VCatMaintenance::Edit(const EditForm& oForm) {
  if (RefusedInBin()) return false;
  // With no current record (0), the answer is false before any lock is tried.
  if (!oForm || CurrentRecord() == 0) return false;
  // The record stays locked from here until the form saves or gives up: another station that
  // edits it meanwhile is refused instead of overwriting this one's work (or having it
  // overwritten). The lock is tried for the data source's time-out; a wait the user gave up
  // ends the edit without a word.
  if (!oDataSet->engine().Edit(true)) {
    // A wait the user gave up on refocuses the grid and returns false, with no message.
    if (oDataSet->engine().last_given_up()) {
      FocusGrid();
      return false;
    }
    os::DebugOutput("Edit: " + oDataSet->engine().last_error());
    VMSGSTOP(QString::fromUtf8(kRecordInUseText));
    FocusGrid();
    return false;
  }
  auto self = std::static_pointer_cast<VCatMaintenance>(shared_from_this());
  bool saved = false;
  std::shared_ptr<TForm> form;
  xbase::GuardedStep(
      [&] {
        form = oForm();
        // A factory that yields no form releases the edit at once.
        if (!form) {
          admin::CancelEditedRecords(*this);
          return;
        }
        form->New(self);
        form->SetCaption(form->caption() + QStringLiteral(" (Editando)"));
        for (const auto& detail : aDataSetV) {
          if (detail && detail->data_set() != nullptr) (void)detail->data_set()->Edit();
        }
        // Runs after the detail data sets enter edit mode and before the form is shown.
        OptionsChecks();
        // With CONFIG_Cambios set (default false), OK also needs a "yes" to the save question;
        // otherwise OK alone saves.
        const bool wanted = form->ShowModal() == kit::kResultOk &&
                            (!admin::SettingFlag("CONFIG_Cambios", false) ||
                             VMSGYESNO(QStringLiteral("¿ Desea guardar los cambios ?")));
        if (!wanted) {
          admin::CancelEditedRecords(*this);
          return;
        }
        std::string reason;
        saved = admin::SaveEditedRecords(*this, *form, admin::WebStep::kBeforeCommit, reason);
        // The reason goes only to the debug output; the user sees a generic message.
        if (!saved) {
          os::DebugOutput("Edit: " + reason);
          VMSGINFO(QStringLiteral("Error de actualización, proceso abortado."));
          return;
        }
        const Value with_form[] = {Value::FromObject(form)};
        RaiseEvent("OnPostUpdate", with_form);
        // Only the current row is redrawn, while an append redraws the whole grid.
        RepaintGrid(false);
        RaiseBrwChange(true);
      },
      [&](const xbase::ErrorRef& error) {
        admin::CancelEditedRecords(*this);
        os::DebugOutput("Edit: " + ERRORCATCH(Value::FromObject(error)));
        VMSGINFO(QStringLiteral("Error de actualización, proceso abortado."));
      });
  aDataSetV.clear();
  if (form) (void)form->Close(true);
  FocusGrid();
  return saved;
}

// --- Delete ---

int VCatMaintenance::Delete() {
  if (RefusedInBin()) return 0;
  if (!oDataSet || !oDataSet->lOpen() || !oDBBrowse1) return 0;
  // Several records are acted on only when the grid has focus and holds more than one selection;
  // otherwise the current record is used.
  const bool several = BrowseHasFocus() && oDBBrowse1->aSelected.size() > 1;
  const std::vector<uint32_t> records =
      several ? oDBBrowse1->aSelected : admin::RecordsToActOn({}, CurrentRecord());
  if (records.empty()) return 0;
  // CONFIG_Eliminar defaults to true; when false, Delete answers 0 without a word.
  if (!admin::SettingFlag("CONFIG_Eliminar", true)) return 0;
  kit::XDbfDataSet& engine = oDataSet->engine();
  // The owner's refusal (a record still in use) comes first: the question is asked only of
  // records that can go.
  std::vector<uint32_t> allowed;
  for (uint32_t record : records) {
    engine.GoTo(record);
    // A record the engine cannot reach (Eof after GoTo) is skipped, and again in the second pass.
    if (engine.Eof()) continue;
    if (IsEventAssigned("OnPreDelete") && !admin::AnswersTrue(*this, "OnPreDelete")) continue;
    allowed.push_back(record);
  }
  if (allowed.empty()) {
    FocusGrid();
    return 0;
  }
  // One question covers all the allowed records; its default is No.
  if (!VMSGYESNO(several ? QStringLiteral("Desea Eliminar los Registros Seleccionados?")
                         : QStringLiteral("Desea Eliminar el Registro Actual?"),
                 QString(), kMsgDefaultNo)) {
    return 0;
  }
  int deleted = 0;
  for (uint32_t record : allowed) {
    engine.GoTo(record);
    if (engine.Eof()) continue;
    // The key position is taken before the delete and handed afterwards to StepBackFromTheEnd.
    const uint64_t position = engine.KeyNo();
    if (!engine.Delete()) {
      // The user gave up waiting for another station: the records after it stay too.
      if (engine.last_given_up()) break;
      os::DebugOutput("Delete: " + engine.last_error());
      continue;
    }
    ++deleted;
    // OnDelete runs once for each record actually deleted, with the data set as its argument.
    if (IsEventAssigned("OnDelete")) {
      admin::GuardedDebug("OnDelete: ", [&] {
        const Value args[] = {Value::FromObject(oDataSet)};
        RaiseEvent("OnDelete", args);
      });
    }
    admin::StepBackFromTheEnd(engine, position);
    if (IsEventAssigned("ProcessWEB")) RaiseProcessWEB();
    // Detail data sets delete their current row once for each main record deleted.
    for (const auto& detail : aDataSetV) {
      if (detail && detail->data_set() != nullptr) (void)detail->data_set()->Delete();
    }
    RepaintGrid(true);
  }
  // Raised once after the loop, with false; Add and Edit pass true.
  RaiseBrwChange(false);
  FocusGrid();
  // For example, 3 selected records with one refused by OnPreDelete and one failing to delete
  // answer 1.
  return deleted;
}

// --- Context menu ---

void VCatMaintenance::BrowseContextMenu(TDBBrowse*, int nPosX, int nPosY) {
  auto menu = ContextMenuAt(nPosX, nPosY);
  if (!menu || oDBBrowse1 == nullptr || oDBBrowse1->view() == nullptr) return;
  QWidget* area = oDBBrowse1->view()->viewport();
  (void)menu->Popup(area->mapToGlobal(QPoint(nPosX, nPosY)));
}

std::shared_ptr<kit::XMenu> VCatMaintenance::ContextMenuAt(int nPosX, int nPosY) {
  if (!oDBBrowse1 || oDBBrowse1->view() == nullptr) return nullptr;
  QTableView* view = oDBBrowse1->view();
  // rowAt and columnAt give -1 outside the cells, and then no menu is built.
  const int row = view->rowAt(nPosY);
  const int column = view->columnAt(nPosX);
  if (row < 0 || column < 0) return nullptr;
  // With at most one selection, the right-clicked cell becomes current so the menu acts on it; the
  // column is passed 1-based. A multi-selection is left as it is.
  if (oDBBrowse1->aSelected.size() <= 1) oDBBrowse1->ClickedCell(uint64_t(row), column + 1, Qt::NoModifier);
  return ContextMenu();
}

std::shared_ptr<kit::XMenu> VCatMaintenance::ContextMenu() {
  auto menu = std::make_shared<kit::XMenu>(*this);
  std::weak_ptr<VCatMaintenance> weak = std::static_pointer_cast<VCatMaintenance>(shared_from_this());
  auto action = [weak](std::function<void(VCatMaintenance&)> run) {
    return admin::NativeHandler([weak, run](std::span<const Value>) {
      if (auto window = weak.lock()) run(*window);
      return Value();
    });
  };
  const bool supervisor = shell::LoggedUserIsSupervisor();
  // In the bin only Recall and Purge are offered, only on an indexed data set, and enabled only
  // for a supervisor. OnBrwMenu is not raised.
  if (lPapelera) {
    if (lIndexed) {
      menu->AddItem(QStringLiteral("Reintegrar al Catálogo"), action([](VCatMaintenance& w) { (void)w.Recall(); }))
          ->SetEnabled(supervisor);
      menu->AddItem(QStringLiteral("Depurar Datos"), action([](VCatMaintenance& w) { (void)w.Purge(); }))
          ->SetEnabled(supervisor);
    }
    return menu;
  }
  // A non-indexed data set outside the bin gets an empty menu, and OnBrwMenu is not raised.
  if (!lIndexed) return menu;
  // Copying is enabled only for a single row and a supervisor.
  const bool one_row = oDBBrowse1 == nullptr || oDBBrowse1->aSelected.size() <= 1;
  menu->AddItem(QStringLiteral("Copiar Registro"), action([](VCatMaintenance& w) { w.CopyRecord(); }))
      ->SetEnabled(one_row && supervisor);
  if (oDataSet && oDataSet->lOpen() && oDataSet->engine().FieldExist("Status")) {
    auto status_item = menu->AddItem(QStringLiteral("Status"));
    status_item->SetEnabled(supervisor);
    kit::XMenu& choices = status_item->submenu();
    // The trimmed current Status is compared with each code to mark the default item; with no
    // record, nothing matches.
    const QString current = CurrentRecord() != 0 ? admin::TrimmedField(*oDataSet, "Status") : QString();
    for (const StatusChoice& choice : kStatusChoices) {
      const QString code = QString::fromLatin1(choice.code);
      auto item = choices.AddItem(QString::fromLatin1(choice.caption),
                                  admin::NativeHandler([weak, code](std::span<const Value> args) {
                                    auto window = weak.lock();
                                    // The handler's first argument, or nil, is passed on as the
                                    // menu item.
                                    if (window) (void)window->SetStatus(code, args.empty() ? Value() : args[0]);
                                    return Value();
                                  }));
      if (code == current) choices.SetDefaultItem(item.get());
    }
  }
  // building_menu_ points at the menu only while the OnBrwMenu handlers run.
  building_menu_ = menu.get();
  admin::GuardedDebug("OnBrwMenu: ", [&] {
    const Value args[] = {Value::FromObject(menu)};
    RaiseEvent("OnBrwMenu", args);
  });
  building_menu_ = nullptr;
  return menu;
}

bool VCatMaintenance::Recall() {
  if (CurrentRecord() == 0) return false;
  kit::XDbfDataSet& engine = oDataSet->engine();
  // The key position is taken before the recall and handed to StepBackFromTheEnd afterwards.
  const uint64_t position = engine.KeyNo();
  if (!oDataSet->Recall()) return false;
  admin::StepBackFromTheEnd(engine, position);
  RepaintGrid(true);
  return true;
}

bool VCatMaintenance::Purge() {
  if (!oDataSet) return false;
  // The question defaults to No; a "no" answers false and leaves the data untouched.
  if (!VMSGYESNO(QStringLiteral("¿ Desea Eliminar la Información de Forma Permanente ?"), QString(), kMsgDefaultNo)) return false;
  const bool purged = admin::PurgeDeleted(*oDataSet);
  if (purged) {
    VMSGINFO(QStringLiteral("Se ha Eliminado la Información."));
  } else {
    VMSGINFO(QStringLiteral("No se pudo Depurar la Información.\r\n"
                            "Asegurese de Ser el Único Usuario en Línea. y el Único Catálogo que esté usando."));
  }
  if (oDataSet->lOpen()) {
    // current_index() is 0-based, so tab is 1-based, and 0 when there is no tab control. Passing
    // the same tab as both old and new reloads the grid for the current order.
    const int tab = oTabIndexs ? oTabIndexs->current_index() + 1 : 0;
    if (tab > 0) {
      TabIndexsChange(oTabIndexs.get(), tab, tab);
    } else {
      RepaintGrid(true);
    }
  }
  return purged;
}

void VCatMaintenance::CopyRecord() {
  if (CurrentRecord() == 0) return;
  // Keeps the current record's values in oRecClipboard; with no record, the clipboard is
  // unchanged.
  oRecClipboard = admin::RecordValues(*oDataSet);
}

int VCatMaintenance::SetStatus(const QString& code, const Value& oItem) {
  if (!oDataSet || !oDBBrowse1) return 0;
  // Needs a multi-selection or a current record; otherwise the answer is 0.
  if (oDBBrowse1->aSelected.size() <= 1 && CurrentRecord() == 0) return 0;
  std::weak_ptr<TDBFDataSet> weak = oDataSet;
  // Only the first character is kept, encoded in code page 1252, so "A" is stored for Activo.
  const std::string stored = kit::ToCp1252(code.left(1));
  // The block holds the data set weakly and writes nothing once it is gone. BrowseCellChange
  // receives the block with the item, and its answer is returned.
  const Value set = Value::FromBlock(xbase::MakeNativeBlock([weak, stored](std::span<const Value>) {
    if (auto dataset = weak.lock()) dataset->Set("Status", Value::Text(stored));
    return Value();
  }));
  return BrowseCellChange(oItem, set);
}
