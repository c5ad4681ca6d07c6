/*
 * Builds the script-facing data source classes over the kit's data sources, and the notice given
 * when an open is refused. TDataSource exposes the kit source's settings as script properties and
 * forwards CloseAllProcess. TDbfDataSource adds folder listing, file lookup and cloning, and the
 * virtual MakeSame picks the clone's class so that a TCdxDataSource clones as a TCdxDataSource.
 * ReportOpenRefused builds a notice from the table path, the reason and the place given by
 * OpenRequestPlace::From. The notice goes to the installed alert or the warning box, or to the
 * debug output when lDisplayErrors is off.
 */
#include "screen/data/tdatasource.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QDateTime>

#include "platform/kit/app/qt_text.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/xbase/dates.h"
#include "screen/dialogs/vmessage.h"

namespace {

using xbase::MemberType;
using xbase::Value;

constexpr std::string_view kNoticeTitle = "DataControls error";
constexpr std::string_view kIndent = "     ";

// A function-local static, so the alert is built on first use; SetDataSourceAlert overwrites it
// and ShowAlert reads it, and both share this one instance.
DataSourceAlert& InstalledAlert() {
  static DataSourceAlert alert;
  return alert;
}

// An empty std::function tests false, so with no alert installed the text falls through to the
// message layer's warning box after conversion from code page 1252.
void ShowAlert(std::string_view text, std::string_view title) {
  if (const DataSourceAlert& alert = InstalledAlert()) {
    alert(text, title);
    return;
  }
  VMSGWARNING(kit::FromCp1252(text), kit::FromCp1252(title));
}

// The in-use wording wins; for any other kind the status's own message stands, which is how
// ReportOpenRefused records other failures with their own text.
std::string Reason(const dbf::Status& status) {
  const std::string_view in_use = InUseReason(status.kind());
  return in_use.empty() ? status.message() : std::string(in_use);
}

// Nil, numbers and any other non-text value give the fallback, which is empty unless given.
std::string TextOf(const Value& value, std::string_view fallback = {}) {
  return value.is_text() ? value.text() : std::string(fallback);
}

}  // namespace

OpenRequestPlace OpenRequestPlace::From(const std::source_location& where) {
  // "void {anonymous}::TMain::UseDataBases(int)" -> "TMain::UseDataBases".
  std::string name = where.function_name();
  // Both spellings of the anonymous namespace hold a blank, so they are removed wherever they
  // occur before the last blank is sought; otherwise the blank inside them would be taken as the
  // end of the return type.
  for (std::string_view anonymous : {"{anonymous}::", "(anonymous namespace)::"}) {
    for (size_t at = name.find(anonymous); at != std::string::npos; at = name.find(anonymous))
      name.erase(at, anonymous.size());
  }
  // The parameter list is cut before the last blank is sought, since a list such as "(int, char)"
  // holds blanks of its own.
  if (const size_t parenthesis = name.find('('); parenthesis != std::string::npos) name.erase(parenthesis);
  if (const size_t blank = name.rfind(' '); blank != std::string::npos) name.erase(0, blank + 1);
  while (!name.empty() && (name.front() == '*' || name.front() == '&')) name.erase(0, 1);
  // std::source_location::line() is unsigned and is narrowed to int for the notice.
  return {name, static_cast<int>(where.line())};
}

void SetDataSourceAlert(DataSourceAlert alert) { InstalledAlert() = std::move(alert); }

std::string_view InUseReason(dbf::ErrorKind kind) {
  switch (kind) {
    case dbf::ErrorKind::kInUseExclusive:
      return "en uso exclusivo por otro usuario";
    case dbf::ErrorKind::kInUse:
      return "en uso por otro usuario";
    default:
      return {};
  }
}

std::string TableStatusReason(const dbf::Status& status) {
  // The in-use kinds keep InUseReason's wording, so both functions agree on it; the remaining
  // unknown kinds use ToString rather than message().
  if (const std::string_view in_use = InUseReason(status.kind()); !in_use.empty()) return std::string(in_use);
  switch (status.kind()) {
    case dbf::ErrorKind::kNotFound:
      return "no existe";
    case dbf::ErrorKind::kDamaged:
      return "da\xF1"
             "ada";
    case dbf::ErrorKind::kNoSpace:
      return "disco lleno";
    default:
      return status.ToString();
  }
}

// --- TDataSource ------------------------------------------------------------------------------

TDataSource::TDataSource(std::shared_ptr<const xbase::ClassInfo> class_info, std::unique_ptr<kit::XDataSource> source)
    : Object(std::move(class_info)), source_(std::move(source)) {}

TDataSource::~TDataSource() = default;

std::shared_ptr<const xbase::ClassInfo> TDataSource::Class() {
  // Built once and shared by every instance. Each getter and setter reaches straight into the kit
  // source, so a script assignment changes the kit's setting at once. lConnected has no setter and
  // is read-only, and cConnectionName is plain data held by the object, not by the kit source.
  static const auto info =
      xbase::ClassBuilder<TDataSource>("TDATASOURCE")
          .Property("cConnect", MemberType::kText,
                    std::function<Value(const TDataSource&)>(
                        [](const TDataSource& self) { return Value::Text(self.kit_source().cConnect); }),
                    [](TDataSource& self, const Value& value) { self.kit_source().cConnect = value.text(); })
          .Property("nTimeOut", MemberType::kNumber,
                    std::function<Value(const TDataSource&)>(
                        [](const TDataSource& self) { return Value::Integer(self.kit_source().nTimeOut); }),
                    [](TDataSource& self, const Value& value) {
                      // The script's number is truncated toward zero: 2.9 becomes a time-out of 2
                      // seconds.
                      self.kit_source().nTimeOut = static_cast<int>(value.number());
                    })
          .Property("cDriver", MemberType::kText, std::function<Value(const TDataSource&)>([](const TDataSource& self) {
                      return Value::Text(self.kit_source().cDriver);
                    }),
                    [](TDataSource& self, const Value& value) { self.kit_source().cDriver = value.text(); })
          .Property("lDisplayErrors", MemberType::kLogical,
                    std::function<Value(const TDataSource&)>(
                        [](const TDataSource& self) { return Value::Logical(self.kit_source().lDisplayErrors); }),
                    [](TDataSource& self, const Value& value) { self.kit_source().lDisplayErrors = value.logical(); })
          .Property("lAutoOpen", MemberType::kLogical,
                    std::function<Value(const TDataSource&)>(
                        [](const TDataSource& self) { return Value::Logical(self.kit_source().lAutoOpen); }),
                    [](TDataSource& self, const Value& value) { self.kit_source().lAutoOpen = value.logical(); })
          .Property("lConnected", MemberType::kLogical,
                    std::function<Value(const TDataSource&)>(
                        [](const TDataSource& self) { return Value::Logical(self.kit_source().lConnected); }),
                    nullptr)
          .Data("cConnectionName", MemberType::kText, Value::Text(""))
          .Method("CloseAllProcess",
                  [](xbase::Object& self, std::span<const Value>) {
                    static_cast<TDataSource&>(self).CloseAllProcess();
                    return Value();
                  })
          .Build();
  return info;
}

void TDataSource::CloseAllProcess() { source_->CloseAllProcess(); }

void TDataSource::ReportOpenRefused(std::string_view table_name, const dbf::Status& status,
                                    const OpenRequestPlace& where) {
  // The text is built in code page 1252 with CRLF line ends and the five-blank indent, laid out as
  // the header shows.
  std::string text(table_name);
  text += "\r\n";
  text += kIndent;
  text += source_->TablePath(table_name) + " " + Reason(status) + " [# 0]\r\n";
  text += kIndent;
  text += "En procedimiento: " + where.procedure + " l\xEDnea: " + std::to_string(where.line);
  // The notice is added to the error list before it is shown or logged, so the list holds it in
  // both branches.
  source_->AddError(text);
  if (source_->lDisplayErrors) {
    ShowAlert(text, kNoticeTitle);
  } else {
    // The debug output takes one line per call.
    os::DebugOutput(kNoticeTitle);
    // Each CRLF-separated line goes out on its own, converted to UTF-8. The last line has no CRLF
    // after it, so find gives npos, min clamps end to the size, and start then passes the size,
    // which ends the loop.
    for (size_t start = 0; start <= text.size();) {
      const size_t end = std::min(text.find("\r\n", start), text.size());
      os::DebugOutput(os::Cp1252ToUtf8(std::string_view(text).substr(start, end - start)));
      start = end + 2;
    }
  }
}

// --- TDbfDataSource ---------------------------------------------------------------------------

TDbfDataSource::TDbfDataSource(std::string folder, os::Env* env)
    : TDbfDataSource(Class(), std::make_unique<kit::XDbfDataSource>(env, std::move(folder))) {}

TDbfDataSource::TDbfDataSource(std::shared_ptr<const xbase::ClassInfo> class_info,
                               std::unique_ptr<kit::XDataSource> source)
    : TDataSource(std::move(class_info), std::move(source)) {}

std::shared_ptr<const xbase::ClassInfo> TDbfDataSource::Class() {
  // Derives from TDataSource's class, so scripts also reach the inherited properties. Each method
  // is bound to a private wrapper that unpacks the script arguments.
  static const auto info = xbase::ClassBuilder<TDbfDataSource>("TDBFDATASOURCE", TDataSource::Class())
                               .Method("GetTables", &TDbfDataSource::GetTablesMethod)
                               .Method("File", &TDbfDataSource::FileMethod)
                               .Method("vClone", &TDbfDataSource::vCloneMethod)
                               .Build();
  return info;
}

Value TDbfDataSource::GetTables(std::string_view cMask, bool /*lViews*/) {
  std::vector<os::FolderEntry> entries;
  // A listing failure answers nil, which stays distinct from the empty array returned when nothing
  // matches.
  if (!os::ListMatching(*kit_source().env(), kit_source().cConnect, cMask, entries).ok()) return Value();
  Value tables = Value::NewArray();
  for (const os::FolderEntry& entry : entries) {
    // Sub-folders that match the mask are skipped; only files become rows.
    if (entry.is_folder) continue;
    // The modification time is in seconds since the epoch; QDateTime turns it into local date and
    // time.
    const QDateTime changed = QDateTime::fromSecsSinceEpoch(entry.modified);
    const QDate day = changed.date();
    Value row = Value::NewArray();
    row.array() = {Value::Text(entry.name), Value::Integer(static_cast<int64_t>(entry.size)),
                   Value::FromDate(xbase::MakeDate(day.year(), day.month(), day.day())),
                   Value::Text(changed.time().toString(QStringLiteral("hh:mm:ss")).toStdString()), Value::Text("A")};
    tables.array().push_back(row);
  }
  return tables;
}

bool TDbfDataSource::File(std::string_view cName) {
  if (cName.empty()) return false;
  kit::XDataSource& source = kit_source();
  // The name is resolved against the folder in cConnect through the data source's environment, so
  // a bare name is looked up inside that folder.
  return source.env()->FileExists(os::ResolvePath(*source.env(), source.cConnect, cName));
}

std::shared_ptr<TDbfDataSource> TDbfDataSource::MakeSame() {
  // Builds a new source on the same folder and environment, which starts with its own defaults;
  // vClone then overwrites some of them. TCdxDataSource overrides this so that clones keep the
  // subclass.
  return std::make_shared<TDbfDataSource>(kit_source().cConnect, kit_source().env());
}

std::shared_ptr<TDbfDataSource> TDbfDataSource::vClone() {
  std::shared_ptr<TDbfDataSource> clone = MakeSame();
  kit::XDataSource& copy = clone->kit_source();
  // Only cDriver and lDisplayErrors are copied. The time-out is forced to 0, lAutoOpen keeps the
  // new source's default, and a clone of a disconnected source is disconnected to match.
  copy.cDriver = kit_source().cDriver;
  copy.lDisplayErrors = kit_source().lDisplayErrors;
  copy.nTimeOut = 0;
  if (!kit_source().lConnected) copy.Disconnect();
  return clone;
}

Value TDbfDataSource::GetTablesMethod(std::span<const Value> args) {
  // A missing or non-text first argument falls back to "*.Dbf"; a second, lViews argument is never
  // passed on.
  const std::string mask = args.empty() ? std::string("*.Dbf") : TextOf(args[0], "*.Dbf");
  return GetTables(mask);
}

Value TDbfDataSource::FileMethod(std::span<const Value> args) {
  // Anything but a text first argument answers false without consulting the folder.
  return Value::Logical(!args.empty() && args[0].is_text() && File(args[0].text()));
}

Value TDbfDataSource::vCloneMethod(std::span<const Value>) { return Value::FromObject(vClone()); }

// --- TCdxDataSource ---------------------------------------------------------------------------

TCdxDataSource::TCdxDataSource(std::string folder, os::Env* env)
    : TDbfDataSource(Class(), std::make_unique<kit::XCdxDataSource>(env, std::move(folder))) {}

std::shared_ptr<const xbase::ClassInfo> TCdxDataSource::Class() {
  // Adds the script method Clone on top of the inherited vClone. Both go through MakeSame, so
  // either one yields a TCdxDataSource.
  static const auto info = xbase::ClassBuilder<TCdxDataSource>("TCDXDATASOURCE", TDbfDataSource::Class())
                               .Method("Clone",
                                       [](xbase::Object& self, std::span<const Value>) {
                                         return Value::FromObject(static_cast<TCdxDataSource&>(self).Clone());
                                       })
                               .Build();
  return info;
}

std::shared_ptr<TDbfDataSource> TCdxDataSource::MakeSame() {
  // Returned through the base pointer type, but the object is a TCdxDataSource over an
  // XCdxDataSource.
  return std::make_shared<TCdxDataSource>(kit_source().cConnect, kit_source().env());
}
