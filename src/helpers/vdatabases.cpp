#include "helpers/vdatabases.h"

#include <string>
#include <vector>

#include "helpers/vappdata.h"
#include "platform/kit/data/data_source.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/registry.h"

namespace {

using xbase::Value;

// The table objects of AppData:oDBF, taken before any is sent a message (a handler may change
// the list).
std::vector<xbase::ObjectRef> TableObjects() {
  std::vector<xbase::ObjectRef> objects;
  const Value list = AppData().Get("oDBF");
  if (!list.is_array()) return objects;
  for (const Value& entry : list.array()) {
    if (entry.is_object()) objects.push_back(entry.object_ref());
  }
  return objects;
}

}  // namespace

void VOPENDATABASES(std::string_view cDataBase) {
  for (const xbase::ObjectRef& table : TableObjects()) {
    std::string line = "Abriendo...";
    if (table->HasMember("cAlias")) {
      const Value alias = table->Get("cAlias");
      if (alias.is_text()) line += alias.text();
    }
    if (!cDataBase.empty()) line.append(" ").append(cDataBase);
    os::DebugOutput(os::Cp1252ToUtf8(line));
    table->Send("Open", {});
  }
}

void VCLOSEDATABASES(std::string_view /*cDataBase*/) {
  for (const xbase::ObjectRef& table : TableObjects()) table->Send("End", {});
}

void VDATASOURCECLOSEALL() {
  // Disconnecting takes a data source off the list: walk a copy.
  const std::vector<kit::XDataSource*> data_sources = kit::DataSources();
  for (auto it = data_sources.rbegin(); it != data_sources.rend(); ++it) {
    (*it)->CloseAllProcess();
    (*it)->Disconnect();
  }
}

void RegisterDatabaseFunctions() {
  using xbase::Call;
  using xbase::Safety;
  xbase::RegisterFunction("VOPENDATABASES", 1, Safety::kFullOnly,
                          [](Call& call) { VOPENDATABASES(call.TextOr(0, "")); });
  xbase::RegisterFunction("VCLOSEDATABASES", 1, Safety::kFullOnly,
                          [](Call& call) { VCLOSEDATABASES(call.TextOr(0, "")); });
  xbase::RegisterFunction("VDATASOURCECLOSEALL", 0, Safety::kFullOnly, [](Call&) { VDATASOURCECLOSEALL(); });
}
