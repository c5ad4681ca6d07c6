/*
 * Describes four shared tables, each with a name, a field structure and an optional index
 * declaration, built once as function-local statics. OpenSharedTable calls EnsureSharedTable,
 * which creates a missing table file in a DBF data source's folder with CopyStruct and then builds
 * its index with MKREINDEX. The table is then opened through VDBUSE. Failures to create, index or
 * open are caught and written to the debug output, and the caller gets false or null instead of an
 * error. The data sources come from the application settings.
 */
#include "shell/presence_tables.h"

#include <array>

#include "helpers/vappdata.h"
#include "helpers/vindex.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/data/mkreindex.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"

namespace shell {

namespace {

using xbase::Value;

// Builds an index declaration with one tag per {name, key expression, condition} triple, added in
// the order given.
std::shared_ptr<vIndex> Declaration(std::string_view table, std::string_view description,
                                    std::initializer_list<std::array<std::string_view, 3>> tags) {
  auto declaration = vIndex::Make(table, description);
  for (const auto& [name, key, condition] : tags) {
    declaration->AddTag(Value::Text(name), Value::Text(key), Value::Text(condition));
  }
  return declaration;
}

// Null when the setting is not an object or its object is not a TDataSource.
std::shared_ptr<TDataSource> SourceSetting(std::string_view name) {
  const Value value = OptionalSetting(name);
  return value.is_object() ? std::dynamic_pointer_cast<TDataSource>(value.object_ref()) : nullptr;
}

}  // namespace

const SharedTable& UsersTable() {
  // A function-local static, so it is built once on the first call and the returned reference
  // stays valid afterwards; each field is given as name, type letter, width and a fourth value, 0
  // here.
  static const SharedTable table{
      "Usuarios",
      {{"USER", 'C', 20, 0}, {"IP", 'C', 16, 0}, {"NETNAME", 'C', 20, 0}, {"LOGIN", 'C', 8, 0},
       {"IAMHERE", 'L', 1, 0}, {"DATELOGIN", 'D', 8, 0}},
      Declaration("Usuarios", "Usuarios", {{"EnLinea", "!IAmHere", "!Deleted()"}})};
  return table;
}

const SharedTable& CalendarTable() {
  static const SharedTable table{
      "Calendar",
      {{"FECHAINI", 'D', 8, 0}, {"FECHAFIN", 'D', 8, 0}, {"HORAINI", 'C', 8, 0}, {"HORAFIN", 'C', 8, 0},
       {"TITULO", 'C', 150, 0}, {"ASUNTO", 'M', 10, 0}, {"STATUS", 'C', 1, 0}},
      Declaration("Calendar", "Calendario de Tareas",
                  {{"Citas", "DtoS(FechaIni)+HoraIni", "Status == \" \" .AND. !Deleted()"},
                   {"Completa", "DtoS(FechaIni)+HoraIni", "!Deleted()"}})};
  return table;
}

const SharedTable& MessengerTable() {
  static const SharedTable table{
      "Messnger",
      {{"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"ENVIA", 'C', 20, 0}, {"RECIBE", 'C', 20, 0},
       {"MENSAJE", 'M', 10, 0}},
      Declaration("Messnger", "Mensajero Interno",
                  {{"Recibir", "Recibe", "!Deleted()"}, {"Enviar", "Envia", "!Deleted()"}})};
  return table;
}

const SharedTable& NotesTable() {
  // The declaration is null, so EnsureSharedTable stops once the file exists and builds no index
  // for this table.
  static const SharedTable table{"Messages",
                                 {{"DATE", 'D', 8, 0},
                                  {"TIME", 'C', 5, 0},
                                  {"FROM", 'C', 30, 0},
                                  {"MESSAGE", 'C', 250, 0},
                                  {"VALIDDAYS", 'N', 2, 0},
                                  {"IP", 'C', uint32_t(kNoteMarksWidth), 0}},
                                 nullptr};
  return table;
}

bool EnsureSharedTable(const SharedTable& table, const std::shared_ptr<TDataSource>& source) {
  // Only a DBF folder source can have a table made in it; any other source answers false, and
  // OpenSharedTable then returns null.
  auto* folder = dynamic_cast<TDbfDataSource*>(source.get());
  if (folder == nullptr) return false;
  const std::string file = table.name + VDBFILEEXT();
  // An existing file answers true at once, without rebuilding its index.
  if (folder->File(file)) return true;
  TDBFDataSet maker(source, file, "GENERAL", true, false);
  const dbf::Status made = maker.CopyStruct(file, table.structure);
  if (!made.ok()) {
    os::DebugOutput("No se pudo crear la tabla " + table.name + ": " + made.ToString());
    return false;
  }
  if (!table.declaration) return true;
  bool built = true;
  // GuardedStep runs the first block and hands any error to the second, so an index failure
  // becomes false while the table file just created stays on disk.
  xbase::GuardedStep([&] { MKREINDEX(*table.declaration, source); },
                     [&](const xbase::ErrorRef& error) {
                       built = false;
                       os::DebugOutput("No se pudo indexar la tabla " + table.name + ": " + error->description);
                     });
  return built;
}

std::shared_ptr<TDBFDataSet> OpenSharedTable(const SharedTable& table, const std::shared_ptr<TDataSource>& source) {
  // A null source is rejected before EnsureSharedTable can dereference it.
  if (!source || !EnsureSharedTable(table, source)) return nullptr;
  std::shared_ptr<TDBFDataSet> opened;
  xbase::GuardedStep([&] { opened = VDBUSE(nullptr, table.name, true, source, true); },
                     [&](const xbase::ErrorRef& error) {
                       os::DebugOutput("No se pudo abrir la tabla " + table.name + ": " + error->description);
                     });
  // A dataset that VDBUSE returned but did not open is dropped, so the caller gets either an open
  // dataset or null.
  if (opened && !opened->lOpen()) opened.reset();
  return opened;
}

std::shared_ptr<TDataSource> DataFolderSource() { return SourceSetting("oDataSource"); }
std::shared_ptr<TDataSource> SystemFolderSource() { return SourceSetting("oDSourceCalendar"); }

}  // namespace shell
