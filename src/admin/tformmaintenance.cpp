/*
 * Maintenance dialog that lists the product's table declarations for selection and reindexing. New
 * runs the table-work gate and builds nothing when refused; FormInitialize closes the maintained
 * databases and Closed reopens them; on first show FormShow either stops because other users are
 * logged in or, in automatic mode, selects everything, runs and closes. btnReindexClick walks the
 * selected entries through DoAction, which this class answers with false, and unselects those
 * reported done. State is kept in the xbase members aItems, lWorking, lParams and lAutoNormalize,
 * whose list order matches the list box rows.
 */
#include "admin/tformmaintenance.h"

#include <algorithm>

#include <QFontMetrics>
#include <QListWidget>
#include <QPlainTextEdit>

#include "admin/form_parts.h"
#include "admin/install_tables.h"
#include "admin/table_work_gate.h"
#include "admin/vnetwork.h"
#include "helpers/vdatabases.h"
#include "helpers/vindex.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_container.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/call_by_name.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tlistbox.h"
#include "screen/controls/tmemo.h"
#include "screen/controls/tprogressbar.h"
#include "screen/data/mkreindex.h"
#include "screen/data/tdataset.h"
#include "screen/dialogs/msg_controls.h"
#include "shell/vftpcommand.h"

namespace {

using xbase::Value;

// Wraps a C++ action as an xbase block handler; the block's arguments are ignored and it answers
// an empty value.
kit::Handler Native(std::function<void()> action) {
  return kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([action](std::span<const Value>) {
    action();
    return Value();
  })));
}

// A missing or non-logical member reads as false.
bool Flag(const xbase::Object& object, std::string_view member) {
  const Value value = object.Get(member);
  return value.is_logical() && value.logical();
}

// Errors while opening or closing the databases are only written to debug output, so the form
// carries on.
void GuardMaintainedDatabases(bool open) {
  xbase::GuardedStep([&] { open ? VOPENDATABASES() : VCLOSEDATABASES(); },
                     [](const xbase::ErrorRef& error) { os::DebugOutput("TFormMaintenance: " + error->description); });
}

std::shared_ptr<TGlassBtn> MakeButton(kit::XControl& parent, const QString& caption, const QRect& bounds,
                                      const QString& colour) {
  auto button = kit::CreateControl<TGlassBtn>(parent);
  button->SetText(caption);
  button->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  // The colour serves the border and the lower stops of the gradient; disabled buttons get grey
  // text.
  button->widget()->setStyleSheet(
      QStringLiteral("QPushButton { color: white; font-weight: bold; border: 1px solid %1; background:"
                     " qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(192, 192, 192), stop:0.45 %1, stop:1 %1); }"
                     " QPushButton:disabled { color: rgb(210, 210, 210); }")
          .arg(colour));
  return button;
}

}  // namespace

TFormMaintenance::TFormMaintenance(std::shared_ptr<const xbase::ClassInfo> info)
    : TForm(Kind::kDialog, std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TFormMaintenance::Class() {
  // Built once, on the first call.
  static const auto info =
      xbase::ClassBuilder<TFormMaintenance>("TFORMMAINTENANCE", TForm::Class())
          .Data("aItems", xbase::MemberType::kAny)
          .Data("lWorking", xbase::MemberType::kLogical, Value::Logical(false))
          .Data("lParams", xbase::MemberType::kLogical, Value::Logical(false))
          .Data("lAutoNormalize", xbase::MemberType::kLogical, Value::Logical(false))
          .Method("FtpDownload",
                  [](xbase::Object&, std::span<const Value> args) {
                    // Missing arguments read as empty values, non-text ones as empty strings, and
                    // the sixth is true only when it is a logical true.
                    auto arg = [args](size_t i) { return i < args.size() ? args[i] : Value(); };
                    auto text = [&arg](size_t i) { return arg(i).is_text() ? arg(i).text() : std::string(); };
                    return Value::Logical(VFTPDOWNLOAD(text(0), arg(1), arg(2), text(3), text(4),
                                                       arg(5).is_logical() && arg(5).logical()));
                  })
          .Method("SetIndexFromDBF",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // Calls without a text first argument do nothing.
                    if (!args.empty() && args[0].is_text()) {
                      static_cast<TFormMaintenance&>(self).SetIndexFromDBF(args[0].text());
                    }
                    return Value();
                  })
          .Build();
  return info;
}

bool TFormMaintenance::working() const { return Flag(*this, "lWorking"); }
bool TFormMaintenance::auto_normalize() const { return Flag(*this, "lAutoNormalize"); }
void TFormMaintenance::set_auto_normalize(bool automatic) { Set("lAutoNormalize", Value::Logical(automatic)); }
bool TFormMaintenance::with_params() const { return Flag(*this, "lParams"); }
void TFormMaintenance::set_with_params(bool with_params) { Set("lParams", Value::Logical(with_params)); }

void TFormMaintenance::New(const std::shared_ptr<kit::XControl>& parent) {
  // When refused, TForm::New is skipped so no window is built, and refused_ later blocks
  // btnReindexClick.
  if (!admin::TableWorkMayOpen(TableRight(), TableTitle())) {
    refused_ = true;
    return;
  }
  TForm::New(parent);
}

void TFormMaintenance::CreateForm() {
  SetCaption(QStringLiteral("Mantenimiento de Archivos..."));
  widget()->setFixedSize(582, 423);

  oBanner1 = admin::MakeBanner(*this, QStringLiteral("Datos"), QRect(0, 0, 582, 45),
                               kit::MakeFont({QStringLiteral("Times New Roman"), 22}));
  oLabel1 = kit::CreateControl<kit::XLabel>(*this);
  oLabel1->SetBounds(10, 52, 200, 20);
  oLabel1->SetText(QStringLiteral("Archivos:"));
  oLabel1->widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 12, true}));
  oLabel1->widget()->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 128, 0); }"));

  oPanel1 = kit::CreateControl<kit::XPanel>(*this);
  oPanel1->SetBounds(10, 75, 300, 338);
  oLBFicheros = kit::CreateControl<TListBox>(*oPanel1);
  oLBFicheros->SetBounds(0, 0, 300, 338);
  oLBFicheros->SetMultiSelect(true);
  // Fills the list, which must exist by now.
  LBFicherosCreate();

  obtnCerrar = MakeButton(*this, QStringLiteral("&Cerrar"), QRect(325, 55, 120, 40), QStringLiteral("rgb(200, 0, 0)"));
  // Cerrar closes the dialog with a cancel result.
  obtnCerrar->set_modal_result(kit::kResultCancel);
  obtnReindex = MakeButton(*this, QStringLiteral("Click"), QRect(452, 55, 120, 40), QStringLiteral("rgb(0, 128, 0)"));
  obtnReindex->SetEvent("OnClick", Native([this] { btnReindexClick(); }));

  oGroupBox1 = kit::CreateControl<kit::XGroupBox>(*this);
  oGroupBox1->SetBounds(325, 105, 247, 62);
  oGroupBox1->SetText(QStringLiteral("Seleccionar"));
  obtnTodos = MakeButton(*oGroupBox1, QStringLiteral("&Todos"), QRect(10, 22, 110, 30), QStringLiteral("rgb(0, 0, 128)"));
  obtnTodos->SetEvent("OnClick", Native([this] { btnTodosClick(); }));
  obtnNinguno =
      MakeButton(*oGroupBox1, QStringLiteral("&Ninguno"), QRect(127, 22, 110, 30), QStringLiteral("rgb(0, 0, 128)"));
  obtnNinguno->SetEvent("OnClick", Native([this] { btnNingunoClick(); }));

  opbIndex = kit::CreateControl<TProgressBar>(*this);
  opbIndex->SetBounds(325, 177, 247, 22);
  opbIndex->SetRange(100);
  opbIndex->SetValue(0);

  olblFicActual = std::make_shared<TMemo>();
  olblFicActual->Create(*this);
  olblFicActual->SetBounds(325, 209, 247, 204);
  olblFicActual->SetFocusStyle(std::nullopt);
  QWidget* memo = olblFicActual->widget();
  memo->setStyleSheet(QStringLiteral("QPlainTextEdit, QPlainTextEdit:focus, QPlainTextEdit:disabled"
                                     " { color: rgb(0, 255, 0); background: rgb(58, 110, 165); }"));
  if (auto* text = qobject_cast<QPlainTextEdit*>(memo)) {
    text->setReadOnly(true);
    text->setPlainText(QStringLiteral(">"));
  }

  // The dialog refuses to close while lWorking is set.
  SetEvent("OnCloseQuery", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                               [this](std::span<const Value>) { return Value::Logical(!working()); }))));
  // Runs after the list is filled because it measures the items.
  FormInitialize();
  // A weak pointer, so the deferred first-show call keeps nothing alive and does nothing once the
  // form is gone.
  admin::OnFirstShow(widget(), [self = std::weak_ptr<xbase::Object>(weak_from_this())] {
    if (auto window = std::static_pointer_cast<TFormMaintenance>(self.lock())) window->FormShow();
  });
}

void TFormMaintenance::LBFicherosCreate() {
  // aItems and the list rows share one order, so row i is declaration i; entries that are not
  // objects get an empty row.
  const Value declarations = admin::ProductDeclarations(with_params());
  Set("aItems", declarations);
  QStringList descriptions;
  for (const Value& entry : declarations.array()) {
    descriptions.append(entry.is_object() ? kit::FromCp1252(admin::DeclarationText(entry.object(), "cDescrip"))
                                          : QString());
  }
  oLBFicheros->SetItems(descriptions);
}

void TFormMaintenance::FormInitialize() {
  auto* list = qobject_cast<QListWidget*>(oLBFicheros->widget());
  if (list != nullptr && oLBFicheros->items().size() > 0) {
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (const QString& item : oLBFicheros->items()) widest = std::max(widest, metrics.horizontalAdvance(item));
    // The horizontal scroll bar appears only when the widest item plus 5 pixels exceeds the
    // viewport.
    list->setHorizontalScrollBarPolicy(widest + 5 > list->viewport()->width() ? Qt::ScrollBarAsNeeded
                                                                              : Qt::ScrollBarAlwaysOff);
  }
  GuardMaintainedDatabases(false);
  // Remembered so that Closed reopens the databases only once.
  closed_tables_ = true;
}

void TFormMaintenance::FormShow() {
  if (admin::OtherUsersLoggedIn()) {
    obtnReindex->SetEnabled(false);
    // With other users logged in, automatic mode selects everything but closes without touching
    // any table.
    if (auto_normalize()) {
      os::DebugOutput("TFormMaintenance: otros usuarios conectados; no se modifica ninguna tabla");
      btnTodosClick();
      Close(true);
    } else {
      admin::ShowOtherUsersLoggedIn();
    }
    return;
  }
  if (!auto_normalize()) return;
  btnTodosClick();
  btnReindexClick();
  Close(true);
}

void TFormMaintenance::Closed() {
  // Reopens only what FormInitialize closed.
  if (closed_tables_) {
    closed_tables_ = false;
    GuardMaintainedDatabases(true);
  }
  TForm::Closed();
}

// Answers false, so no entry is reported done and the selection stays.
bool TFormMaintenance::DoAction(vIndex&) { return false; }

void TFormMaintenance::btnTodosClick() {
  if (oLBFicheros) oLBFicheros->SetAllSelected(true);
}
void TFormMaintenance::btnNingunoClick() {
  if (oLBFicheros) oLBFicheros->SetAllSelected(false);
}

void TFormMaintenance::SetWorking(bool working) {
  Set("lWorking", Value::Logical(working));
  // Disables every control, the close button included.
  for (const auto& control : controls()) control->SetEnabled(!working);
}

void TFormMaintenance::btnReindexClick() {
  // Blocks reentry while an entry is being worked and after a refused open.
  if (working() || refused_) return;
  // Checked again at click time, since users may have logged in after the form was shown.
  if (admin::OtherUsersLoggedIn()) {
    obtnReindex->SetEnabled(false);
    return;
  }
  SetWorking(true);
  for (int i = 0; i < ItemCount(); ++i) {
    if (!IsSelected(i)) continue;
    vIndex* declaration = Item(i);
    bool done = false;
    if (declaration != nullptr) {
      // An error is logged and the entry counts as not done; the loop goes on with the next one.
      xbase::GuardedStep([&] { done = DoAction(*declaration); },
                         [&](const xbase::ErrorRef& error) { Log(error->description + "\r\n"); });
    }
    if (done) oLBFicheros->SetSelected(i, false);
    // Lets the interface handle its events between entries, while lWorking keeps the dialog from
    // closing.
    admin::ProcessPendingEvents();
  }
  SetWorking(false);
}

void TFormMaintenance::SetIndexFromDBF(std::string_view cDBF) {
  // Clears the selection first; only the first declaration whose cDBF matches, in any case, is
  // selected.
  btnNingunoClick();
  for (int i = 0; i < ItemCount(); ++i) {
    vIndex* declaration = Item(i);
    if (declaration != nullptr && xbase::UpperName(admin::DeclarationText(*declaration, "cDBF")) == xbase::UpperName(cDBF)) {
      oLBFicheros->SetSelected(i, true);
      return;
    }
  }
}

void TFormMaintenance::Reindex(const vIndex& oDbFile, std::shared_ptr<TDataSource> source, bool with_progress) {
  // A progress bar is attached only when asked, and lives until MKREINDEX returns.
  std::unique_ptr<DataSetProgress> progress = with_progress ? ProgressOf(*opbIndex) : nullptr;
  MKREINDEX(oDbFile, std::move(source), {}, progress.get());
}

void TFormMaintenance::Log(std::string_view text) { admin::AppendLog(olblFicActual->widget(), text); }

QString TFormMaintenance::LogText() const { return admin::LogText(olblFicActual->widget()); }

vIndex* TFormMaintenance::Item(int index) const {
  // aItems is read again on each call; entries that are not vIndex objects answer nullptr.
  const Value items = Get("aItems");
  if (!items.is_array() || index < 0 || index >= static_cast<int>(items.array().size())) return nullptr;
  const Value& entry = items.array()[index];
  return entry.is_object() ? dynamic_cast<vIndex*>(&entry.object()) : nullptr;
}

int TFormMaintenance::ItemCount() const {
  const Value items = Get("aItems");
  return items.is_array() ? static_cast<int>(items.array().size()) : 0;
}

bool TFormMaintenance::IsSelected(int index) const { return oLBFicheros && oLBFicheros->IsSelected(index); }
