#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/kit/app/key_map.h"
#include "platform/kit/app/x_component.h"

namespace kit {

// A list of texts with one selected item, or, in multi-selection mode, any number of them (each
// click toggles an item). Positions are 0-based; -1 is "no item". Items and selection are stored
// in the object, so they may be set before the window exists. A selection made by the user
// raises OnChange.
//
// Events: OnCreate (oSender) once the window exists; OnChange (oSender); OnDblClick (oSender)
// when an item is double-clicked; OnKeyDown (oSender, nKey, nFlags) for a key pressed in the
// list, with the virtual key and the flags 1 Shift, 2 Control, 4 Alt: an answer of 0 means the
// handler took the key, and the list's own handling (moving, type-ahead) does not follow.
//
// An item may be shut: it shows greyed with its own tooltip and can be neither selected nor
// made current, by the user or by the selecting calls.
//
// xbase members: cText (the current item's text, "" when none), lMultipleSel (the
// multi-selection mode).
class XListBox : public XControl {
 public:
  explicit XListBox(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(XControl& parent) override;
  void SetItems(const QStringList& items);
  void AddItem(const QString& item);
  const QStringList& items() const { return items_; }
  // The current item's text; "" when there is none.
  QString current_text() const;
  // Shuts item `index` (greyed, with `tooltip`; it loses its selection) or opens it again.
  void SetItemShut(int index, bool shut, const QString& tooltip = QString());
  bool IsItemShut(int index) const;
  // Selects the item at `index`; anything outside the items clears the selection.
  void Select(int index);
  int selected_index() const { return selected_; }

  // Multi-selection mode. Switching it keeps the current item (in single mode the selected one)
  // and clears the multi-selection flags.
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

  // A key pressed in the list: raises OnKeyDown; answers true when the handler took the key.
  virtual bool KeyDown(const VirtualKeyPress& key);
  // An item was double-clicked: raises OnDblClick.
  virtual void DoubleClicked();

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void Show();

  void ShowSelection();

  QStringList items_;
  int selected_ = -1;
  bool multi_select_ = false;
  std::vector<bool> chosen_;  // multi-selection mode: one flag per item
  std::vector<bool> shut_;            // one flag per item (see SetItemShut)
  std::vector<QString> shut_tips_;  // the tooltip of each shut item
};

}  // namespace kit
