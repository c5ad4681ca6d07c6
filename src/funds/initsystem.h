#pragma once

#include <string>

#include "platform/xbase/value.h"

// INITSYSTEM(cFileIni, cDir): prepares the product's settings in AppData, in this order:
//   1. adds every product default (folders, company, CONFIG_, SAT_, REPORTES_, Sellos_,
//      Fuentes_, ...) whose member is missing; DEFAULT_TEXTO becomes "Minusculas" even when it
//      exists, so only the INI can make it "Mayusculas";
//   2. turns the colour names of REPORTES_TextoColor and REPORTES_LineaColor into colour values
//      (VCOLOR);
//   3. loads the whole application INI cDir + cFileIni (DATAFROMINI: [Sect] Entry feeds the
//      member Sect_Entry); a colour name given there for the two REPORTES_ members is turned
//      into its colour value as well, a number is kept. A missing INI is first written with the
//      folder defaults as its section DIR, so that the station's owner finds the file to edit;
//      an existing INI is never written;
//   4. settles DIR_CatSAT (DIR_SAT when missing), DIR_XSLT (always DIR_SAT + "XSLT\") and
//      CONFIG_TipoCosteo (3 when missing), then every DIR_ member by the folder rule of
//      helpers/dir_folders.h (an absolute folder as written, a relative one from the home folder);
//   5. creates, when missing, the folders DIR_Usuarios, DIR_Formatos, DIR_Temp and DIR_Drivers
//      with every missing level, and DIR_Datos only when it is the home folder's own "Datos"
//      (the first start of a new home folder): a data folder named anywhere else must exist, so
//      that a station whose shared folder is missing never starts on new, empty tables.
// cDir nil or empty means the program's home folder, which the process makes its current
// folder at start. A folder that cannot be created is left to the first window that uses it.
// Never raises for bad INI values.
void INITSYSTEM(const xbase::Value& cFileIni, const xbase::Value& cDir = {});

// Whether `folder` (a DIR_ folder setting, relative or already settled) is the home folder's own
// "Datos", the data folder a new home folder gets; the home folder is the current folder.
bool IsHomeDataFolder(const std::string& folder);
