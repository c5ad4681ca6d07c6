#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/env.h"
#include "platform/xbase/value.h"

// Disk helpers: unique temporary names, folder trees, whole-file reading and writing, file
// name parts and disk space. File and folder names may be Windows-style, as settings hold them.

namespace helpers {

// The native path of a name: an absolute native path ("/tmp/x.txt", UTF-8, or code-page 1252
// text as a setting holds it when it does not read as UTF-8) stays one; any other name
// ("Datos\Params.dbf", "C:\Temp\", "\FondoFijoV.Ini") is code-page 1252 text resolved inside the
// current folder (the program's home folder). Existing parts are matched without regard to case.
std::string NativeFileName(std::string_view name, os::Env& env = *os::Env::Default());

// Removes the files of the unique names this process answered that are still empty (their
// callers did not keep them) and that no open holds. Runs by itself when the process exits;
// a shut-down may call it earlier.
void ReclaimUnkeptTemporaryFiles();

}  // namespace helpers

// The unique-name search: for n = 1, 2, ... the candidate cRoot + n + "." + cExtension in the
// folder is created exclusively. A candidate that exists and holds data is a leftover of an
// earlier use: it is erased when nothing holds it open, and created afresh. One that is in use,
// or empty (a name just answered to another search), is passed over. The file that is answered
// exists, empty: two searches never answer the same name, and a caller that writes the name
// overwrites it. A name whose file is still empty when the process ends is removed (see
// helpers::ReclaimUnkeptTemporaryFiles). cPath nil means the system's temporary folder.
// VFILEUNIQUE(cPath, cExtension = "tmp", cRoot = "V_"): the candidate's name without folder.
std::string VFILEUNIQUE(const xbase::Value& cPath = {}, std::string_view cExtension = "tmp",
                        std::string_view cRoot = "V_");
// VFILENAMEUNIQUE(cPath, cExtension = "tmp", cRoot = VFILETEMP()): cRoot and the number only.
std::string VFILENAMEUNIQUE(const xbase::Value& cPath = {}, std::string_view cExtension = "tmp",
                            std::optional<std::string_view> cRoot = std::nullopt);
// VFULLFILENAMEUNIQUE(cPath, cExtension = "tmp", cRoot = "VELKO_"): as VFILEUNIQUE.
std::string VFULLFILENAMEUNIQUE(const xbase::Value& cPath = {}, std::string_view cExtension = "tmp",
                                std::string_view cRoot = "VELKO_");

// The working date (settings member bFechadeTrabajo: a date, or a block that answers one;
// today when absent) as yyyymmdd followed by the current time as hhmmss.
std::string VFILETEMP();

// Creates every missing level of the folder. Nothing when it existed already; otherwise the
// Windows result code of the last creation (0 = done).
std::optional<int> VMAKETREEDIR(std::string_view cFolder);

// The file's lines (read as vFile::ReadLine reads them) joined without line breaks; "" for a
// missing file (which is not created).
std::string VREADFILE(std::string_view cFile);
// Creates or empties the file and writes the text; true when all of it was written.
bool VWRITEFILE(std::string_view cFile, std::string_view cText);
// Erases the file when it exists; true when it is gone.
bool VERASE(std::string_view cFile);
// Opens the folder with the desktop's file manager; cFolder nil means the settings member
// EXCEL_Directorio ("" when absent). True when the file manager could be started.
bool VEXPLORER(const xbase::Value& cFolder = {});

// "C:\Datos\Params.dbf" -> "Params"; -> "Params.dbf" (a name without extension ends in ".").
std::string VFILENAMEONLY(std::string_view cPathFile);
std::string VFILENAMEEXT(std::string_view cPathFile);

// Byte 26 becomes "\\#26//" and byte 0 "\\#00//" (two backslashes each); UNMASKBINDATA undoes it.
std::string MASKBINDATA(std::string_view cText);
std::string UNMASKBINDATA(std::string_view cText);

// The drive's geometry as Windows reports it, over the file system that holds cRoot: clusters
// of 8 sectors of 512 bytes. False when the system cannot tell.
struct DiskGeometry {
  int64_t sectors_per_cluster = 0;
  int64_t bytes_per_sector = 0;
  int64_t free_clusters = 0;
  int64_t total_clusters = 0;
};
bool GETDISKFREESPACE(std::string_view cRoot, DiskGeometry& geometry);
// Free / total bytes of the drive (sectors per cluster x bytes per sector x clusters); 0 on failure.
double ESPACIOLIBREEN(std::string_view cDrive);
double CAPACIDADTOTALEN(std::string_view cDrive);
