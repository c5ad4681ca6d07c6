#pragma once

#include <memory>
#include <vector>

#include <QFrame>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QPushButton>

#include "platform/kit/app/x_component.h"

namespace kit {

class XExplorerBar;
class XImageList;
class XOptionList;

// One clickable option of an explorer bar's list. An option may have sub-options, shown
// indented under it. Clicking raises OnClick. An option may show a picture of its list's image
// list, be a check item (each click flips its check mark before OnClick), or be a separator
// line (no text, never clicked, skipped by the enabling walks of its windows). An option takes
// no focus: a click leaves it where it was, so the action sees the control the user worked in.
class XOptionItem : public XComponent {
 public:
  explicit XOptionItem(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Appends the option to `list`, under `parent_item` when given. requires: held by a
  // std::shared_ptr; called once.
  void Create(XOptionList& list, const QString& text, XOptionItem* parent_item = nullptr);
  // An option without a window (for rules applied before the bar is shown).
  void AddSubItem(std::shared_ptr<XOptionItem> item) { sub_items_.push_back(std::move(item)); }
  const std::vector<std::shared_ptr<XOptionItem>>& sub_items() const { return sub_items_; }
  QPushButton* button() const { return button_.data(); }
  void SetEnabled(bool enabled) override;

  QString text() const;
  void SetText(const QString& text);
  // Position (from 1) in the list's image list; 0 shows none.
  void SetImage(int image);
  int image() const { return image_; }
  void SetCheckItem(bool check_item);
  bool check_item() const { return check_item_; }
  void SetChecked(bool checked);
  bool checked() const;
  bool separator() const { return separator_; }
  // Runs what a click runs, when the option is enabled: the check mark flips on a check item,
  // then OnClick.
  void Click();

 private:
  friend class XOptionList;
  void ShowImage();
  QPointer<QPushButton> button_;
  std::vector<std::shared_ptr<XOptionItem>> sub_items_;
  XOptionList* list_ = nullptr;  // the list holding the option; outlives it
  QString text_;
  int depth_ = 0;
  int image_ = 0;
  bool check_item_ = false;
  bool checked_ = false;
  bool separator_ = false;
};

// A titled list of options inside an explorer bar.
class XOptionList : public XComponent {
 public:
  explicit XOptionList(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  // Appends the list to `bar`. requires: held by a std::shared_ptr; called once.
  void Create(XExplorerBar& bar, const QString& title);
  QFrame* frame() const { return frame_.data(); }
  const std::vector<std::shared_ptr<XOptionItem>>& items() const { return items_; }
  void AppendItem(std::shared_ptr<XOptionItem> item) { items_.push_back(std::move(item)); }
  // Appends a separator line and answers it.
  std::shared_ptr<XOptionItem> AddSeparator();

  // The pictures the options show; empty at first, images of 16 x 16 unless SetImageSize.
  XImageList& image_list() { return *image_list_; }
  void SetImageSize(int width, int height);
  QSize image_size() const { return image_size_; }
  // The height of one option (pixels); every option takes it. 0 (the default): each its own.
  void SetItemHeight(int height);
  int item_height() const { return item_height_; }
  // The list's height: what its layout asks for; the list grows as options are added.
  int height() const { return height_; }
  void SetHeight(int height);
  // The hot style (how a hovered option looks): kept for the layout; 0 plain, 2 underlined.
  int hot_style = 0;

 private:
  QPointer<QFrame> frame_;
  std::vector<std::shared_ptr<XOptionItem>> items_;
  std::shared_ptr<XImageList> image_list_;
  QSize image_size_{16, 16};
  int item_height_ = 0;
  int height_ = 0;
};

// A bar of option lists, docked at the left of its form.
class XExplorerBar : public XControl {
 public:
  explicit XExplorerBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  const std::vector<std::shared_ptr<XOptionList>>& lists() const { return lists_; }
  void AppendList(std::shared_ptr<XOptionList> list);
  // Sets the bar's width and lays the form out again.
  void SetWidth(int width);

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  std::vector<std::shared_ptr<XOptionList>> lists_;
};

}  // namespace kit
