#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

// The folder entries of the application INI's section DIR, and how a folder chosen or typed in
// the folder form becomes one. An entry may name any folder of the station (the rule is
// helpers/dir_folders.h): a native absolute path, or a name taken from the home folder with "\"
// or "/" between its parts and ".." climbing above it.

inline constexpr std::string_view kDirSection = "DIR";
// In the order the folder form shows them.
inline constexpr std::array<std::string_view, 7> kDirEntries = {"Servidor", "Sistema",  "Datos",   "Formatos",
                                                                "Drivers",  "Usuarios", "Imagenes"};

// `sistema` followed by "\" and `sub` ("\Datos" and so on); no separator is doubled.
QString DependentFolder(const QString& sistema, const QString& sub);

// `folder` (typed, or chosen in the folder dialog) as the settings hold it, given the home
// folder `home` (a native absolute path):
//   - a native absolute path ("/...") inside `home` becomes relative to it, with "\" between
//     its parts ("/home/ana/FondoFijo/Datos/2024" -> "Datos\2024"; `home` itself -> ""), so that
//     the home folder can move with its settings;
//   - a native absolute path outside `home` is kept, cleaned, with a final "/"
//     ("/srv/fondo//Datos" -> "/srv/fondo/Datos/");
//   - any other name is kept as written ("..\..\compartido\Datos\");
//   - nullopt for a name with a letter that the INI's code page (1252) cannot hold: it would be
//     written as another folder.
std::optional<QString> SettingsFolder(const QString& home, const QString& folder);
