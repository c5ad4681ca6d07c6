/*
 * Bridges the script-level copy and move calls to RunFileOperation. MSGFILEOPR checks the action
 * number and packs its arguments into a FileOperationRequest. It then runs the request with a
 * DialogUi, which answers the engine's questions with message boxes and reports progress in a
 * modal QProgressDialog. MSGCOPY and MSGMOVE only fix the action. RegisterMsgFileFunctions turns
 * script values into name lists and supplies the header's defaults as fallbacks. A new DialogUi is
 * built for each call, so a cancelled progress window never carries over to the next operation.
 */
#include "screen/dialogs/msgfileopr.h"

#include <limits>

#include <QApplication>
#include <QProgressDialog>

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/registry.h"
#include "screen/dialogs/msgfile_engine.h"
#include "screen/dialogs/vmessage.h"

namespace {

// The progress window and the questions of a copy or move.
class DialogUi : public FileOperationUi {
 public:
  // The dialog is parented to the active window. An empty title falls back to a caption chosen by
  // the action.
  DialogUi(FileAction action, const QString& title)
      : title_(title), progress_(QApplication::activeWindow()) {
    progress_.setObjectName(QStringLiteral("progress"));
    progress_.setWindowTitle(!title.isEmpty()                 ? title
                             : action == FileAction::kCopy ? QStringLiteral("Copiando...")
                                                           : QStringLiteral("Moviendo..."));
    progress_.setCancelButtonText(QStringLiteral("&Cancelar"));
    progress_.setWindowModality(Qt::ApplicationModal);
    // Shown by the first Progress only: a box about the request (a missing source) comes first.
    progress_.setMinimumDuration(std::numeric_limits<int>::max());
    // With either of these on, the final Progress call (done == total) would reset the dialog and
    // could hide it. Keeping both off leaves it as it is until the DialogUi is destroyed, and
    // keeps wasCanceled readable.
    progress_.setAutoClose(false);
    progress_.setAutoReset(false);
  }

  // Maps the 1-based position that MSGOPTIONS answers onto Reply; option 3 ("&No") is preselected.
  // A box closed without a choice answers 0, which falls to kCancel.
  Reply ConfirmReplace(const QString& target) override {
    QStringList options{QStringLiteral("&Si"), QStringLiteral("Si a &todo"), QStringLiteral("&No"),
                        QStringLiteral("&Cancelar")};
    switch (MSGOPTIONS(options, QStringLiteral("El archivo ya existe:\n%1\n¿Desea reemplazarlo?").arg(target),
                       QStringLiteral("Confirmar reemplazo de archivo"), QString(), 3)) {
      case 1:
        return Reply::kYes;
      case 2:
        return Reply::kYesToAll;
      case 3:
        return Reply::kNo;
      default:
        return Reply::kCancel;
    }
  }

  // VMSGYESNO is true only for "&Si", so "&No" or a close without a choice answers false and
  // aborts.
  bool ConfirmCreateFolder(const QString& folder) override {
    return VMSGYESNO(QStringLiteral("La carpeta no existe:\n%1\n¿Desea crearla?").arg(folder),
                     QStringLiteral("Confirmar creación de carpeta"));
  }

  // Without a title, the error box is captioned "Error".
  void ShowError(const QString& text) override { VMSGSTOP(text, title_.isEmpty() ? QStringLiteral("Error") : title_); }

  // Because autoReset is off, wasCanceled stays true after a cancel, so a cancelled dialog is not
  // shown again. The maximum is set before the value so that `done` lies inside the new range.
  // processEvents lets a click on "&Cancelar" register before the answer is read.
  bool Progress(int done, int total, const QString& name) override {
    if (!progress_.isVisible() && !progress_.wasCanceled()) progress_.show();
    progress_.setMaximum(total);
    progress_.setValue(done);
    progress_.setLabelText(name);
    QApplication::processEvents();
    return !progress_.wasCanceled();
  }

 private:
  QString title_;
  QProgressDialog progress_;
};

// A text gives one name and an array gives its text items, each converted from Cp1252. Other
// values and non-text items are dropped, so a number argument yields an empty list.
QStringList NamesArg(const xbase::Value& value) {
  QStringList names;
  if (value.is_text()) names.append(kit::FromCp1252(value.text()));
  if (value.is_array()) {
    for (const xbase::Value& item : value.array()) {
      if (item.is_text()) names.append(kit::FromCp1252(item.text()));
    }
  }
  return names;
}

}  // namespace

// Only the two values declared by FileAction get past this check to the cast; for example, 3
// answers false without showing anything.
bool MSGFILEOPR(int action, const QStringList& from, const QStringList& to, const QString& title, bool files_only,
                bool ok_to_all, bool alarm) {
  if (action != static_cast<int>(FileAction::kMove) && action != static_cast<int>(FileAction::kCopy)) return false;
  FileOperationRequest request;
  request.action = static_cast<FileAction>(action);
  request.from = from;
  request.to = to;
  request.files_only = files_only;
  request.ok_to_all = ok_to_all;
  request.alarm = alarm;
  DialogUi ui(request.action, title);
  return RunFileOperation(request, ui);
}

bool MSGCOPY(const QStringList& from, const QStringList& to, const QString& title, bool files_only, bool ok_to_all,
             bool alarm) {
  return MSGFILEOPR(static_cast<int>(FileAction::kCopy), from, to, title, files_only, ok_to_all, alarm);
}

bool MSGMOVE(const QStringList& from, const QStringList& to, const QString& title, bool files_only, bool ok_to_all,
             bool alarm) {
  return MSGFILEOPR(static_cast<int>(FileAction::kMove), from, to, title, files_only, ok_to_all, alarm);
}

void RegisterMsgFileFunctions() {
  using xbase::Call;
  // A non-text title becomes an empty QString, so DialogUi uses its action-based caption.
  const auto title = [](const Call& call, size_t index) {
    return call.arg(index).is_text() ? kit::FromCp1252(call.arg(index).text()) : QString();
  };
  // The action is compared as a double before the cast, so 1.5 answers false instead of truncating
  // to 1 (a move). A missing action defaults to 0 and also answers false. The logical defaults
  // true, true, false match those of the C++ functions.
  xbase::RegisterFunction("MSGFILEOPR", 7, xbase::Safety::kFullOnly, [title](Call& call) {
    const double action = call.NumberOr(0, 0);
    call.result() = xbase::Value::Logical(
        (action == 1 || action == 2) &&
        MSGFILEOPR(static_cast<int>(action), NamesArg(call.arg(1)), NamesArg(call.arg(2)), title(call, 3),
                   call.LogicalOr(4, true), call.LogicalOr(5, true), call.LogicalOr(6, false)));
  });
  xbase::RegisterFunction("MSGCOPY", 6, xbase::Safety::kFullOnly, [title](Call& call) {
    call.result() = xbase::Value::Logical(MSGCOPY(NamesArg(call.arg(0)), NamesArg(call.arg(1)), title(call, 2),
                                                  call.LogicalOr(3, true), call.LogicalOr(4, true),
                                                  call.LogicalOr(5, false)));
  });
  xbase::RegisterFunction("MSGMOVE", 6, xbase::Safety::kFullOnly, [title](Call& call) {
    call.result() = xbase::Value::Logical(MSGMOVE(NamesArg(call.arg(0)), NamesArg(call.arg(1)), title(call, 2),
                                                  call.LogicalOr(3, true), call.LogicalOr(4, true),
                                                  call.LogicalOr(5, false)));
  });
}
