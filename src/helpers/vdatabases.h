#pragma once

#include <string_view>

// The shared table objects of AppData:oDBF and the data sources of the process, as a whole.

// VOPENDATABASES(cDataBase): sends "Open" to every object of AppData:oDBF, in list order, after
// writing the debug line "Abriendo..." with the object's cAlias (when it has one) and cDataBase.
// Entries that are not objects are passed over. An error raised by an Open reaches the caller.
void VOPENDATABASES(std::string_view cDataBase = {});

// VCLOSEDATABASES(cDataBase): sends "End" (close, and stay reusable) to every object of
// AppData:oDBF, in list order. The list is left in place, so VOPENDATABASES opens the same
// objects again. cDataBase is not used.
void VCLOSEDATABASES(std::string_view cDataBase = {});

// VDATASOURCECLOSEALL(): every data source of the process, from the last created to the first,
// closes every dataset opened through it (CloseAllProcess) and is then disconnected: it leaves
// the process list and opens nothing more. Nothing happens when there are none.
void VDATASOURCECLOSEALL();

// Registers VOPENDATABASES, VCLOSEDATABASES and VDATASOURCECLOSEALL by name, in the full registry
// only (they close or open every table).
void RegisterDatabaseFunctions();
