/*
 * Turns the main window's menus and tool bar into rights entries for the user administration, each
 * built by RightsEntry as {kind letter + level + caption, right}. The menu walk recurses into
 * submenus, and the tool-bar walk reads each button's cID_Check and nID_Check members.
 * RefreshMenuItems reuses the same 1-based walk to reapply each item's enabling rule.
 */
#include "shell/rights_entries.h"

#include <algorithm>
#include <string>

#include <QAction>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/forms/x_toolbar.h"

namespace {

using xbase::Value;

// An item without an action is not a separator.
bool IsSeparator(const kit::XMenuItem& item) { return item.action() != nullptr && item.action()->isSeparator(); }

// The number in `member` of `object`, 0 when it has none.
double RightOf(const xbase::Object& object, std::string_view member) {
  // The member is checked first, so an absent member answers 0 instead of being read; a
  // non-numeric value also gives 0.
  if (!object.HasMember(member)) return 0;
  const Value value = object.Get(member);
  return value.is_number() ? value.number() : 0;
}

// Every '&' is removed, not only the first, before the text is converted to code page 1252.
std::string Caption(const QString& text) { return kit::ToCp1252(QString(text).remove(QLatin1Char('&'))); }

}  // namespace

// For example, RightsEntry('m', 2, "Archivo", 0) gives {"m2Archivo", 0}.
Value RightsEntry(char kind, int level, std::string_view caption, double right) {
  Value entry = Value::NewArray();
  entry.array() = {Value::Text(std::string(1, kind) + std::to_string(level) + std::string(caption)),
                   Value::Number(right)};
  return entry;
}

void AppendMenuEntries(const MenuItems& items, Value& entries, int level, int start, int end) {
  // Clamps the 1-based range to the list: with start 0, end 10 and three items, items 1 to 3 are
  // visited.
  const int last = std::min<int>(end, static_cast<int>(items.size()));
  for (int number = std::max(start, 1); number <= last; ++number) {
    kit::XMenuItem& item = *items[number - 1];
    if (IsSeparator(item)) continue;
    const double right = RightOf(item, "nId_Check");
    // A submenu always yields a folder entry, even with right 0, at level + 1, and its items go to
    // level + 2; with level 1 that gives folder "m2", its leaves "i3" and a nested folder "m4".
    if (item.has_submenu()) {
      entries.array().push_back(RightsEntry('m', level + 1, Caption(item.text()), right));
      const MenuItems& inner = item.submenu().items();
      AppendMenuEntries(inner, entries, level + 2, 1, static_cast<int>(inner.size()));
    } else if (right != 0) {
      entries.array().push_back(RightsEntry('i', level, Caption(item.text()), right));
    }
  }
}

Value ToolBarEntries(const kit::XToolBar& bar) {
  Value entries = Value::NewArray();
  entries.array().push_back(RightsEntry('m', 1, "Botones", 0));
  const auto& buttons = bar.buttons();
  // The last two buttons are never visited; with fewer than three buttons, last is 0 or less and
  // no button is.
  const int last = static_cast<int>(buttons.size()) - 2;
  for (int number = 1; number <= last; ++number) {
    const kit::XToolButton& button = *buttons[number - 1];
    if (button.separator() || !button.HasMember("cID_Check")) continue;
    const Value caption = button.Get("cID_Check");
    if (!caption.is_text() || caption.text().empty()) continue;
    Value entry = RightsEntry('i', 2, caption.text(), RightOf(button, "nID_Check"));
    // The third element is the caption itself, which ItemInsert matches against option captions.
    entry.array().push_back(caption);
    entries.array().push_back(std::move(entry));
  }
  return entries;
}

void RefreshMenuItems(const MenuItems& items, int start, int end) {
  const int last = std::min<int>(end, static_cast<int>(items.size()));
  for (int number = std::max(start, 1); number <= last; ++number) {
    kit::XMenuItem& item = *items[number - 1];
    if (IsSeparator(item)) continue;
    item.RequestState();
    // The submenu is walked only when its item is still enabled after RequestState, so the
    // contents of a disabled folder keep their previous state.
    if (item.has_submenu() && item.enabled()) {
      const MenuItems& inner = item.submenu().items();
      RefreshMenuItems(inner, 1, static_cast<int>(inner.size()));
    }
  }
}
