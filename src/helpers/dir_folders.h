#pragma once

#include <string>
#include <string_view>

// The folder entries of the application INI's section DIR (the settings members DIR_Datos,
// DIR_Usuarios, DIR_Formatos, DIR_Temp, DIR_PDF and the rest) and the one rule that turns an
// entry into a folder. A station's settings file is its owner's: an entry may name any folder.
//
//   - A native absolute path ("/srv/fondo/Datos/") is that folder.
//   - Any other name is taken from the home folder as written, "\" and "/" alike separating its
//     parts and each ".." climbing one level: "Datos\" is <home>/Datos, "..\..\compartido\Datos\"
//     from /home/ana/FondoFijo is /home/compartido/Datos. A drive letter ("C:") means nothing on
//     this system and is dropped; a leading "\" starts at the home folder.
//
// Entries are code-page 1252 text, as the settings hold them; `home` is a native absolute folder.
// The disk is not consulted.

namespace helpers {

// The native absolute folder that `entry` names from `home`, without a trailing "/" ("/" for the
// root). "" names `home` itself.
std::string DirFolderPath(std::string_view home, std::string_view entry);

// `entry` as its settings member holds it, so that every module, which puts the member in front
// of its file names and resolves the result with NativeFileName, reaches the folder the entry
// names. An entry without ".." parts is kept as written (the path layer reads it rightly). One
// with ".." parts becomes its folder: inside `home` as the name relative to it ("Datos\..\Otros\"
// -> "Otros\"; `home` itself -> ""), outside as its native absolute path ending in "/" (code page
// 1252, "/home/compartido/Datos/").
std::string DirSettingText(std::string_view home, std::string_view entry);

// Settles every member of AppData whose name begins with "DIR_" and that holds a text, as
// DirSettingText does, from the process's current folder (the program's home folder). Run once
// the application INI is loaded, before any folder is used.
void SettleDirSettings();

}  // namespace helpers
