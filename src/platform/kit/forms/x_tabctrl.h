#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QSize>
#include <QString>

#include "platform/kit/app/x_component.h"

class QTabBar;
class QTabWidget;

namespace kit {

class XImageList;
class XTabItem;

// A tab control, in one of two styles:
//   - a folder (the default): each tab is a page (XTabItem created inside the control) that holds
//     its own controls;
//   - tabs over one client area (SetSharedClient before Create): the control's own controls (a
//     grid, say) fill the area under the row of tabs whichever tab is selected, and the tabs are
//     items added with AddItem, each with a text, a picture and a Cargo that says what the tab
//     stands for.
// Showing another tab raises OnChange (nIndex, nFromTab), both 1-based (nFromTab 0 when no tab
// was shown), and re-evaluates the enabling rule over the form; SetCurrentIndex shows a tab from
// code the same way, SetIndexQuietly without either.
//
// Tabs may show pictures of the control's image list and close buttons; the close rule lets
// only the tabs from a given position on close (a folder's first page stays).
class XTabCtrl : public XControl {
 public:
  explicit XTabCtrl(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  bool IsContainer() const override { return true; }

  // requires: called before Create.
  void SetSharedClient(bool shared) { shared_client_ = shared; }
  bool shared_client() const { return shared_client_; }

  // The folder's window (null in the shared style) and the row of tabs (either style).
  QTabWidget* tab_widget() const;
  QTabBar* tab_bar() const;
  QWidget* container_widget() const override;

  // 0-based position of the tab shown, -1 without tabs.
  int current_index() const;
  void SetCurrentIndex(int index);
  // Selects the tab (0-based) without raising OnChange or re-evaluating the form.
  void SetIndexQuietly(int index);
  int count() const;
  // The tab at 0-based `index` (a page, or an item of the shared style), or nullptr.
  XTabItem* item(int index) const;
  int IndexOf(const XTabItem* item) const;

  // Shared style: appends a tab (made by NewItem) and answers its item. requires: Create has run.
  std::shared_ptr<XTabItem> AddItem(const QString& text, int image = 0);

  // The tabs' pictures: empty at first, 16 x 16.
  XImageList& image_list() { return *image_list_; }
  void SetImageSize(int width, int height);
  // Shows picture `image` (from 1; 0 none) of the image list on tab `index` (0-based).
  void SetTabImage(int index, int image);

  // Close buttons on the tabs from `first_closable` (0-based) on; the others have none and never
  // close.
  void SetTabsClosable(bool closable, int first_closable = 1);
  // Closes tab `index` (0-based) when the close rule allows it: a page goes with its controls.
  // Answers whether it closed.
  bool CloseTab(int index);
  void LayoutDocked() override;

 protected:
  QWidget* MakeWidget(QWidget* parent) override;
  // The item of a new tab of the shared style.
  virtual std::shared_ptr<XTabItem> NewItem();

 private:
  friend class XTabItem;
  void CurrentChanged(int index);
  void ShowTabImage(int index);
  bool shared_client_ = false;
  QPointer<QWidget> client_;  // shared style: the area under the tabs
  std::vector<std::shared_ptr<XTabItem>> items_;  // shared style
  std::vector<int> tab_images_;
  std::shared_ptr<XImageList> image_list_;
  QSize image_size_{16, 16};
  int first_closable_ = 1;
  int last_index_ = -1;
  bool quiet_ = false;
};

// One tab: a page of a folder (created inside an XTabCtrl, it holds controls), or an item of the
// shared style (made by XTabCtrl::AddItem, without a window of its own). Its Cargo is the
// component's.
class XTabItem : public XControl {
 public:
  explicit XTabItem(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  bool IsContainer() const override { return true; }
  void SetText(const QString& text);
  QString text() const { return text_; }
  // The control the tab belongs to (nullptr before it is made).
  XTabCtrl* tab_ctrl() const { return tabs_; }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  friend class XTabCtrl;
  XTabCtrl* tabs_ = nullptr;  // owns this item (its controls or items_)
  QString text_;
};

}  // namespace kit
