/*
 * Wraps Qt menus for the kit: each XMenuItem owns a QAction in a QMenu or QMenuBar, carries a
 * unique id and raises OnClick when its action triggers. XMenu keeps its items in order, refreshes
 * their enabled state as it opens and tells the owner's form which item is hovered. XMenuBar keeps
 * its top items, whose submenus are the drop-downs. Lookups by id or by action search submenus
 * depth first.
 */
#include "platform/kit/forms/x_menu.h"

#include <atomic>

#include <QAction>
#include <QCursor>
#include <QFont>
#include <QMenu>
#include <QMenuBar>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/forms/x_form.h"
#include "platform/xbase/convert.h"

namespace kit {
namespace {

// Each XMenuItem takes the next number in its constructor.
int NextItemId() {
  // Windows numbers menu commands from 1; the numbers only need to be unique per process.
  static std::atomic<int> next_id{1};
  return next_id++;
}

}  // namespace

XMenuItem::XMenuItem(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)), id_(NextItemId()) {}

std::shared_ptr<const xbase::ClassInfo> XMenuItem::Class() {
  static const auto info = xbase::ClassBuilder<XMenuItem>("XMENUITEM", XComponent::Class()).Build();
  return info;
}

// The item takes the menu's owner, on which any later submenu is built, and the menu's list keeps
// the item alive.
void XMenuItem::Create(XMenu& menu, const QString& text, bool separator) {
  menu_ = &menu;
  owner_ = menu.owner();
  QMenu* qmenu = menu.qmenu();
  action_ = separator ? qmenu->addSeparator() : qmenu->addAction(text);
  Connect();
  menu.AppendItem(std::static_pointer_cast<XMenuItem>(shared_from_this()));
}

// A bar item has no menu and the bar is its owner, so its drop-down's QMenu is a child of the bar
// widget.
void XMenuItem::Create(XMenuBar& bar, const QString& text, bool separator) {
  owner_ = &bar;
  QMenuBar* menu_bar = bar.menu_bar();
  action_ = separator ? menu_bar->addSeparator() : menu_bar->addAction(text);
  Connect();
  bar.AppendItem(std::static_pointer_cast<XMenuItem>(shared_from_this()));
}

// The slot holds the item weakly and lives as long as the action, so a trigger after the item is
// gone does nothing.
void XMenuItem::Connect() {
  action_->setEnabled(enabled());
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  QObject::connect(action_, &QAction::triggered, action_, [weak_self] {
    auto self = std::static_pointer_cast<XMenuItem>(weak_self.lock());
    if (self) RunAtBoundary([&] { self->RaiseEvent("OnClick"); });
  });
}

QString XMenuItem::text() const { return action_ ? action_->text() : QString(); }

// The submenu is built on the item's owner, so Create must come first. Attaching its QMenu to the
// action turns the item into a submenu title.
XMenu& XMenuItem::submenu() {
  if (!submenu_) {
    submenu_ = std::make_shared<XMenu>(*owner_);
    if (action_) action_->setMenu(submenu_->qmenu());
  }
  return *submenu_;
}

void XMenuItem::SetEnabled(bool enabled) {
  XComponent::SetEnabled(enabled);
  if (action_) action_->setEnabled(enabled);
}

// With no handler, or with a nil answer, the state stays as it is; any other answer is converted
// to a logical as lEnabled.
void XMenuItem::RequestState() {
  if (!IsEventAssigned("OnCheckState")) return;
  xbase::Value answer = RaiseEvent("OnCheckState");
  if (answer.is_nil()) return;
  SetEnabled(xbase::ConvertForMember(answer, xbase::MemberType::kLogical, "lEnabled").logical());
}

void XMenuItem::SetCheckable(bool checkable) {
  if (action_) action_->setCheckable(checkable);
}

bool XMenuItem::checkable() const { return action_ && action_->isCheckable(); }

// Checking makes the action checkable first, since Qt does not check a non-checkable action;
// unchecking leaves it checkable.
void XMenuItem::SetChecked(bool checked) {
  if (!action_) return;
  if (checked) action_->setCheckable(true);
  action_->setChecked(checked);
}

bool XMenuItem::checked() const { return action_ && action_->isChecked(); }

void XMenuItem::Click() {
  if (action_ && action_->isEnabled()) action_->trigger();
}

XMenu::XMenu(XControl& owner, std::shared_ptr<const xbase::ClassInfo> info)
    : XComponent(std::move(info)), owner_(&owner), menu_(new QMenu(owner.widget())) {
  // The lambdas hold the menu weakly: the window may outlive this object by a moment.
  QMenu* qmenu = menu_.data();
  // Each handler compares menu_ with the captured window; the destructor clears menu_ before the
  // window is deleted later, so signals that arrive late are dropped.
  QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [this, qmenu] {
    if (menu_ != qmenu) return;
    RunAtBoundary([&] { RequestItemsState(); });
  });
  // Separators, unknown actions and an owner without a form send nothing.
  QObject::connect(qmenu, &QMenu::hovered, qmenu, [this, qmenu](QAction* action) {
    if (menu_ != qmenu) return;
    XMenuItem* item = FindItem(action);
    XForm* form = owner_->form();
    if (item != nullptr && form != nullptr) RunAtBoundary([&] { form->MenuHovered(item, this); });
  });
  QObject::connect(qmenu, &QMenu::aboutToHide, qmenu, [this, qmenu] {
    if (menu_ != qmenu) return;
    XForm* form = owner_->form();
    if (form != nullptr) RunAtBoundary([&] { form->MenuHovered(nullptr, nullptr); });
  });
}

XMenu::~XMenu() {
  // Cut the window's callbacks into this object before it goes.
  if (menu_ && WindowsAlive()) {
    QMenu* qmenu = menu_.data();
    // Clearing menu_ first makes the handlers' guard fail for any signal still queued; the event
    // loop deletes the window itself.
    menu_ = nullptr;
    qmenu->disconnect();
    qmenu->deleteLater();
  }
}

std::shared_ptr<const xbase::ClassInfo> XMenu::Class() {
  static const auto info = xbase::ClassBuilder<XMenu>("XMENU", XComponent::Class()).Build();
  return info;
}

void XMenu::RequestItemsState() {
  for (const auto& item : items_) {
    item->RequestState();
    if (item->has_submenu()) item->submenu().RequestItemsState();
  }
}

XMenuItem* XMenu::FindItem(int id) {
  for (const auto& item : items_) {
    if (item->id() == id) return item.get();
    if (item->has_submenu()) {
      if (XMenuItem* found = item->submenu().FindItem(id)) return found;
    }
  }
  return nullptr;
}

XMenuItem* XMenu::FindItem(const QAction* action) {
  for (const auto& item : items_) {
    if (item->action() == action) return item.get();
    if (item->has_submenu()) {
      if (XMenuItem* found = item->submenu().FindItem(action)) return found;
    }
  }
  return nullptr;
}

std::shared_ptr<XMenuItem> XMenu::AddItem(const QString& text, Handler on_click, bool separator) {
  auto item = std::make_shared<XMenuItem>();
  item->Create(*this, text, separator);
  if (on_click.assigned()) item->SetEvent("OnClick", std::move(on_click));
  return item;
}

// Resets the bold of every created item, so at most one item is bold; nullptr leaves none bold.
void XMenu::SetDefaultItem(XMenuItem* item) {
  if (!menu_) return;
  for (const auto& listed : items_) {
    if (listed->action() == nullptr) continue;
    QFont font = listed->action()->font();
    font.setBold(listed.get() == item);
    listed->action()->setFont(font);
  }
  menu_->setDefaultAction(item != nullptr ? item->action() : nullptr);
}

XMenuItem* XMenu::default_item() const {
  if (!menu_) return nullptr;
  QAction* action = menu_->defaultAction();
  for (const auto& item : items_) {
    if (action != nullptr && item->action() == action) return item.get();
  }
  return nullptr;
}

XMenuItem* XMenu::Popup(const QPoint& global_pos) {
  if (!menu_) return nullptr;
  // exec blocks until the menu closes and answers nullptr when nothing was chosen.
  QAction* chosen = menu_->exec(global_pos);
  if (chosen == nullptr) return nullptr;
  return FindItem(chosen);
}

XMenuItem* XMenu::PopupAtMouse() { return Popup(QCursor::pos()); }

XMenuBar::XMenuBar(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) { set_align(Align::kTop); }

std::shared_ptr<const xbase::ClassInfo> XMenuBar::Class() {
  static const auto info = xbase::ClassBuilder<XMenuBar>("XMENUBAR", XControl::Class()).Build();
  return info;
}

QWidget* XMenuBar::MakeWidget(QWidget* parent) { return new QMenuBar(parent); }

QMenuBar* XMenuBar::menu_bar() const { return qobject_cast<QMenuBar*>(widget()); }

std::shared_ptr<XMenu> XMenuBar::AddMenu(const QString& text) {
  auto item = std::make_shared<XMenuItem>();
  item->Create(*this, text);
  item->submenu().qmenu()->setTitle(text);
  // An aliasing pointer: it points at the submenu but owns the item, which the bar's list also
  // holds.
  return std::shared_ptr<XMenu>(item, &item->submenu());
}

XMenuItem* XMenuBar::FindItem(int id) {
  for (const auto& item : items_) {
    if (item->id() == id) return item.get();
    if (item->has_submenu()) {
      if (XMenuItem* found = item->submenu().FindItem(id)) return found;
    }
  }
  return nullptr;
}

}  // namespace kit
