/*
 * The document-list window on top of VMaintenance. Class() registers its switches and methods with
 * xbase under the names that Initialize later passes to AddOption and SetEvent, so a name used in
 * one place must also be registered in the other. Initialize builds the action items, connects the
 * grid's double click and seek, and sets up the status-bar panels. BrowseKeyDown sends keys to the
 * same actions. DocCancel walks the current record, or the selected ones, and raises OnCancel for
 * each eligible record. The detail grid's pop-up copies its CODIGO column to AppData. A right
 * click on the format panel prepares a format file and passes its path to format_editor_.
 */
#include "admin/vdocsmaintenance.h"

#include <QTableView>
#include <QWidget>

#include "admin/format_file.h"
#include "admin/list_window_parts.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/key_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "platform/xbase/error.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tdbbrowse.h"

using xbase::Value;

// format_editor_ starts as the operating system's default opener. SetFormatEditor can replace it,
// for example with an empty function, and StatusBarFormatEdit then answers false.
VDocsMaintenance::VDocsMaintenance(std::shared_ptr<const xbase::ClassInfo> info)
    : VMaintenance(std::move(info)), format_editor_(&os::OpenWithDefaultProgram) {}

VDocsMaintenance::~VDocsMaintenance() = default;

std::shared_ptr<const xbase::ClassInfo> VDocsMaintenance::Class() {
  using Self = VDocsMaintenance;
  using admin::LogicalMember;
  using xbase::MemberType;
  // Adapts a typed call on Self into an xbase::MethodFunction by static_cast of the generic
  // object. This relies on every object built from this class info being a VDocsMaintenance or a
  // subclass of it.
  auto method = [](std::function<Value(Self&, std::span<const Value>)> call) {
    return xbase::MethodFunction(
        [call](xbase::Object& self, std::span<const Value> args) { return call(static_cast<Self&>(self), args); });
  };
  // Wraps a no-argument member function, ignores the script's arguments and answers nil. The call
  // goes through a pointer to a virtual member, so a subclass's override of DocNew, DocQuery and
  // so on is the one that runs.
  auto action = [method](void (Self::*run)()) {
    return method([run](Self& self, std::span<const Value>) {
      (self.*run)();
      return Value();
    });
  };
  // Gives the get/set pair that lets xbase read and write a bool member as a logical value.
  auto logical = [](bool Self::*member) { return LogicalMember<Self>(member); };
  // Built once, on the first call, on top of VMaintenance's class info. Properties with a nullptr
  // setter are read-only from scripts.
  static const auto info =
      xbase::ClassBuilder<Self>("VDOCSMAINTENANCE", VMaintenance::Class())
          .Property("oSplitter1", MemberType::kAny,
                    [](const Self& self) { return admin::ObjectOrNil(self.oSplitter1); }, nullptr)
          .Property("oDBBrowse2", MemberType::kAny,
                    [](const Self& self) { return admin::ObjectOrNil(self.oDBBrowse2); }, nullptr)
          .Property("oPanel1", MemberType::kAny, [](const Self& self) { return admin::ObjectOrNil(self.oPanel1); },
                    nullptr)
          .Property("lSendMail", MemberType::kLogical, logical(&Self::lSendMail).get, logical(&Self::lSendMail).set)
          .Property("lSendExcel", MemberType::kLogical, logical(&Self::lSendExcel).get,
                    logical(&Self::lSendExcel).set)
          .Property("lDocCancel", MemberType::kLogical, logical(&Self::lDocCancel).get,
                    logical(&Self::lDocCancel).set)
          .Property("lDocEdit", MemberType::kLogical, logical(&Self::lDocEdit).get, logical(&Self::lDocEdit).set)
          .Property("lDocNew", MemberType::kLogical, logical(&Self::lDocNew).get, logical(&Self::lDocNew).set)
          .Property("lColorBrowse", MemberType::kLogical, logical(&Self::lColorBrowse).get,
                    logical(&Self::lColorBrowse).set)
          .Method("DocNew", action(&Self::DocNew))
          .Method("DocCancel", method([](Self& self, std::span<const Value>) {
                    // Scripts get back the number of documents for which OnCancel was raised.
                    return Value::Integer(self.DocCancel());
                  }))
          .Method("DocQuery", action(&Self::DocQuery))
          .Method("DocEdit", action(&Self::DocEdit))
          .Method("DocReprint", action(&Self::DocReprint))
          .Method("Doc2eMail", action(&Self::Doc2eMail))
          .Method("Doc2Excel", action(&Self::Doc2Excel))
          .Method("CopyCodes", action(&Self::CopyCodes))
          .Method("StatusBarPrintChange", action(&Self::StatusBarPrintChange))
          .Method("StatusBarFormatChange", action(&Self::StatusBarFormatChange))
          .Method("StatusBarFormatEdit", method([](Self& self, std::span<const Value>) {
                    // Answers .T. only when the format editor was actually started.
                    return Value::Logical(self.StatusBarFormatEdit());
                  }))
          .Method("Browse2ContextMenu", method([](Self& self, std::span<const Value> args) {
                    // Reads the argument at index as an int, or 0 when it is missing or not a
                    // number. For example, args {grid, 15, 40} gives the position (15, 40).
                    // Argument 0, the sender, is ignored and nullptr is passed instead.
                    auto number = [&](size_t index) {
                      return index < args.size() && args[index].is_number() ? static_cast<int>(args[index].number())
                                                                            : 0;
                    };
                    self.Browse2ContextMenu(nullptr, number(1), number(2));
                    return Value();
                  }))
          .Method("ActionCheckState", method([](Self& self, std::span<const Value>) {
                    // The OnCheckState handler for every document item except "Nuevo". It
                    // delegates to admin::GridActionEnabled.
                    return Value::Logical(self.ActionEnabled());
                  }))
          .Build();
  return info;
}

// --- Construction ---

void VDocsMaintenance::Initialize(const std::shared_ptr<kit::XControl>&) {
  // The dataset's tag names. SetTag uses them, and they decide below whether the grid's seek is
  // connected.
  aTags = admin::TagNames(oDataSet.get());
  if (oOptionList1) {
    // The image names are listed in order. The numeric image argument of each AddOption below
    // picks from this list.
    admin::ShapeOptionList(*oOptionList1, 23, 24, {24, 24},
                           {"bEmitir", "bConsultar", "bCancelar", "bFiltro", "bOrdenar", "bCerrar", "bVistaPrint24",
                            "bVistaExcel24", "bDoc2Excel", "bDoc2eMail", "bReEmitir", "bDocEditar"});
    // Outside the actual period, "Nuevo", "Cancelar" and "Editar" are not created.
    const bool actual = admin::ActualPeriod();
    if (actual) {
      // No check method is given, so ActionCheckState never controls whether "Nuevo" is enabled.
      oMnntoNewItem = AddOption(QStringLiteral("Nuevo"), 1, "DocNew");
      // Without lDocCancel, oMnntoCancelItem stays null. ItemEnabled then answers false, so the
      // Delete key cancels nothing.
      if (lDocCancel) oMnntoCancelItem = AddOption(QStringLiteral("Cancelar"), 3, "DocCancel", "ActionCheckState");
    }
    oMnntoQueryItem = AddOption(QStringLiteral("Consultar"), 2, "DocQuery", "ActionCheckState");
    if (actual && lDocEdit) oMnntoEditItem = AddOption(QStringLiteral("Editar"), 12, "DocEdit", "ActionCheckState");
    oMnntoRePrintItem = AddOption(QStringLiteral("Re-Emitir"), 11, "DocReprint", "ActionCheckState");
    // The Excel and e-mail items are not kept in members. Their state comes only through
    // ActionCheckState.
    if (lSendExcel) (void)AddOption(QStringLiteral("Documento a Excel"), 9, "Doc2Excel", "ActionCheckState");
    if (lSendMail) (void)AddOption(QStringLiteral("Enviar eCorreo"), 10, "Doc2eMail", "ActionCheckState");
  }
  // oOptionList2 joins aOptionList here. VMaintenance::Initialized appends oOptionList1 after this
  // method returns, so the order in aOptionList is oOptionList2, then oOptionList1.
  AddOptionsList(oOptionList2);
  // shared_from_this requires the window to be owned by a shared_ptr when Initialize runs.
  auto self = shared_from_this();
  if (oDBBrowse1) {
    oDBBrowse1->SetEvent("OnDblClick", self, "DocQuery");
    // BrwSeek is connected only when the dataset has at least one tag.
    if (!aTags.empty()) oDBBrowse1->SetEvent("OnSeek", self, "BrwSeek");
  }
  if (oStatusBar1) {
    // The three numbered panels are added in order. kPrinterPanel and kFormatPanel, used for the
    // click handlers below, refer to them by index.
    TStatusBar& bar = *oStatusBar1;
    (void)admin::AddPanel(bar, 375, QStringLiteral("Impresora:"), 1);
    (void)admin::AddPanel(bar, 235, QStringLiteral("Formato:"), 2);
    (void)admin::AddPanel(bar, 85);
    // The count is 0 when the dataset is missing or closed. For example, 120 records give
    // "Registros: 120".
    const uint32_t count = oDataSet && oDataSet->lOpen() ? oDataSet->engine().RecCount() : 0;
    const int records = admin::AddPanel(bar, 225, QStringLiteral("Registros: %1").arg(count), 3);
    // records is the panel index returned by AddPanel, so only the record panel is right-aligned.
    bar.SetPanelAlignment(records, Qt::AlignRight | Qt::AlignVCenter);
    // A left click on the printer panel or the format panel raises the matching script event. A
    // right click on the format panel opens the format file for editing.
    bar.SetPanelClick(kPrinterPanel, kit::Handler::Method(self, "StatusBarPrintChange"));
    bar.SetPanelClick(kFormatPanel, kit::Handler::Method(self, "StatusBarFormatChange"));
    bar.SetPanelRightClick(kFormatPanel, kit::Handler::Method(self, "StatusBarFormatEdit"));
  }
}

// VMaintenance::New calls this with oDBBrowse1, which may be null. The base class styling runs
// first, and the document colours then override it.
void VDocsMaintenance::BrowseCreate(TDBBrowse* oSender) {
  VMaintenance::BrowseCreate(oSender);
  if (oSender != nullptr) {
    oSender->nMarqueeStyle = 6;
    oSender->nClrAltBack = QColor(245, 245, 220);
    oSender->nClrSelBack = QColor(189, 183, 107);
  }
  // Everything below concerns the detail grid only.
  if (!oDBBrowse2) return;
  // Moves the splitter to 80% of the folder's height; a 500-pixel folder puts it at y = 400. An
  // error inside the step goes to the debug output instead of stopping BrowseCreate.
  admin::GuardedDebug("BrowseCreate: ", [&] {
    if (oSplitter1 && oSplitter1->widget() != nullptr && oFolder1 && oFolder1->widget() != nullptr) {
      QWidget* splitter = oSplitter1->widget();
      splitter->move(splitter->x(), oFolder1->widget()->height() * 8 / 10);
    }
  });
  oDBBrowse2->SetEvent("OnContextMenu", shared_from_this(), "Browse2ContextMenu");
}

// --- Grid ---

bool VDocsMaintenance::BrwSeek(TDBBrowse* oSender, const QString& cSeek) {
  // Answers false without seeking when there is no open dataset.
  if (!oDataSet || !oDataSet->lOpen()) return false;
  Value wanted;
  // The handler receives the grid as its argument, or nil when no sender was given.
  if (IsEventAssigned("OnSeek")) {
    const Value args[] = {oSender != nullptr ? Value::FromObject(oSender->shared_from_this()) : Value()};
    admin::GuardedDebug("OnSeek: ", [&] { wanted = RaiseEvent("OnSeek", args); });
  }
  // Nil, empty text and text of spaces only all count as no answer. For example, "   " falls back
  // to cSeek. A non-text answer such as a number is sought as it is.
  const bool empty = wanted.is_nil() || (wanted.is_text() && wanted.text().find_first_not_of(' ') == std::string::npos);
  if (empty) wanted = kit::TextValue(cSeek);
  // The focus returns to the list grid whether or not the seek found a record.
  const bool found = oDataSet->Seek(wanted);
  if (oDBBrowse1 && oDBBrowse1->widget() != nullptr) oDBBrowse1->widget()->setFocus();
  return found;
}

Value VDocsMaintenance::BrowseKeyDown(TDBBrowse*, int nKey, int nFlags) {
  if (IsEventAssigned("OnBrowseKeyDown")) {
    const Value args[] = {Value::Integer(nKey), Value::Integer(nFlags)};
    const Value answer = RaiseEvent("OnBrowseKeyDown", args);
    // Only a numeric answer of 0 consumes the key. Nil, .F. or any other number lets the default
    // handling below run.
    if (answer.is_number() && answer.number() == 0) return Value::Integer(0);
  }
  switch (nKey) {
    case kit::VK_INSERT:
      DocNew();
      return Value::Integer(0);
    case kit::VK_DELETE:
      // The Delete key respects the enabled state of the "Cancelar" item, which is null-safe
      // through ItemEnabled. Even when nothing is cancelled, 0 is answered, so the key counts as
      // handled.
      if (ItemEnabled(oMnntoCancelItem)) (void)DocCancel();
      return Value::Integer(0);
    case kit::VK_RETURN:
      DocQuery();
      return Value::Integer(0);
    // Nil leaves the key to the grid's own handling.
    default:
      return Value();
  }
}

bool VDocsMaintenance::ActionEnabled() const { return admin::GridActionEnabled(*this); }

bool VDocsMaintenance::ItemEnabled(const std::shared_ptr<TOptionItem>& item) const {
  return item != nullptr && item->enabled();
}

// A value of 0 means there is no current record, for example on an empty list.
uint32_t VDocsMaintenance::CurrentRecord() const { return admin::CurrentRecord(oDataSet.get()); }

// --- Cancelling ---

int VDocsMaintenance::DocCancel() {
  // With no current record, nothing is asked and 0 is answered.
  const uint32_t current = CurrentRecord();
  if (current == 0) return 0;
  QString document;
  // The row text is used only in the single-document prompt. If GetDataRow fails, the error is
  // logged and the prompt shows an empty name.
  admin::GuardedDebug("GetDataRow: ", [&] { document = GetDataRow(); });
  // By default only the current record is processed.
  std::vector<uint32_t> records{current};
  // Confirmation is asked only when the current record's status is "A". For any other status,
  // cancellation proceeds at once and only with the current record, even if several rows are
  // selected.
  if (admin::TrimmedField(*oDataSet, "STATUS") == QStringLiteral("A")) {
    // With more than one row selected, a single question covers them all, and the selection
    // replaces the record list.
    if (oDBBrowse1 && oDBBrowse1->aSelected.size() > 1) {
      if (!VMSGYESNO(QStringLiteral("¿ Desea Cancelar los Documentos Seleccionados ?"), QString(), kMsgDefaultNo)) return 0;
      records = oDBBrowse1->aSelected;
    } else if (!VMSGYESNO(QStringLiteral("¿ Desea Cancelar el Documento: \r\n") + document + QStringLiteral(" ?"),
                            QString(), kMsgDefaultNo)) {
      return 0;
    }
  }
  kit::XDbfDataSet& engine = oDataSet->engine();
  int cancelled = 0;
  for (uint32_t record : records) {
    // The cursor moves only when it is not already on the record. A record that still leaves the
    // cursor at Eof after GoTo is skipped.
    if (engine.Eof() || engine.RecNo() != record) engine.GoTo(record);
    if (engine.Eof()) continue;
    // When OnPreCancel is assigned, any answer that is not true skips this record. When it is not
    // assigned, every record goes on to the status check.
    if (IsEventAssigned("OnPreCancel") && !admin::AnswersTrue(*this, "OnPreCancel")) continue;
    const QString status = admin::TrimmedField(*oDataSet, "STATUS");
    // Only records with status "A" or "S" reach OnCancel. For example, an already cancelled "C"
    // record is passed over.
    if (status != QStringLiteral("A") && status != QStringLiteral("S")) continue;
    // The record's position in the active order is read before the handler runs, and
    // StepBackFromTheEnd uses it to place the cursor afterwards.
    const uint64_t position = engine.KeyNo();
    admin::GuardedDebug("OnCancel: ", [&] { RaiseEvent("OnCancel"); });
    // The count rises even when the OnCancel handler raised an error, because GuardedDebug catches
    // it.
    ++cancelled;
    admin::StepBackFromTheEnd(engine, position);
    if (oDBBrowse1) oDBBrowse1->Refresh(false);
  }
  // OnBrwChange is raised with the single argument .T. even when no document was cancelled.
  RaiseBrwChange(true);
  return cancelled;
}

// --- Detail grid ---

std::shared_ptr<kit::XMenu> VDocsMaintenance::Browse2Menu() {
  // The menu is built fresh for each pop-up.
  auto menu = std::make_shared<kit::XMenu>(*this);
  // A weak reference keeps the menu's handler from holding the window alive; once the window is
  // gone, the item does nothing.
  std::weak_ptr<xbase::Object> weak = shared_from_this();
  menu->AddItem(QStringLiteral("Copiar Códigos"), admin::NativeHandler([weak](std::span<const Value>) {
                  if (auto window = std::static_pointer_cast<VDocsMaintenance>(weak.lock())) window->CopyCodes();
                  return Value();
                }));
  return menu;
}

void VDocsMaintenance::Browse2ContextMenu(TDBBrowse*, int nPosX, int nPosY) {
  // Without a detail grid or its view, no menu is shown.
  if (!oDBBrowse2 || oDBBrowse2->view() == nullptr) return;
  // The click position is relative to the viewport and is mapped to global screen coordinates for
  // Popup.
  auto menu = Browse2Menu();
  (void)menu->Popup(oDBBrowse2->view()->viewport()->mapToGlobal(QPoint(nPosX, nPosY)));
}

void VDocsMaintenance::CopyCodes() {
  // AppData always receives an array. It is empty when there is no detail dataset or the dataset
  // has no CODIGO field.
  Value codes = Value::NewArray();
  TDataSet* lines = oDBBrowse2 ? oDBBrowse2->oDataSet().get() : nullptr;
  kit::XDataSet* engine = lines != nullptr ? lines->data_set() : nullptr;
  if (engine != nullptr && engine->FieldExist("CODIGO")) {
    // SaveToArray is asked for the single field CODIGO, so each row's first element is the code.
    // Row order is kept.
    for (const auto& row : engine->SaveToArray({"CODIGO"})) codes.array().push_back(row.front());
  }
  AppData().Set("aClipBoardCodes", codes);
}

// --- Panels ---

void VDocsMaintenance::StatusBarPrintChange() {
  // Scripts receive a 1-based panel number: the panel index plus 1.
  const Value args[] = {Value::Integer(kPrinterPanel + 1)};
  RaiseEvent("OnChangePrinter", args);
}

void VDocsMaintenance::StatusBarFormatChange() {
  // The compiled format is dropped before the script changes format, so the next print cannot use
  // the old one.
  DropFormatProgram();
  const Value args[] = {Value::Integer(kFormatPanel + 1)};
  RaiseEvent("OnChangeFormat", args);
}

bool VDocsMaintenance::StatusBarFormatEdit() {
  DropFormatProgram();
  // Empty when there is no status bar or it has too few panels. An empty name then fails the check
  // below.
  const QString shown =
      oStatusBar1 && oStatusBar1->panels().size() > kFormatPanel ? oStatusBar1->panels()[kFormatPanel].text : QString();
  // The panel text is trimmed and converted to the Cp1252 bytes used by the file helpers.
  const std::string name = kit::ToCp1252(shown.trimmed());
  // An empty path from FormatFilePath marks an unusable name, and the user sees the stop box.
  if (admin::FormatFilePath(name).empty()) {
    VMSGSTOP(QStringLiteral("Nombre de formato no válido."));
    return false;
  }
  // If the file cannot be prepared, only the debug output records it; the user sees no message.
  const std::string path = admin::PrepareFormatFile(name);
  if (path.empty()) {
    os::DebugOutput("StatusBarFormatEdit: no se pudo crear el formato " + name);
    return false;
  }
  return format_editor_ && format_editor_(path);
}

void VDocsMaintenance::SetFormatEditor(FormatEditor editor) { format_editor_ = std::move(editor); }

// Does nothing when the window has no oPrgFormato member. Otherwise it sets the member to nil
// under a guard that logs any error.
void VDocsMaintenance::DropFormatProgram() {
  if (!HasMember("oPrgFormato")) return;
  admin::GuardedDebug("oPrgFormato: ", [&] { Set("oPrgFormato", Value()); });
}
