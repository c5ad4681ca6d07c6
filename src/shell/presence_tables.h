#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/data/x_dataset.h"

class TDataSource;
class TDBFDataSet;
class vIndex;

// The framework's shared tables of presence, agenda, messenger and broadcast notes: their
// structures and index declarations, made when missing, and opened shared.
//
//   Usuarios  (data folder)    User C20, IP C16, NetName C20, LogIn C8, IAmHere L, DateLogIn D;
//                              tag EnLinea "!IAmHere" for "!Deleted()"
//   Calendar  (system folder)  FECHAINI D, FECHAFIN D, HORAINI C8, HORAFIN C8, TITULO C150,
//                              ASUNTO M, STATUS C1; tags Citas and Completa
//   Messnger  (system folder)  FECHA D, HORA C8, ENVIA C20, RECIBE C20, MENSAJE M;
//                              tags Recibir and Enviar
//   Messages  (system folder)  Date D, Time C5, From C30, Message C250, ValidDays N2,
//                              IP C400; no index, read in record order
namespace shell {

struct SharedTable {
  std::string name;                        // the file's base name ("Usuarios")
  std::vector<kit::FieldInfo> structure;
  std::shared_ptr<vIndex> declaration;     // null for a table without index
};

const SharedTable& UsersTable();
const SharedTable& CalendarTable();
const SharedTable& MessengerTable();
const SharedTable& NotesTable();

// The width of the marks field of a broadcast note.
inline constexpr size_t kNoteMarksWidth = 400;

// Makes the table (and builds its index) in the data source's folder when it is missing.
// False, with a debug line naming the table, when it cannot be made.
bool EnsureSharedTable(const SharedTable& table, const std::shared_ptr<TDataSource>& source);

// The table opened shared through VDBUSE on `source`, made first when missing; null (a debug
// line) when it cannot be had.
std::shared_ptr<TDBFDataSet> OpenSharedTable(const SharedTable& table, const std::shared_ptr<TDataSource>& source);

// The settings' data sources: AppData:oDataSource (data folder) and AppData:oDSourceCalendar
// (system folder); null when absent.
std::shared_ptr<TDataSource> DataFolderSource();
std::shared_ptr<TDataSource> SystemFolderSource();

}  // namespace shell
