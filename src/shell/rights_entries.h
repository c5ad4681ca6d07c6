#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace kit {
class XMenuItem;
class XToolBar;
}  // namespace kit

// The rights entries from which the user administration builds its rights tree. An entry is an
// array {text, right} (menu and application entries) or {text, right, caption} (tool-bar
// entries). The text is a kind letter ("m" a folder, "i" a leaf), the level in decimal and the
// caption without "&", as code-page-1252 text. Roots carry the right 0.

using MenuItems = std::vector<std::shared_ptr<kit::XMenuItem>>;

// {kind + level + caption, right}.
xbase::Value RightsEntry(char kind, int level, std::string_view caption, double right);

// Appends the entries of `items` numbered `start` to `end` (1-based, inclusive), separators
// skipped: an item with a submenu as the folder "m" + (level + 1) with its right, followed by
// its submenu's items at level + 2; an item without one as the leaf "i" + level, only when its
// right (nId_Check) is not 0.
void AppendMenuEntries(const MenuItems& items, xbase::Value& entries, int level, int start, int end);

// The root "m1Botones", then {"i2" + cID_Check, nID_Check, cID_Check} for every button of the
// bar's items 1 to n-2 that carries a cID_Check (separators skipped).
xbase::Value ToolBarEntries(const kit::XToolBar& bar);

// The enabling of `items` numbered `start` to `end` (1-based, inclusive), separators skipped:
// each item's rule, then, for an enabled item with a submenu, the whole submenu the same way.
void RefreshMenuItems(const MenuItems& items, int start, int end);
