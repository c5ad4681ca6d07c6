/*
 * Binds the tree_forms operations to this view's model and uses the model's root for a null
 * parent. Setting states by name or from a list passes a callback that raises OnCheckStateChanged
 * for each item set; setting all passes none. Ctrl+T and Ctrl+N check or uncheck the whole tree.
 */
#include "screen/controls/ttreeview.h"

#include "screen/controls/tree_forms.h"

TTreeView::TTreeView(std::shared_ptr<const xbase::ClassInfo> info) : XTreeView(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TTreeView::Class() {
  static const auto info = xbase::ClassBuilder<TTreeView>("TTREEVIEW", XTreeView::Class()).Build();
  return info;
}

size_t TTreeView::CreateFromArray(const xbase::Array& items, kit::CheckTreeNode* under, size_t item, int tree_level) {
  return CreateTreeFromArray(model(), items, under, item, tree_level);
}

QString TTreeView::GetItems(const kit::CheckTreeNode* parent, int level) const {
  // The const_cast reaches model() from this const method; TreeItemsText only reads the nodes it
  // gets.
  auto& self = const_cast<TTreeView&>(*this);
  return TreeItemsText(parent != nullptr ? *parent : self.model().root(), level);
}

void TTreeView::ItemChecked(kit::CheckTreeNode* parent, bool checked) {
  SetAllChecked(model(), parent != nullptr ? *parent : model().root(), checked);
}

void TTreeView::ItemCheckedbyName(const QString& item, kit::CheckTreeNode* parent, bool checked) {
  SetCheckedByName(model(), parent != nullptr ? *parent : model().root(), item, checked,
                   [this](kit::CheckTreeNode& node) { RaiseCheckStateChanged(node); });
}

QString TTreeView::Checked2Str(const kit::CheckTreeNode* parent, const QString& separator) const {
  auto& self = const_cast<TTreeView&>(*this);
  return CheckedText(parent != nullptr ? *parent : self.model().root(), separator);
}

std::vector<bool> TTreeView::Checked2Array() const {
  auto& self = const_cast<TTreeView&>(*this);
  // Always the whole tree, from the root.
  return CheckedList(self.model().root());
}

size_t TTreeView::CheckedFromArray(const std::vector<bool>& checkeds, size_t item, kit::CheckTreeNode* parent) {
  return SetCheckedFromList(model(), parent != nullptr ? *parent : model().root(), checkeds, item,
                            [this](kit::CheckTreeNode& node) { RaiseCheckStateChanged(node); });
}

void TTreeView::WMKeyDown(const kit::VirtualKeyPress& key) {
  // Only Ctrl without Alt counts; Ctrl+Alt and unmodified keys are ignored here.
  if (!key.ctrl || key.alt) return;
  // A null parent means the root; SetAllChecked raises no events.
  if (key.virtual_key == 'T') ItemChecked(nullptr, true);
  if (key.virtual_key == 'N') ItemChecked(nullptr, false);
}
