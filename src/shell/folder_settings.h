#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

// The folder entries of the application INI's section DIR, and how a folder becomes one. The
// path layer resolves every folder of the settings inside the program's home folder, so an
// entry is either a name relative to the home folder, Windows-style ("Datos\", "C:\Fondo\",
// "\Formatos\"), or nothing the path layer could honour.

inline constexpr std::string_view kDirSection = "DIR";
// In the order the folder form shows them.
inline constexpr std::array<std::string_view, 7> kDirEntries = {"Servidor", "Sistema",  "Datos",   "Formatos",
                                                                "Drivers",  "Usuarios", "Imagenes"};

// `sistema` followed by "\" and `sub` ("\Datos" and so on); no separator is doubled.
QString DependentFolder(const QString& sistema, const QString& sub);

// `folder` (typed, or chosen in the folder dialog) as the settings hold it, given the home
// folder `home` (a native absolute path):
//   - a native absolute path ("/...") inside `home` becomes relative to it, with "\" between
//     its parts ("/home/ana/FondoFijo/Datos/2024" -> "Datos\2024"; `home` itself -> "");
//   - a native absolute path outside `home` is refused (nullopt);
//   - a Windows-style name is kept as written, unless its ".." parts climb above the folder it
//     starts from, which the path layer would silently stop at: refused.
std::optional<QString> SettingsFolder(const QString& home, const QString& folder);
