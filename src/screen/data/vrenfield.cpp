/*
 * Turns the script's name pairs into dbf::FieldRename entries, hands them with the table path to
 * dbf::RenameFields, and writes its failing status and every skipped pair to the debug output.
 */
#include "screen/data/vrenfield.h"

#include "platform/dbf/field_rename.h"
#include "platform/os/debug_output.h"
#include "platform/os/env.h"
#include "platform/os/path.h"

void VRENFIELD(std::string_view cTable, const std::vector<std::pair<std::string, std::string>>& aFieldList) {
  std::string path(cTable);
  // Only a path without an extension gets .dbf, so "caja" becomes "caja.dbf"; a path with any
  // extension is used as given.
  if (os::ExtensionOf(path).empty()) path += ".dbf";
  std::vector<dbf::FieldRename> renames;
  renames.reserve(aFieldList.size());
  for (const auto& [old_name, new_name] : aFieldList) renames.push_back({old_name, new_name});
  std::vector<std::string> skipped;
  dbf::Status status = dbf::RenameFields(os::Env::Default(), path, renames, skipped);
  if (!status.ok()) os::DebugOutput("VRENFIELD: " + status.ToString());
  for (const std::string& line : skipped) os::DebugOutput("VRENFIELD: " + line);
}
