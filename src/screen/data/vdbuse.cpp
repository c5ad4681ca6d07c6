/*
 * Decides which storage back end the settings name, makes data sources for it (a CDX folder or a
 * MySQL connection), opens DBF tables as TDBFDataSet objects and registers all of these as script
 * functions. VDBUSE goes through DbUse, which resolves the back end with VRDD and routes to
 * VSQLUSE or NetUse. VNETUSE and VNETUSEAt go straight to NetUse. The resolved back end is shared
 * state, cached in AppData:cDriver by the first VRDD that succeeds. Failures never throw to the
 * caller: they show a stop box, write debug lines or report through the data source, and answer
 * null.
 */
#include "screen/data/vdbuse.h"

#include <string>
#include <utility>
#include <vector>

#include "helpers/vappdata.h"
#include "helpers/vmessagehook.h"
#include "helpers/vtoolsdisk.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/data/connect.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/tsqldatasource.h"

namespace {

using xbase::Value;

constexpr std::string_view kUnknownBackEnd = "No se ha definido Tipo de Servidor de Archivos";

Value Setting(std::string_view name) { return OptionalSetting(name); }

// This is true only for text equal byte for byte; an absent, numeric or differently cased setting
// gives false.
bool SettingIs(std::string_view name, std::string_view text) {
  const Value value = Setting(name);
  return value.is_text() && value.text() == text;
}

// Only ASCII letters change, so the result does not depend on the locale and code page 1252
// accented bytes pass through unchanged.
std::string UpperAsciiName(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The back end named by AppData:RDD, or "" when the name is unknown.
std::string BackEndOf(const Value& rdd) {
  // A nil RDD, as when the setting is absent, selects the default "DBFCDX"; a value of any other
  // non-text kind is unknown.
  if (rdd.is_nil()) return "DBFCDX";
  if (!rdd.is_text()) return "";
  const std::string& name = rdd.text();
  if (name == "ADS") {
    const Value ads = Setting("ADS_RDD");
    // Any ADS_RDD other than these two, including an absent one, leaves the plain "ADSCDX".
    if (ads.is_text() && ads.text() == "_ADTCDX_") return "ADTCDX";
    if (ads.is_text() && ads.text() == "_ADTADI_") return "ADTADI";
    return "ADSCDX";
  }
  // These names are compared exactly, so "mysql" falls through and is unknown, while Firebird
  // alone is matched regardless of case.
  if (name == "DBFCDX" || name == "SQL" || name == "MySQL") return name;
  if (UpperAsciiName(name) == "FIREBIRD") return "Firebird";
  return "";
}

std::shared_ptr<TDataSource> DefaultDataSource(std::shared_ptr<TDataSource> given) {
  if (given) return given;
  const Value value = Setting("oDataSource");
  // An object that is not a TDataSource also gives null, through the failed dynamic_pointer_cast.
  if (!value.is_object()) return nullptr;
  return std::dynamic_pointer_cast<TDataSource>(value.object_ref());
}

}  // namespace

std::shared_ptr<TCdxDataSource> CDX_DATASOURCE(xbase::Object* /*oSender*/, std::string_view cDir) {
  std::string folder(cDir);
  if (folder.empty()) {
    const Value dir = Setting("DIR_Datos");
    // When cDir is empty and DIR_Datos is not text, the folder stays "" and is passed to the data
    // source as it is.
    if (dir.is_text()) folder = dir.text();
  }
  // Settings write folders the Windows way ("Datos\"); the data source works on native paths.
  if (!folder.empty()) folder = helpers::NativeFileName(folder);
  auto data_source = std::make_shared<TCdxDataSource>(folder);
  data_source->kit_source().nTimeOut = 0;
  return data_source;
}

std::shared_ptr<TDataSource> ADO_DATASOURCE(xbase::Object* /*oSender*/) {
  const Value driver = Setting("oSQLDriver");
  // The dynamic_cast yields null for any driver object that is not a MySQLConnect, which is then
  // treated as having no SQL data source.
  const auto* settings = driver.is_object() ? dynamic_cast<const MySQLConnect*>(&driver.object()) : nullptr;
  if (settings == nullptr) {
    helpers::ShowStopBox(kSqlUnavailable, "ADO_DATASOURCE");
    return nullptr;
  }
  kit::SqlConnection connection;
  connection.host = settings->Text("cServer");
  const std::string port = settings->Text("cPort");
  // The port falls back to 0 for empty or non-digit text and for more than five digits, which also
  // keeps std::stoi from overflowing: "3306" gives 3306, while "33a6" and "123456" give 0.
  connection.port = port.empty() || port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5
                        ? 0
                        : std::stoi(port);
  connection.database = settings->Text("cDataBase");
  connection.user = settings->Text("cUserID");
  connection.password = settings->Text("cPassword");
  auto data_source = std::make_shared<TSqlDataSource>();
  // On a refused connection the new data source is dropped with the stop box, so no half-connected
  // source reaches the caller.
  if (!data_source->sql().Open(connection)) {
    helpers::ShowStopBox(std::string(kSqlRefused) + data_source->sql().last_error().text, "ADO_DATASOURCE");
    return nullptr;
  }
  return data_source;
}

std::shared_ptr<TDataSource> ODBC_DATASOURCE(xbase::Object* /*oSender*/) {
  helpers::ShowStopBox(kSqlUnavailable, "ODBC_DATASOURCE");
  return nullptr;
}

std::string VRDD() {
  VAppData& settings = AppData();
  const Value cached = settings.Get("cDriver");
  // An empty cached text counts as unset, so the back end is worked out again from RDD.
  if (cached.is_text() && !cached.text().empty()) return cached.text();
  const std::string back_end = BackEndOf(Setting("RDD"));
  // The cache is written only on success, so an unknown RDD shows the box on every call until it
  // is corrected.
  if (back_end.empty()) {
    helpers::ShowStopBox(kUnknownBackEnd, "");
    return "";
  }
  settings.Set("cDriver", Value::Text(back_end));
  return back_end;
}

std::string VDBFILEEXT() { return SettingIs("ADS_RDD", "_ADTADI_") ? ".adt" : ".dbf"; }

std::string VIDXEXT() { return SettingIs("ADS_RDD", "_ADTADI_") ? ".adi" : ".cdx"; }

std::shared_ptr<TDBFDataSet> VSQLUSE(xbase::Object* /*oSender*/, std::string_view /*cDbFile*/,
                                     std::shared_ptr<TDataSource> /*oDataSource*/, bool /*lOpen*/) {
  // Every argument is ignored and nothing is opened.
  helpers::ShowStopBox(kSqlUnavailable, "VSQLUSE");
  return nullptr;
}

namespace {

// Declared ahead so that DbUse can call NetUse, which is defined further down in a later anonymous
// namespace block.
std::shared_ptr<TDBFDataSet> NetUse(const std::string& back_end, std::string_view cDbFile, bool lShared,
                                    std::shared_ptr<TDataSource> oDataSource, bool lOpen,
                                    const OpenRequestPlace& where);

std::shared_ptr<TDBFDataSet> DbUse(xbase::Object* oSender, std::string_view cDbFile, bool lShared,
                                   std::shared_ptr<TDataSource> oDataSource, bool lOpen,
                                   const OpenRequestPlace& where) {
  const std::string back_end = VRDD();
  // "SQL" and "MySQL" both contain "SQL" and go to VSQLUSE; "ADSCDX" and the ADT names go to
  // NetUse, which answers null for them.
  if (back_end.find("SQL") != std::string::npos || back_end == "Firebird") {
    return VSQLUSE(oSender, cDbFile, std::move(oDataSource), lOpen);
  }
  // The already resolved name is passed on, so VRDD is not called a second time.
  return NetUse(back_end, cDbFile, lShared, std::move(oDataSource), lOpen, where);
}

}  // namespace

std::shared_ptr<TDBFDataSet> VDBUSE(xbase::Object* oSender, std::string_view cDbFile, bool lShared,
                                    std::shared_ptr<TDataSource> oDataSource, bool lOpen, std::source_location where) {
  // The default source_location argument captures the C++ caller, which appears in any refusal
  // notice.
  return DbUse(oSender, cDbFile, lShared, std::move(oDataSource), lOpen, OpenRequestPlace::From(where));
}

std::shared_ptr<TDBFDataSet> VNETUSE(xbase::Object* oSender, std::string_view cDbFile, bool lShared,
                                     std::shared_ptr<TDataSource> oDataSource, bool lOpen, std::source_location where) {
  return VNETUSEAt(oSender, cDbFile, lShared, std::move(oDataSource), lOpen, OpenRequestPlace::From(where));
}

namespace {

// The debug lines of a table that could not be read.
void LogUnreadable(const std::string& folder, const std::string& table, std::string_view description, int general_code,
                   int os_code, int sub_code, std::string_view operation) {
  // The texts are converted from code page 1252 before output, and the codes are written as
  // decimal numbers.
  os::DebugOutput(os::Cp1252ToUtf8("No se Pudo Abrir Archivo de Datos " + folder + table));
  os::DebugOutput(os::Cp1252ToUtf8(description));
  os::DebugOutput(std::to_string(general_code));
  os::DebugOutput(std::to_string(os_code));
  os::DebugOutput(std::to_string(sub_code));
  os::DebugOutput(os::Cp1252ToUtf8(operation));
}

xbase::ErrorCode GeneralCodeOf(dbf::ErrorKind kind) {
  // Only a damaged table counts as corruption; every other failing kind is reported as an open
  // error.
  return kind == dbf::ErrorKind::kDamaged ? xbase::ErrorCode::kCorruption : xbase::ErrorCode::kOpen;
}

// The back end is resolved by the caller, so that an unknown one shows its box once.
std::shared_ptr<TDBFDataSet> NetUse(const std::string& back_end, std::string_view cDbFile, bool lShared,
                                    std::shared_ptr<TDataSource> oDataSource, bool lOpen,
                                    const OpenRequestPlace& where) {
  // Any other back end answers null without a box or a debug line.
  if (back_end != "DBFCDX") return nullptr;
  // Trailing blanks are trimmed, so "CLIENTES  " opens "CLIENTES".
  const std::string table(xbase::TrimRightBlanks(cDbFile));
  const std::shared_ptr<TDataSource> data_source = DefaultDataSource(std::move(oDataSource));
  if (!data_source) {
    // Without a data source there is no folder to log, so the line carries an empty folder and
    // zero OS and sub codes.
    LogUnreadable("", table, "Sin fuente de datos", int(xbase::ErrorCode::kOpen), 0, 0, "Open");
    return nullptr;
  }
  // The connection text serves here only as the folder in the debug lines.
  const std::string folder = data_source->kit_source().cConnect;
  std::shared_ptr<TDBFDataSet> dataset;
  dbf::Status status;
  try {
    // Both the constructor and Open may throw xbase::Error, and both are caught below.
    dataset = std::make_shared<TDBFDataSet>(data_source, table, "GENERAL", lShared, /*lDisplayErrors=*/false);
    // When lOpen is false the dataset is handed back unopened, so no open status is checked.
    if (!lOpen) return dataset;
    status = dataset->Open();
  } catch (const xbase::Error& error) {
    const xbase::ErrorObject& object = error.object();
    LogUnreadable(folder, table, object.description, int(object.general_code), object.os_code, object.sub_code,
                  object.operation);
    return nullptr;
  }
  if (status.ok()) return dataset;
  // Whatever went wrong, the half-made dataset goes and leaves no table open.
  dataset.reset();
  if (status.kind() == dbf::ErrorKind::kInUse || status.kind() == dbf::ErrorKind::kInUseExclusive) {
    // Refused because of other users: the caller retries or repairs, so no closed dataset is
    // handed back as if the table were open.
    data_source->ReportOpenRefused(table, status, where);
    return nullptr;
  }
  // A failed open carries no sub-code of its own, so 0 is logged in its place.
  LogUnreadable(folder, table, status.message(), int(GeneralCodeOf(status.kind())), status.os_error(), 0, "Open");
  return nullptr;
}

}  // namespace

std::shared_ptr<TDBFDataSet> VNETUSEAt(xbase::Object* /*oSender*/, std::string_view cDbFile, bool lShared,
                                       std::shared_ptr<TDataSource> oDataSource, bool lOpen,
                                       const OpenRequestPlace& where) {
  return NetUse(VRDD(), cDbFile, lShared, std::move(oDataSource), lOpen, where);
}

// --- Registration -----------------------------------------------------------------------------

namespace {

// Any non-object argument, nil included, becomes a null sender.
xbase::Object* SenderArg(const Value& value) { return value.is_object() ? &value.object() : nullptr; }

std::shared_ptr<TDataSource> DataSourceArg(const Value& value) {
  // A null result here makes DefaultDataSource fall back to AppData:oDataSource.
  return value.is_object() ? std::dynamic_pointer_cast<TDataSource>(value.object_ref()) : nullptr;
}

// The script's routine and line when a script asks; the registry otherwise.
OpenRequestPlace ScriptPlace() {
  const std::vector<xbase::Frame> frames = xbase::CurrentFrames();
  // With no script frame the place reads as "VDBUSE" at 0, for VNETUSE requests as well.
  if (frames.empty()) return {"VDBUSE", 0};
  return {frames.front().procedure, frames.front().line};
}

Value DataSetValue(const std::shared_ptr<TDBFDataSet>& dataset) {
  // A failed open reaches the script as nil.
  return dataset ? Value::FromObject(dataset) : Value();
}

}  // namespace

void RegisterTableOpeningFunctions() {
  using xbase::Call;
  using xbase::Safety;
  xbase::RegisterFunction("CDX_DATASOURCE", 2, Safety::kFullOnly, [](Call& call) {
    // CDX_DATASOURCE always makes a data source, so the result is always an object.
    call.result() = Value::FromObject(CDX_DATASOURCE(SenderArg(call.arg(0)), call.TextOr(1, "")));
  });
  xbase::RegisterFunction("ADO_DATASOURCE", 1, Safety::kFullOnly, [](Call& call) {
    const std::shared_ptr<TDataSource> data_source = ADO_DATASOURCE(SenderArg(call.arg(0)));
    // On failure the result is not assigned, leaving whatever value the call already held.
    if (data_source) call.result() = Value::FromObject(data_source);
  });
  xbase::RegisterFunction("ODBC_DATASOURCE", 1, Safety::kFullOnly,
                          [](Call& call) { ODBC_DATASOURCE(SenderArg(call.arg(0))); });
  xbase::RegisterFunction("VRDD", 0, Safety::kFullOnly, [](Call& call) { call.result() = Value::Text(VRDD()); });
  xbase::RegisterFunction("VDBFILEEXT", 0, Safety::kFullOnly,
                          [](Call& call) { call.result() = Value::Text(VDBFILEEXT()); });
  xbase::RegisterFunction("VIDXEXT", 0, Safety::kFullOnly, [](Call& call) { call.result() = Value::Text(VIDXEXT()); });
  xbase::RegisterFunction("VDBUSE", 5, Safety::kFullOnly, [](Call& call) {
    // lShared defaults to true and lOpen to false, the same defaults as the C++ functions.
    call.result() = DataSetValue(DbUse(SenderArg(call.arg(0)), call.Text(1), call.LogicalOr(2, true),
                                       DataSourceArg(call.arg(3)), call.LogicalOr(4, false), ScriptPlace()));
  });
  xbase::RegisterFunction("VNETUSE", 5, Safety::kFullOnly, [](Call& call) {
    call.result() = DataSetValue(VNETUSEAt(SenderArg(call.arg(0)), call.Text(1), call.LogicalOr(2, true),
                                           DataSourceArg(call.arg(3)), call.LogicalOr(4, false), ScriptPlace()));
  });
  RegisterConnectClasses();
  xbase::RegisterFunction("VSQLUSE", 4, Safety::kFullOnly,
                          [](Call& call) { VSQLUSE(SenderArg(call.arg(0)), call.TextOr(1, "")); });
}
