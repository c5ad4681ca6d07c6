/*
 * Opens tables shared or exclusively, retrying every half second while another open holds them,
 * and keeps each opened table in a module-wide list of work areas keyed by upper-case alias until
 * it is closed. _NETUSE runs the retry loop and stores the table; VNETDBF builds the path from a
 * folder and a name, checks that the table and its index files exist, and shows the user why an
 * open failed. The TDataSource stored in AppData as oDataSource supplies the environment and the
 * lAutoOpen flag, which AutoOpenOff switches off for its own lifetime. RegisterNetworkFunctions
 * makes APLIFILTRO, _NETUSE and VNETDBF callable from scripts by name.
 */
#include "admin/vnetwork.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "helpers/vappdata.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsdisk.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/xbase/call_by_name.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/registry.h"
#include "screen/data/tdatasource.h"
#include "screen/data/vdbuse.h"
#include "screen/dialogs/vmessage.h"

namespace admin {
namespace {

using xbase::Value;

// A work area. alias is always stored upper case, because NetTable and CloseNetTable compare it
// upper-cased. Erasing an area destroys the table it owns.
struct Area {
  std::string alias;  // upper case
  std::unique_ptr<dbf::IndexedTable> table;
};

// Areas are kept in the order they were opened, because _NETUSE with lNew false replaces the last
// one.
std::vector<Area>& Areas() {
  static std::vector<Area> areas;
  return areas;
}

RetryPause& InstalledPause() {
  static RetryPause pause;
  return pause;
}

void PauseHalfSecond() {
  // An installed pause wins. Without a Qt application it sleeps instead, and otherwise a local
  // event loop runs for 500 ms so window events keep being handled while it waits.
  if (InstalledPause()) return InstalledPause()();
  if (QCoreApplication::instance() == nullptr) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  loop.exec();
}

// The part of a file name before its first point.
std::string AliasOf(std::string_view name) {
  // Drops everything up to the last slash or backslash and then keeps the text before the first
  // point: "C:\Datos\CLIENTES.DBF" gives "CLIENTES", and "a.b.dbf" gives "a".
  name = name.substr(name.find_last_of("/\\") == std::string_view::npos ? 0 : name.find_last_of("/\\") + 1);
  return std::string(name.substr(0, name.find('.')));
}

QString NetworkText(std::string_view text) { return kit::FromCp1252(text); }

}  // namespace

dbf::IndexedTable* NetTable(std::string_view alias) {
  // Upper-casing the alias lets "clientes" and "Clientes" find the same area.
  const std::string upper = xbase::UpperName(alias);
  for (Area& area : Areas()) {
    if (area.alias == upper) return area.table.get();
  }
  return nullptr;
}

void CloseNetTable(std::string_view alias) {
  const std::string upper = xbase::UpperName(alias);
  // An alias with no area is ignored.
  std::erase_if(Areas(), [&](const Area& area) { return area.alias == upper; });
}

void CloseNetTables() { Areas().clear(); }

// An empty function brings the default half-second pause back, because PauseHalfSecond tests the
// installed pause before calling it.
void SetRetryPause(RetryPause pause) { InstalledPause() = std::move(pause); }

std::string NativeFolder(std::string_view folder) {
  // An empty folder stands for ".". The result always ends in "/", which is added only when it is
  // not already there.
  std::string native = helpers::NativeFileName(folder.empty() ? std::string(".") : std::string(folder));
  if (native.empty() || native.back() != '/') native += '/';
  return native;
}

namespace {

// Null when AppData has no oDataSource or it is not a TDataSource; callers then use the defaults.
TDataSource* DataFolderSource() {
  VAppData& settings = AppData();
  if (!settings.HasMember("oDataSource")) return nullptr;
  const Value source = settings.Get("oDataSource");
  return source.is_object() ? dynamic_cast<TDataSource*>(&source.object()) : nullptr;
}

}  // namespace

os::Env* DataSourceEnv() {
  TDataSource* source = DataFolderSource();
  return source != nullptr ? source->kit_source().env() : os::Env::Default();
}

// Without a data source nothing is changed, and the destructor finds source_ empty and restores
// nothing. Holding source_ keeps the data source alive until the guard ends.
AutoOpenOff::AutoOpenOff() {
  TDataSource* source = DataFolderSource();
  if (source == nullptr) return;
  source_ = source->shared_from_this();
  was_ = source->kit_source().lAutoOpen;
  source->kit_source().lAutoOpen = false;
}

AutoOpenOff::~AutoOpenOff() {
  if (auto* source = dynamic_cast<TDataSource*>(source_.get())) source->kit_source().lAutoOpen = was_;
}

bool DataSourceAutoOpen() {
  TDataSource* source = DataFolderSource();
  // True without a data source, which matches the auto_open default of _NETUSE.
  return source == nullptr || source->kit_source().lAutoOpen;
}

bool OtherUsersLoggedIn() {
  // An unlinked VUSERLOGGED answers false without a call. A failing call is logged and leaves the
  // count at 0. For example, 2 logged with this station's own mark open gives 1, which is true; 1
  // logged gives 0, which is false.
  if (!xbase::IsLinked("VUSERLOGGED")) return false;
  double logged = 0;
  xbase::GuardedStep(
      [&] {
        const Value count = xbase::CallFunction("VUSERLOGGED");
        if (count.is_number()) logged = count.number();
      },
      [](const xbase::ErrorRef& error) { os::DebugOutput("VUSERLOGGED: " + error->description); });
  VAppData& settings = AppData();
  if (settings.HasMember("TAppUser")) {
    const Value user = settings.Get("TAppUser");
    if (user.is_object() && user.object().HasMember("lOpen")) {
      const Value open = user.object().Get("lOpen");
      if (open.is_logical() && open.logical()) logged -= 1;
    }
  }
  return logged > 0;
}

void ShowOtherUsersLoggedIn() {
  VMSGINFO(QStringLiteral("Existen conexiones de usuario al Sistema,\r\n"
                          "no puede continuar con el proceso en curso.\r\n"
                          "Cierre la ventana y vuelva a intentar."));
}

}  // namespace admin

using admin::DataSourceEnv;

std::string APLIFILTRO(std::string_view cFiltro1, std::string_view cFiltro2) {
  if (cFiltro1.empty()) return std::string(cFiltro2);
  if (cFiltro2.empty()) return std::string(cFiltro1);
  std::string filter = "(";
  filter.append(cFiltro1).append(") .and. (").append(cFiltro2).append(")");
  return filter;
}

bool _NETUSE(const std::string& cDatabase, bool lOpenMode, double nSeconds, std::string_view cAlias, bool /*lAlert*/,
             bool lNew, bool lReadOnly, os::Env* env, std::string* reason, bool auto_open) {
  // Cleared first, so a timeout for sharing returns with an empty reason.
  if (reason != nullptr) reason->clear();
  if (env == nullptr) env = DataSourceEnv();
  // Each try takes 0.5 off left: 2 tries at 2, 1.5, 1 and 0.5; 1.2 tries three times; a negative
  // value never tries and answers false.
  const bool for_ever = nSeconds == 0;
  dbf::IndexedOpenOptions options;
  options.table.mode = lOpenMode ? dbf::OpenMode::kShared : dbf::OpenMode::kExclusive;
  options.table.read_only = lReadOnly;
  options.production_index = auto_open;
  for (double left = nSeconds; for_ever || left > 0; left -= 0.5) {
    // Window events are handled before each try, so the interface stays live during the wait.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
    std::unique_ptr<dbf::IndexedTable> table;
    const dbf::Status status = dbf::IndexedTable::Open(env, cDatabase, options, table);
    // Only the two in-use refusals are retried; any other status leaves the loop on this try.
    const bool sharing =
        status.kind() == dbf::ErrorKind::kInUse || status.kind() == dbf::ErrorKind::kInUseExclusive;
    if (!sharing) {
      // An index that will not open leaves the table usable; the caller rebuilds it.
      if (!table) {
        if (reason != nullptr) *reason = TableStatusReason(status);
        return false;
      }
      std::vector<admin::Area>& areas = admin::Areas();
      // With lNew false, the last-opened area is dropped before the new one is added. Any area
      // already under this alias is then closed, so each alias stays unique: opening CLIENTES
      // twice with lNew true leaves one area.
      if (!lNew && !areas.empty()) areas.pop_back();
      const std::string alias = xbase::UpperName(cAlias.empty() ? admin::AliasOf(cDatabase) : std::string(cAlias));
      admin::CloseNetTable(alias);
      areas.push_back({alias, std::move(table)});
      return true;
    }
    // The pause also follows the last refused try, before the loop ends and false is returned with
    // an empty reason.
    admin::PauseHalfSecond();
  }
  return false;
}

bool VNETDBF(std::string_view cDir, std::string_view cDbf, bool lAcces, double nSecs, std::string_view cAlias,
             bool lAlert, bool lNew, bool lROnly, const std::vector<std::string>& aIndexs, os::Env* env,
             bool auto_open) {
  if (env == nullptr) env = DataSourceEnv();
  const std::string folder = admin::NativeFolder(cDir);
  std::string file(cDbf);
  // The VDBFILEEXT extension is added only when the name has no point.
  if (file.find('.') == std::string::npos) file += VDBFILEEXT();
  const std::string path = os::ResolvePath(*env, folder, file);
  const std::string name(cDbf);
  // Checked before _NETUSE, so a missing table gets its own message instead of the engine's
  // reason.
  if (!env->FileExists(path)) {
    VMSGINFO(admin::NetworkText("Base de Datos " + name + " Inexistente."));
    return false;
  }
  const std::string alias = cAlias.empty() ? admin::AliasOf(name) : std::string(cAlias);
  std::string reason;
  if (!_NETUSE(path, lAcces, nSecs, alias, lAlert, lNew, lROnly, env, &reason, auto_open)) {
    std::string text = "No se puede usar el Archivo de Datos:\r\n" + name + "\r\nIntentelo mas Tarde.";
    if (!reason.empty()) text += "\r\n" + reason;
    VMSGINFO(admin::NetworkText(text));
    return false;
  }
  // Checked only after the table opened, and each index gets VIDXEXT appended. The first missing
  // index stops the check and leaves the table open in its area.
  for (const std::string& index : aIndexs) {
    if (!env->FileExists(os::ResolvePath(*env, folder, index + VIDXEXT()))) {
      VMSGINFO(admin::NetworkText("Archivo Indice " + index + " Inexistente.\r\nUtilice la Opci\xF3n Reindexar del Men\xFA UTILERIAS"));
      return false;
    }
  }
  return true;
}

namespace admin {

void RegisterNetworkFunctions() {
  using xbase::Call;
  using xbase::Safety;
  xbase::RegisterFunction("APLIFILTRO", 2, Safety::kSafe, [](Call& call) {
    // Missing arguments become empty texts, so APLIFILTRO("A=1") answers "A=1".
    call.result() = Value::Text(APLIFILTRO(call.TextOr(0, ""), call.TextOr(1, "")));
  });
  xbase::RegisterFunction("_NETUSE", 7, Safety::kFullOnly, [](Call& call) {
    // Script defaults: shared, 2 seconds, a new area, not read-only. The path is made native
    // first, the environment comes from the data source, no reason is returned, and the production
    // index follows the data source's lAutoOpen.
    call.result() = Value::Logical(_NETUSE(helpers::NativeFileName(call.Text(0)), call.LogicalOr(1, true),
                                           call.NumberOr(2, 2), call.TextOr(3, ""), call.LogicalOr(4, false),
                                           call.LogicalOr(5, true), call.LogicalOr(6, false), nullptr, nullptr,
                                           admin::DataSourceAutoOpen()));
  });
  xbase::RegisterFunction("VNETDBF", 9, Safety::kFullOnly, [](Call& call) {
    std::vector<std::string> indexes;
    // The ninth argument, when it is an array, gives the index names; any element that is not text
    // is skipped.
    if (call.arg(8).is_array()) {
      for (const Value& name : call.arg(8).array()) {
        if (name.is_text()) indexes.push_back(name.text());
      }
    }
    call.result() = Value::Logical(VNETDBF(call.TextOr(0, ""), call.Text(1), call.LogicalOr(2, true),
                                           call.NumberOr(3, 2), call.TextOr(4, ""), call.LogicalOr(5, false),
                                           call.LogicalOr(6, true), call.LogicalOr(7, false), indexes, nullptr,
                                           DataSourceAutoOpen()));
  });
}

}  // namespace admin
