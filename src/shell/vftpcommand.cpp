/*
 * VFTPCOMMAND runs one FTP operation on a fresh TFTPFile. It fills in the names, server and
 * credentials, then binds handlers to the component's events: a wait window for codes 1 and 2, or
 * a busy cursor for the others, and no handlers at all when silent. Finally it calls the operation
 * chosen by code. The named wrappers call it with a fixed code and a fixed order of arguments, and
 * RegisterFtpFunctions exposes all of them to scripts. The only state shared across calls is
 * error_pause_ms, which SetFtpErrorPause changes for every later transfer.
 */
#include "shell/vftpcommand.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <QEventLoop>
#include <QTimer>

#include "helpers/vfunction_args.h"
#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/qt_text.h"
#include "screen/controls/tprogressbar.h"
#include "screen/dialogs/vwait.h"
#include "shell/xftpfile.h"

using xbase::Value;

namespace {

// Read by each OnError handler when the error fires, so a change through SetFtpErrorPause applies
// to every call made after it.
int error_pause_ms = 1500;

// Text is converted from CP1252, a number is truncated to an integer, and any other value gives an
// empty string.
QString FromText(const Value& value) {
  if (value.is_text()) return kit::FromCp1252(value.text());
  if (value.is_number()) return QString::number(static_cast<qint64>(value.number()));
  return QString();
}

// An event raised with fewer arguments gives an empty Value instead of reading past the span.
Value Arg(std::span<const Value> args, size_t at) { return at < args.size() ? args[at] : Value(); }

// The wait window driven by a transfer's events.
struct WaitDisplay {
  std::shared_ptr<TProgressBar> bar;
  int64_t total = 0;
  int64_t done = 0;
  QString progress;

  // total 3,000,000,000 exceeds INT_MAX, so scale is 1024: the range becomes 2929687 and done
  // 1,500,000,000 shows as 1464843. A zero size still gives a range of 1, and the value is capped
  // at INT_MAX.
  void SetBar() {
    if (bar == nullptr) return;
    // The bar counts in kilobytes past what an int holds.
    const int64_t scale = total > INT_MAX ? 1024 : 1;
    bar->SetRange(static_cast<int>(std::max<int64_t>(total / scale, 1)));
    bar->SetValue(static_cast<int>(std::min<int64_t>(done / scale, INT_MAX)));
  }
};

// Runs a nested event loop for the given time; the window keeps painting, but keys and clicks are
// held back. Zero or a negative time returns at once.
void Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void BindWaitWindow(XFTPFile& ftp, const std::string& server, const QString& progress_text) {
  // One display is shared by the lambdas below and lives as long as the component keeps its
  // handlers.
  auto display = std::make_shared<WaitDisplay>();
  display->progress = progress_text;
  const QString title = QStringLiteral("ftp://") + kit::FromCp1252(server);
  ftp.SetEvent("OnConnect", kit::NativeHandler([display, title](std::span<const Value>) {
                 display->bar = WAITON(title,
                                       QStringLiteral(" \r\nConectando al Servidor Solicitado... \r\n \r\n \r\n \r\n \r\n"), 1);
                 return Value();
               }));
  ftp.SetEvent("OnConnected", kit::NativeHandler([](std::span<const Value>) {
                 WAITSAY(QStringLiteral("Buscando..."));
                 return Value();
               }));
  // Argument 1 is the file's size, taken as 0 when it is not a number; done is reset so that each
  // file's progress starts again at zero.
  ftp.SetEvent("OnStart", kit::NativeHandler([display](std::span<const Value> args) {
                 const Value size = Arg(args, 1);
                 display->total = size.is_number() ? static_cast<int64_t>(size.number()) : 0;
                 display->done = 0;
                 display->SetBar();
                 WAITSAY(QStringLiteral("\r\n") + QString::number(display->total) + QStringLiteral(" bytes") +
                         QStringLiteral("\r\n"));
                 return Value();
               }));
  ftp.SetEvent("OnProgress", kit::NativeHandler([display](std::span<const Value> args) {
                 const Value bytes = Arg(args, 1);
                 // Each event adds its block's byte count; arguments 2 and 3 are the source and
                 // destination shown in the text.
                 display->done += bytes.is_number() ? static_cast<int64_t>(bytes.number()) : 0;
                 display->SetBar();
                 WAITSAY(display->progress + QStringLiteral("\r\n") + QStringLiteral("\r\n") + QStringLiteral(" Origen: ") +
                         FromText(Arg(args, 2)) + QStringLiteral("\r\n") + QStringLiteral("Destino: ") +
                         FromText(Arg(args, 3)) + QStringLiteral("\r\n") + QString::number(display->done) +
                         QStringLiteral(" bytes"));
                 return Value();
               }));
  ftp.SetEvent("OnComplete", kit::NativeHandler([](std::span<const Value>) {
                 WAITSAY(QStringLiteral("¡ Proceso Terminado !"));
                 return Value();
               }));
  ftp.SetEvent("OnError", kit::NativeHandler([](std::span<const Value> args) {
                 WAITSAY(QStringLiteral("Error: ") + FromText(Arg(args, 1)) + QStringLiteral("\r\n") + FromText(Arg(args, 2)));
                 // Blocks this handler, and so the component, for error_pause_ms so that the
                 // message stays readable before the operation goes on.
                 Pause(error_pause_ms);
                 return Value();
               }));
  ftp.SetEvent("OnDisConnect", kit::NativeHandler([display](std::span<const Value>) {
                 // The bar is dropped before WAITOFF closes the window it belongs to, so SetBar no
                 // longer writes to it.
                 display->bar.reset();
                 WAITOFF();
                 return Value();
               }));
}

void BindBusyCursor(XFTPFile& ftp) {
  // A shared holder lets OnConnect create the busy cursor and OnDisConnect destroy it; a second
  // connect replaces the first cursor.
  auto busy = std::make_shared<std::unique_ptr<kit::BusyCursor>>();
  ftp.SetEvent("OnConnect", kit::NativeHandler([busy](std::span<const Value>) {
                 *busy = std::make_unique<kit::BusyCursor>();
                 return Value();
               }));
  ftp.SetEvent("OnDisConnect", kit::NativeHandler([busy](std::span<const Value>) {
                 busy->reset();
                 return Value();
               }));
}

// Text becomes an array holding that one name; arrays, nil and any other value pass through
// unchanged.
Value OneElementList(const Value& names) {
  if (!names.is_text()) return names;
  Value list = Value::NewArray();
  list.array().push_back(names);
  return list;
}

// Text gives its base name; otherwise each name that FtpNameList yields is reduced to its base
// name in a new array.
Value BaseNames(const Value& names) {
  if (names.is_text()) return Value::Text(FtpBaseName(names.text()));
  Value list = Value::NewArray();
  for (const std::string& name : FtpNameList(names)) list.array().push_back(Value::Text(FtpBaseName(name)));
  return list;
}

// Only nil or empty text counts as empty; an empty array does not, so it is not replaced by the
// other side's names.
bool Empty(const Value& names) { return names.is_nil() || (names.is_text() && names.text().empty()); }

}  // namespace

void SetFtpErrorPause(int milliseconds) { error_pause_ms = milliseconds; }

Value VFTPCOMMAND(int code, const Value& owner, const std::string& server, const std::string& user,
                  const std::string& password, Value remote, Value local, bool silent) {
  (void)owner;  // the component lives only for this call
  // For code 4 local is a folder and remote a mask, so neither may stand in for the other.
  if (code != 4) {  // a folder and a mask are not two names of one file
    // A name taken from the other side keeps only its base name.
    if (Empty(local)) local = BaseNames(remote);
    if (Empty(remote)) remote = BaseNames(local);
  }
  if (code >= 1 && code <= 3) {
    remote = OneElementList(remote);
    local = OneElementList(local);
  }
  // Only the wait window uses this text, so it matters just for codes 1 and 2.
  const QString progress = code == 2   ? QStringLiteral("Descargando...")
                           : code == 1 ? QStringLiteral("Cargando...")
                                       : QStringLiteral("Conectando...");
  auto ftp = std::make_shared<TFTPFile>();
  ftp->Set("cRemoteFile", remote);
  ftp->Set("cLocalFile", local);
  ftp->Set("cServer", Value::Text(server));
  ftp->Set("cUser", Value::Text(user));
  ftp->Set("cPassword", Value::Text(password));
  if (!silent) {
    if (code == 1 || code == 2) BindWaitWindow(*ftp, server, progress);
    else BindBusyCursor(*ftp);
  }
  // Text passes through as it is; a list gives its first name, and an empty list gives an empty
  // string.
  auto text_of = [](const Value& names) {
    if (names.is_text()) return names.text();
    const auto list = FtpNameList(names);
    return list.empty() ? std::string() : list.front();
  };
  switch (code) {
    case 5: return Value::Logical(ftp->Delete(text_of(remote)));
    case 4: {
      Value names = Value::NewArray();
      for (const std::string& name : ftp->Directory(text_of(local) + text_of(remote)))
        names.array().push_back(Value::Text(name));
      return names;
    }
    case 3: return Value::Logical(ftp->File());
    case 2: return Value::Logical(ftp->Download());
    case 1: return Value::Logical(ftp->Upload());
    // Any code outside 1 to 5 answers .F. without running an operation.
    default: return Value::Logical(false);
  }
}

bool VFTPUPLOAD(const std::string& server, const Value& local, const Value& remote, const std::string& user,
                const std::string& password, bool silent) {
  // VFTPUPLOAD takes local before remote, while VFTPCOMMAND takes remote before local; the swap is
  // made here.
  return VFTPCOMMAND(1, Value(), server, user, password, remote, local, silent).logical();
}

bool VFTPDOWNLOAD(const std::string& server, const Value& remote, const Value& local, const std::string& user,
                  const std::string& password, bool silent) {
  return VFTPCOMMAND(2, Value(), server, user, password, remote, local, silent).logical();
}

bool VFTPFILE(const std::string& server, const Value& remote, const std::string& user, const std::string& password,
              bool silent) {
  return VFTPCOMMAND(3, Value(), server, user, password, remote, Value(), silent).logical();
}

std::vector<std::string> VFTPDIRECTORY(const std::string& server, const std::string& folder, const std::string& mask,
                                       const std::string& user, const std::string& password, bool silent) {
  // The mask goes in the remote slot and the folder in the local slot, and the array that comes
  // back is turned into strings again.
  const Value names =
      VFTPCOMMAND(4, Value(), server, user, password, Value::Text(mask), Value::Text(folder.empty() ? "" : folder), silent);
  return FtpNameList(names);
}

bool VFTPDELETE(const std::string& server, const std::string& file, const std::string& user, const std::string& password,
                bool silent) {
  return VFTPCOMMAND(5, Value(), server, user, password, Value::Text(file), Value(), silent).logical();
}

void RegisterFtpFunctions() {
  using helpers::BoolArg;
  using helpers::TextArg;
  // Copies each text argument into a std::string owned by the call.
  auto text = [](const xbase::Call& call, size_t index) { return std::string(TextArg(call, index)); };
  // Each registration names the argument count and maps the positions one to one; a missing code
  // reads as 0 and answers .F., and a missing silent flag reads as false.
  helpers::FullOnly("VFTPCOMMAND", 8, [text](xbase::Call& call) {
    call.result() = VFTPCOMMAND(helpers::IntArg(call, 0, 0), call.arg(1), text(call, 2), text(call, 3), text(call, 4),
                                call.arg(5), call.arg(6), BoolArg(call, 7, false));
  });
  helpers::FullOnly("VFTPUPLOAD", 6, [text](xbase::Call& call) {
    call.result() = Value::Logical(
        VFTPUPLOAD(text(call, 0), call.arg(1), call.arg(2), text(call, 3), text(call, 4), BoolArg(call, 5, false)));
  });
  helpers::FullOnly("VFTPDOWNLOAD", 6, [text](xbase::Call& call) {
    call.result() = Value::Logical(
        VFTPDOWNLOAD(text(call, 0), call.arg(1), call.arg(2), text(call, 3), text(call, 4), BoolArg(call, 5, false)));
  });
  helpers::FullOnly("VFTPFILE", 5, [text](xbase::Call& call) {
    call.result() =
        Value::Logical(VFTPFILE(text(call, 0), call.arg(1), text(call, 2), text(call, 3), BoolArg(call, 4, false)));
  });
  helpers::FullOnly("VFTPDIRECTORY", 6, [text](xbase::Call& call) {
    Value names = Value::NewArray();
    for (const std::string& name :
         VFTPDIRECTORY(text(call, 0), text(call, 1), text(call, 2), text(call, 3), text(call, 4), BoolArg(call, 5, false)))
      names.array().push_back(Value::Text(name));
    call.result() = names;
  });
  helpers::FullOnly("VFTPDELETE", 5, [text](xbase::Call& call) {
    call.result() =
        Value::Logical(VFTPDELETE(text(call, 0), text(call, 1), text(call, 2), text(call, 3), BoolArg(call, 4, false)));
  });
}
