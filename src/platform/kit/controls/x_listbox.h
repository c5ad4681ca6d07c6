#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/kit/app/x_component.h"

namespace kit {

// A list of texts with one selected item, or, in multi-selection mode, any number of them (each
// click toggles an item). Positions are 0-based; -1 is "no item". Items and selection are stored
// in the object, so they may be set before the window exists. A selection made by the user
// raises OnChange.
class XListBox : public XControl {
 public:
  explicit XListBox(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(XControl& parent) override;
  void SetItems(const QStringList& items);
  void AddItem(const QString& item);
  const QStringList& items() const { return items_; }
  // Selects the item at `index`; anything outside the items clears the selection.
  void Select(int index);
  int selected_index() const { return selected_; }

  // Multi-selection mode; switching it clears the selection.
  void SetMultiSelect(bool multi_select);
  bool multi_select() const { return multi_select_; }
  // In multi-selection mode: whether the item is selected, and selecting or deselecting one or
  // every item. In single mode SetSelected(i, true) is Select(i).
  bool IsSelected(int index) const;
  void SetSelected(int index, bool selected);
  void SetAllSelected(bool selected);

  // The list box's find-by-prefix: the first item whose text begins with `prefix` (letters
  // compared without regard to case), searching from the item after `start` to the end and then
  // from the top back to `start`; -1 (or any position outside the list) searches the whole list
  // from the top. Answers the item's position, or -1 when none matches.
  int FindPrefix(const QString& prefix, int start) const;
  // The same search; the item found is selected (nothing changes when none is found).
  int SelectPrefix(const QString& prefix, int start);

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void Show();

  void ShowSelection();

  QStringList items_;
  int selected_ = -1;
  bool multi_select_ = false;
  std::vector<bool> chosen_;  // multi-selection mode: one flag per item
};

}  // namespace kit
