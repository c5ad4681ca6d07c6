#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "platform/kit/controls/x_treeview.h"
#include "platform/xbase/value.h"

// The system's tree view with check boxes: built from the array form, written out in the text
// form, with its check states as a text or a list (see tree_forms.h). Ctrl+T checks every item
// and Ctrl+N unchecks every item, without events. `parent` arguments default to the root (the
// whole tree).
class TTreeView : public kit::XTreeView {
 public:
  explicit TTreeView(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  size_t CreateFromArray(const xbase::Array& items, kit::CheckTreeNode* under = nullptr, size_t item = 1,
                         int tree_level = 1);
  QString GetItems(const kit::CheckTreeNode* parent = nullptr, int level = 1) const;
  void ItemChecked(kit::CheckTreeNode* parent, bool checked);
  // Raises OnCheckStateChanged for each item it sets.
  void ItemCheckedbyName(const QString& item, kit::CheckTreeNode* parent = nullptr, bool checked = true);
  QString Checked2Str(const kit::CheckTreeNode* parent = nullptr, const QString& separator = QString()) const;
  std::vector<bool> Checked2Array() const;
  // Raises OnCheckStateChanged for each item it sets. Answers the position after the last
  // element used.
  size_t CheckedFromArray(const std::vector<bool>& checkeds, size_t item = 1, kit::CheckTreeNode* parent = nullptr);

  void WMKeyDown(const kit::VirtualKeyPress& key);
  void KeyDown(const kit::VirtualKeyPress& key) override { WMKeyDown(key); }
};
