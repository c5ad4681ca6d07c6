#pragma once

class VDBFInstall;

// Modes 1 and 3 of the installation window on a SQL back end (the driver's name holds "SQL"),
// through AppData:oDataSource, a connected TSqlDataSource (ADO_DATASOURCE).
//
// _INSTALARSQL(oWindow): every table of the dictionary created on the server with its seed rows
// (admin::InstallSqlTables), the existing ones dropped first when "Eliminar Tablas Existentes" is
// ticked. Ends with "Instalación Finalizada", followed by "Sentencias rechazadas: n" when the
// server refused any statement. A missing dictionary ("Archivo de Normalización o Instalación no
// Existe", titled "Error de Sistema"), a damaged one, a name the server could not take as it is,
// or no connection touch nothing.
void _INSTALARSQL(VDBFInstall& oWindow);

// _IMPORTSQL(oWindow): the DBF tables of the folder of the window's edit copied into the
// server's tables of the same names (admin::ImportSqlTables). Logs "\r\nPreparando
// Información... " first and "\r\n Proceso finalizado. " last, and ends with "Importación de
// Datos Finalizada." (with the refused count as above). Without the dictionary: "Error de
// Sistema" / "Archivo de Estructuras no Existe.", then the end.
void _IMPORTSQL(VDBFInstall& oWindow);
