#pragma once

#include <memory>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QString>

#include "platform/kit/app/x_component.h"

class QMenuBar;

namespace kit {

class XMenu;
class XMenuBar;

// One item of a menu or of a menu bar: a command (OnClick) or the title of a submenu. `message` is the item's
// help text (`cMessage`), which the form may show while the item is hovered. Each time a menu
// opens, the kit applies RequestState to every item of that menu and of its submenus: an
// OnCheckState answer other than nil becomes the enabled state.
class XMenuItem : public XComponent {
 public:
  explicit XMenuItem(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Adds the item at the end of `menu`. requires: held by a std::shared_ptr; called once.
  virtual void Create(XMenu& menu, const QString& text, bool separator = false);
  // Adds the item at the end of the menu bar `bar`: a command, or a drop-down once it has a
  // submenu. requires: as above.
  virtual void Create(XMenuBar& bar, const QString& text, bool separator = false);

  QAction* action() const { return action_; }
  // The menu the item sits in; nullptr for an item of a menu bar.
  XMenu* menu() const { return menu_; }
  QString text() const;
  // The submenu under this item, made on first use.
  XMenu& submenu();
  bool has_submenu() const { return submenu_ != nullptr; }
  int id() const { return id_; }
  const QString& message() const { return message_; }
  void set_message(const QString& message) { message_ = message; }

  void SetEnabled(bool enabled) override;
  void RequestState() override;

  // A check mark beside the text: a checkable item flips its mark when chosen, before OnClick.
  void SetCheckable(bool checkable);
  bool checkable() const;
  void SetChecked(bool checked);
  bool checked() const;
  // Runs what choosing the item runs (the mark flips on a checkable item, then OnClick).
  void Click();

 private:
  void Connect();
  QPointer<QAction> action_;
  XMenu* menu_ = nullptr;
  XControl* owner_ = nullptr;  // the window that owns the menus: a form or a menu bar
  std::shared_ptr<XMenu> submenu_;
  QString message_;
  int id_ = 0;
};

// A menu: a drop-down of a menu bar, a submenu or a pop-up. Its window belongs to the window of
// `owner` (a form or a menu bar), whose form hears of the items hovered (XForm::MenuHovered).
class XMenu : public XComponent {
 public:
  explicit XMenu(XControl& owner, std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XMenu() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  QMenu* qmenu() const { return menu_.data(); }
  const std::vector<std::shared_ptr<XMenuItem>>& items() const { return items_; }
  void AppendItem(std::shared_ptr<XMenuItem> item) { items_.push_back(std::move(item)); }
  // RequestState over the items of this menu and of its submenus, at any depth.
  void RequestItemsState();
  // The item with `id` in this menu or its submenus, or nullptr.
  XMenuItem* FindItem(int id);
  // The item of `action` in this menu or its submenus, or nullptr.
  XMenuItem* FindItem(const QAction* action);
  XControl* owner() const { return owner_; }

  // Adds an item (a separator when `separator`) at the end, its click handled by `on_click`.
  std::shared_ptr<XMenuItem> AddItem(const QString& text, Handler on_click = {}, bool separator = false);
  // The default item, shown in bold (one per menu; nullptr removes it).
  void SetDefaultItem(XMenuItem* item);
  XMenuItem* default_item() const;
  // Shows the menu as a pop-up at `global_pos` (screen coordinates) and waits until it closes;
  // the chosen item has run its OnClick by then. Answers the chosen item, nullptr for none.
  XMenuItem* Popup(const QPoint& global_pos);
  // The same at the mouse position.
  XMenuItem* PopupAtMouse();

 private:
  XControl* owner_;  // outlives the menu: the owner holds it
  QPointer<QMenu> menu_;
  std::vector<std::shared_ptr<XMenuItem>> items_;
};

// The menu bar of a form, docked at the top. Its top items are XMenuItems in bar order: a
// drop-down is an item with a submenu, a command item ("&Salir") has none.
class XMenuBar : public XControl {
 public:
  explicit XMenuBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  QMenuBar* menu_bar() const;
  // Adds a drop-down titled `text` and answers its menu.
  std::shared_ptr<XMenu> AddMenu(const QString& text);
  const std::vector<std::shared_ptr<XMenuItem>>& items() const { return items_; }
  void AppendItem(std::shared_ptr<XMenuItem> item) { items_.push_back(std::move(item)); }
  // The item with `id` on the bar or in any drop-down, or nullptr.
  XMenuItem* FindItem(int id);

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  std::vector<std::shared_ptr<XMenuItem>> items_;
};

}  // namespace kit
