/*
 * Builds the tab control in either of its two styles and keeps the row of tabs, the tab items and
 * the tab pictures in step. In the folder style the window is a QTabWidget whose pages are the
 * windows of XTabItem controls created inside it. In the shared style the window is a holder with
 * a QTabBar named tabRow above a DockingWidget client area, and the items live in items_. Both
 * styles send the bar's currentChanged to CurrentChanged, which tracks last_index_ and raises
 * OnChange unless quiet_ is set, and send its close requests to CloseTab. tab_images_ is indexed
 * like the tabs, so adding and closing tabs keep it aligned with the bar.
 */
#include "platform/kit/forms/x_tabctrl.h"

#include <algorithm>
#include <cassert>

#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/forms/x_imagelist.h"

namespace kit {
namespace {

// A window that lays out the docked controls of its control whenever it is resized: a folder
// page, or the client area of the shared style.
class DockingWidget final : public QWidget {
 public:
  DockingWidget(std::weak_ptr<xbase::Object> control, QWidget* parent) : QWidget(parent), control_(std::move(control)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The control may already be gone when a late resize arrives; then the lock fails and nothing
    // is laid out.
    if (auto self = std::static_pointer_cast<XControl>(control_.lock())) RunAtBoundary([&] { self->LayoutDocked(); });
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

// The image list is made with the control, empty, so image_list() can be filled before Create.
XTabCtrl::XTabCtrl(std::shared_ptr<const xbase::ClassInfo> info)
    : XControl(std::move(info)), image_list_(std::make_shared<XImageList>()) {}

std::shared_ptr<const xbase::ClassInfo> XTabCtrl::Class() {
  static const auto info = xbase::ClassBuilder<XTabCtrl>("XTABCTRL", XControl::Class()).Build();
  return info;
}

// Both lambdas hold only a weak reference, so a signal that arrives after the control is destroyed
// does nothing. Each connection has the widget as its context, so it ends when that widget goes.
// CloseTab's answer is dropped: its close rule decides whether the tab actually goes.
QWidget* XTabCtrl::MakeWidget(QWidget* parent) {
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  auto changed = [weak_self](int index) {
    if (auto self = std::static_pointer_cast<XTabCtrl>(weak_self.lock())) self->CurrentChanged(index);
  };
  auto close_requested = [weak_self](int index) {
    auto self = std::static_pointer_cast<XTabCtrl>(weak_self.lock());
    if (self) RunAtBoundary([&] { (void)self->CloseTab(index); });
  };
  // Folder style: the QTabWidget is the window itself, and XTabItem::MakeWidget adds each page to
  // it.
  if (!shared_client_) {
    auto* tabs = new QTabWidget(parent);
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, changed);
    QObject::connect(tabs, &QTabWidget::tabCloseRequested, tabs, close_requested);
    return tabs;
  }
  // Shared style: the bar sits over the client area with no margins or spacing, and the client
  // gets stretch 1 so it takes all the height the bar leaves. The object name tabRow is how
  // tab_bar finds the bar again.
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QTabBar(holder);
  bar->setObjectName(QStringLiteral("tabRow"));
  bar->setExpanding(false);
  bar->setDrawBase(true);
  layout->addWidget(bar);
  // Because the client area is tied to this control, resizing it lays out the control's docked
  // controls through LayoutDocked.
  client_ = new DockingWidget(weak_self, holder);
  layout->addWidget(client_, 1);
  QObject::connect(bar, &QTabBar::currentChanged, bar, changed);
  QObject::connect(bar, &QTabBar::tabCloseRequested, bar, close_requested);
  return holder;
}

std::shared_ptr<XTabItem> XTabCtrl::NewItem() { return std::make_shared<XTabItem>(); }

QTabWidget* XTabCtrl::tab_widget() const { return shared_client_ ? nullptr : qobject_cast<QTabWidget*>(widget()); }

QTabBar* XTabCtrl::tab_bar() const {
  if (widget() == nullptr) return nullptr;
  if (QTabWidget* tabs = tab_widget()) return tabs->tabBar();
  // The search covers only the holder's direct children, so a tab bar inside one of the client
  // area's controls is never taken for the row of tabs.
  return widget()->findChild<QTabBar*>(QStringLiteral("tabRow"), Qt::FindDirectChildrenOnly);
}

// In the shared style, controls created inside the tab control go into the client area, not into
// the holder.
QWidget* XTabCtrl::container_widget() const { return shared_client_ ? client_.data() : widget(); }

int XTabCtrl::current_index() const { return tab_bar() != nullptr ? tab_bar()->currentIndex() : -1; }

// Both paths end in currentChanged and so in CurrentChanged, which raises OnChange as a user's
// click would. Qt emits nothing when the index does not change.
void XTabCtrl::SetCurrentIndex(int index) {
  if (QTabWidget* tabs = tab_widget()) return tabs->setCurrentIndex(index);
  if (QTabBar* bar = tab_bar()) bar->setCurrentIndex(index);
}

// last_index_ is read back afterwards, so it is right even when no signal came because the index
// was already shown or out of range.
void XTabCtrl::SetIndexQuietly(int index) {
  quiet_ = true;
  SetCurrentIndex(index);
  quiet_ = false;
  last_index_ = current_index();
}

// last_index_ is updated even when quiet, so the next event reports the right tab it came from.
// Both values go out 1-based, so a previous index of -1 becomes 0. Example: going from the first
// tab to the third raises OnChange(3, 1).
void XTabCtrl::CurrentChanged(int index) {
  const int from = last_index_;
  last_index_ = index;
  if (quiet_) return;
  RunAtBoundary([&] {
    const xbase::Value args[] = {xbase::Value::Integer(index + 1), xbase::Value::Integer(from + 1)};
    RaiseEvent("OnChange", args);
    if (XForm* owner_form = form()) owner_form->RequestFormState();
  });
}

int XTabCtrl::count() const { return tab_bar() != nullptr ? tab_bar()->count() : 0; }

// The range is checked against count() first, so the folder's widget(index) is always valid.
// Shared-style positions map straight to items_. Folder pages are found by matching each child
// control's window to the page.
XTabItem* XTabCtrl::item(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  if (shared_client_) return index < static_cast<int>(items_.size()) ? items_[index].get() : nullptr;
  QWidget* page = tab_widget()->widget(index);
  for (const auto& control : controls()) {
    if (control->widget() == page) return dynamic_cast<XTabItem*>(control.get());
  }
  return nullptr;
}

int XTabCtrl::IndexOf(const XTabItem* wanted) const {
  for (int i = 0; i < count(); ++i) {
    if (item(i) == wanted) return i;
  }
  return -1;
}

std::shared_ptr<XTabItem> XTabCtrl::AddItem(const QString& text, int image) {
  assert(shared_client_ && "items belong to tabs over one client area");
  QTabBar* bar = tab_bar();
  if (bar == nullptr) return nullptr;
  auto tab = NewItem();
  tab->tabs_ = this;
  tab->text_ = text;
  // The item joins items_ before the bar gets its tab, so item(index) covers every tab the bar
  // has.
  items_.push_back(tab);
  {
    // The first tab added becomes current; that is no change the window asked for.
    quiet_ = true;
    bar->addTab(text);
    quiet_ = false;
    // The value is read back because the first tab becomes current (0) while later tabs leave the
    // current tab unchanged.
    last_index_ = bar->currentIndex();
  }
  // The picture is set after addTab because ShowTabImage ignores positions the bar does not have
  // yet.
  SetTabImage(bar->count() - 1, image);
  // A closable bar gives every new tab a close button; tabs below first_closable_ lose it again.
  if (bar->tabsClosable() && bar->count() - 1 < first_closable_) {
    bar->setTabButton(bar->count() - 1, QTabBar::RightSide, nullptr);
  }
  return tab;
}

void XTabCtrl::SetImageSize(int width, int height) {
  image_size_ = QSize(width, height);
  if (QTabBar* bar = tab_bar()) bar->setIconSize(image_size_);
}

// Missing positions are filled with 0 (no picture). Example: SetTabImage(3, 2) on an empty vector
// gives {0, 0, 0, 2}. A position the bar lacks is only stored, and a folder page added there later
// shows it.
void XTabCtrl::SetTabImage(int index, int image) {
  if (index < 0) return;
  if (static_cast<int>(tab_images_.size()) <= index) tab_images_.resize(index + 1, 0);
  tab_images_[index] = image;
  ShowTabImage(index);
}

void XTabCtrl::ShowTabImage(int index) {
  QTabBar* bar = tab_bar();
  if (bar == nullptr || index >= bar->count()) return;
  const int image = index < static_cast<int>(tab_images_.size()) ? tab_images_[index] : 0;
  bar->setTabIcon(index, image > 0 ? image_list_->image(image) : QIcon());
}

// first_closable_ is stored even without a bar, so tabs added later follow it. Example:
// first_closable 1 on three tabs removes only tab 0's button.
void XTabCtrl::SetTabsClosable(bool closable, int first_closable) {
  first_closable_ = first_closable;
  QTabBar* bar = tab_bar();
  if (bar == nullptr) return;
  bar->setTabsClosable(closable);
  if (!closable) return;
  for (int i = 0; i < std::min(first_closable, bar->count()); ++i) bar->setTabButton(i, QTabBar::RightSide, nullptr);
}

// The close rule is checked even when close buttons are off. The item is looked up before removal,
// since removal shifts later positions down.
bool XTabCtrl::CloseTab(int index) {
  if (index < first_closable_ || index >= count()) return false;
  XTabItem* closing = item(index);
  if (QTabWidget* tabs = tab_widget()) {
    tabs->removeTab(index);
    // The page's window goes with it.
    if (closing != nullptr) (void)RemoveControl(closing);
  } else {
    tab_bar()->removeTab(index);
    if (index < static_cast<int>(items_.size())) items_.erase(items_.begin() + index);
  }
  // The picture entry goes too, so the later tabs keep their own pictures.
  if (index < static_cast<int>(tab_images_.size())) tab_images_.erase(tab_images_.begin() + index);
  last_index_ = current_index();
  return true;
}

// Only the shared style has a client area to lay out here.
void XTabCtrl::LayoutDocked() {
  if (!shared_client_) return;
  if (client_ != nullptr) (void)LayoutDockedControls(*this, client_->rect());
}

XTabItem::XTabItem(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XTabItem::Class() {
  static const auto info = xbase::ClassBuilder<XTabItem>("XTABITEM", XControl::Class()).Build();
  return info;
}

// The parent window must be the folder's QTabWidget. tabs_ is taken from the parent control, so it
// stays null when this item is not created inside an XTabCtrl.
QWidget* XTabItem::MakeWidget(QWidget* parent) {
  tabs_ = dynamic_cast<XTabCtrl*>(this->parent());
  auto* tabs = qobject_cast<QTabWidget*>(parent);
  assert(tabs != nullptr && "a folder page goes inside a folder");
  auto* page = new DockingWidget(weak_from_this(), parent);
  if (tabs != nullptr) {
    // The folder shows the first page as it is added; the enabling walk must not run while
    // the page is still being built, so the signal waits.
    const QSignalBlocker blocker(tabs);
    tabs->addTab(page, text_);
    if (tabs_ != nullptr) {
      // With the signal blocked, CurrentChanged never sees the first page become current, so
      // last_index_ is taken from the folder here. Later pages leave it as it is.
      if (tabs_->last_index_ < 0) tabs_->last_index_ = tabs->currentIndex();
      const int index = tabs->count() - 1;
      tabs_->ShowTabImage(index);
      if (tabs->tabsClosable() && index < tabs_->first_closable_) {
        tabs->tabBar()->setTabButton(index, QTabBar::RightSide, nullptr);
      }
    }
  }
  return page;
}

// The text is kept even before the tab exists, because MakeWidget uses text_ when it adds the
// page.
void XTabItem::SetText(const QString& text) {
  text_ = text;
  if (tabs_ == nullptr) return;
  const int index = tabs_->IndexOf(this);
  if (index >= 0 && tabs_->tab_bar() != nullptr) tabs_->tab_bar()->setTabText(index, text);
}

}  // namespace kit
