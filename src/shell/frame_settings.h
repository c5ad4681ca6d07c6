#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QPixmap>
#include <QString>

#include "platform/kit/app/picture_layout.h"
#include "platform/xbase/value.h"

// What the main frame reads from the settings and the home folder while it builds itself,
// without a window.

inline constexpr int kF1Key = 112;

// A setting of AppData, nil when the member does not exist.
xbase::Value Setting(std::string_view member);
// Whether the setting is the logical .T.
bool SettingIsOn(std::string_view member);
// The setting's text, "" when it is missing or not a text.
std::string SettingText(std::string_view member);
// A value's text form without leading and trailing blanks ("" for nil).
std::string TrimmedText(const xbase::Value& value);

// INITSYSTEM(AppData:cFileIni), called by name: the product's defaults, its application INI and
// folders. Without a function of that name a debug line says so and nothing else happens.
void RunInitSystem();

// Why the program must not start with the settings INITSYSTEM loaded, in Spanish, naming the
// application INI to correct: a cipher key of the wrong length or kind (data enciphered with it
// would be unreadable at the other stations). "" to go on.
std::string StartRefusal();

// The native path of a file named by a setting-style name (folders with "\") inside the home
// folder (Application:cDirectory), each part found in any case; a native absolute name
// ("/srv/fondo/Sistema/EmpresaV.Ini", as a folder of the INI's section DIR makes it) stays one.
std::string HomePath(const std::string& windows_name);

// Loads the company INI, AppData:DIR_Sistema + "\EmpresaV.Ini" (an empty DIR_Sistema is the
// home folder), whole, over the settings. A missing file changes nothing.
void LoadCompanyIni();

// DIR_Sistema + "Ayuda\" + cFHelp + ".chm", as a native path inside the home folder.
std::string HelpFilePath();

// The data folder (AppData:DIR_Datos, the folder the data source opens) as the messages about
// it name it, in code page 1252: `quoted` is the absolute folder with its final "/" between
// guillemets (bytes 0xAB and 0xBB), and `entry` the INI entry that names it as the station's
// owner wrote it, "(FondoFijoV.Ini, [DIR] Datos=...)". `folder` is that folder, native.
struct DataFolderNames {
  std::string folder;
  std::string quoted;
  std::string entry;
};
DataFolderNames NameDataFolder();

// Why the program must not start on the data folder (AppData:DIR_Datos, the folder the data
// source opens): it does not exist, or this station cannot list it or create a file in it. In
// Spanish, naming the folder and the INI entry that names it; "" to go on. Nothing is left in
// the folder (the write is tried with a file made and removed at once), and nothing is created
// where it is missing: a station whose shared folder is not there stops instead of starting on
// tables of its own.
std::string DataFolderRefusal();

// The desktop picture: a file named by the setting (inside the home folder), or else one of the
// program's pictures by that name. A null pixmap when neither exists.
QPixmap LoadDesktopPicture(const std::string& name);

// The texts of the program's version information that the information box shows.
struct ProgramInformation {
  std::string trademark;
  std::string owner_notice;
  std::string company;
  std::string description;
};
ProgramInformation ProgramInfo();

// The picture layout a desktop setting names: "Normal" (top left), "Centrado", "Mosaico" (tiled)
// or "Expandir" (stretched), compared exactly; none for any other text.
std::optional<kit::PictureLayout> DesktopLayoutNamed(std::string_view name);

// The first status panel's text: the maker and the years from 2005 to `year`.
QString MakersMark(int year);
