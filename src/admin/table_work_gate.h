#pragma once

#include <QString>

namespace admin {

// The rights that open the table-work windows.
inline constexpr int kRightInstall = 132;
inline constexpr int kRightNormalize = 133;
inline constexpr int kRightReindex = 3;

// Asked before a table-work window (installation, normalisation, reindexing) is built, however
// it is opened (menu, tool bar or by name). Answers whether it may open:
// - a logged-in user who lacks `right` (0: none needed) is refused in a stop box naming `title`;
// - this station's own windows open in the main frame would hold the tables the work replaces:
//   one question ("Se cerrarán las ventanas abiertas. ¿Desea continuar?") closes them, "No" keeps
//   them and the table work does not open, and windows that refuse to close are named in one box.
// With no logged-in user (the unattended work of the start) and no open window it answers true
// without a word.
bool TableWorkMayOpen(int right, const QString& title);

}  // namespace admin
