/*
 * Keeps a tree of checkable captions and presents it to Qt views through the QAbstractItemModel
 * interface. Each node owns its children through unique_ptr and points back to its parent. Each
 * model index carries its node's address as internal pointer, so index, parent and data reach
 * nodes directly, while IndexOf finds a node's row by searching its siblings. SetChecked and
 * setData repaint the node and every ancestor, because an ancestor's shown state depends on what
 * is below it; only setData emits itemCheckToggled.
 */
#include "platform/kit/controls/check_tree_model.h"

#include <algorithm>

#include <QFont>

namespace kit {

CheckTreeModel::CheckTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

CheckTreeModel::~CheckTreeModel() = default;

CheckTreeNode* CheckTreeModel::AddItem(CheckTreeNode* parent, const QString& caption, int image,
                                       const xbase::Value& cargo) {
  CheckTreeNode* owner = parent != nullptr ? parent : &root_;
  // The new item always goes last, so a parent with 3 children gets it at row 3. beginInsertRows
  // announces that row before the node exists.
  int row = static_cast<int>(owner->children.size());
  beginInsertRows(IndexOf(owner), row, row);
  auto node = std::make_unique<CheckTreeNode>();
  node->caption = caption;
  node->image = image;
  node->cargo = cargo;
  node->parent = owner;
  CheckTreeNode* added = node.get();
  owner->children.push_back(std::move(node));
  endInsertRows();
  return added;
}

void CheckTreeModel::Clear() {
  beginResetModel();
  // This destroys every node below the root, so pointers answered by AddItem no longer point to
  // live nodes after this call.
  root_.children.clear();
  endResetModel();
}

void CheckTreeModel::SetChecked(CheckTreeNode* node, bool checked) {
  // A null node, the root, or a node already in that state changes nothing and sends no
  // dataChanged.
  if (node == nullptr || node == &root_ || node->checked == checked) return;
  node->checked = checked;
  ShowCheckChange(*node);
}

bool CheckTreeModel::AllBelowChecked(const CheckTreeNode& node) {
  // A leaf answers true because it has no children; otherwise every descendant, at any depth, must
  // be checked.
  return std::all_of(node.children.begin(), node.children.end(),
                     [](const auto& child) { return child->checked && AllBelowChecked(*child); });
}

void CheckTreeModel::ShowCheckChange(const CheckTreeNode& node) {
  // A folder shows whether all, some or none of what is under it is checked, so its box is
  // repainted with every change below it.
  for (const CheckTreeNode* at = &node; at != nullptr && at != &root_; at = at->parent) {
    const QModelIndex index = IndexOf(at);
    emit dataChanged(index, index, {Qt::CheckStateRole});
  }
}

QModelIndex CheckTreeModel::IndexOf(const CheckTreeNode* node) const {
  // The root and a node without a parent answer the invalid index, which Qt reads as the root.
  if (node == nullptr || node == &root_ || node->parent == nullptr) return {};
  const auto& siblings = node->parent->children;
  // The row is the node's position among its siblings, found by a linear search.
  auto found = std::find_if(siblings.begin(), siblings.end(), [node](const auto& sibling) { return sibling.get() == node; });
  if (found == siblings.end()) return {};
  return createIndex(static_cast<int>(found - siblings.begin()), 0, const_cast<CheckTreeNode*>(node));
}

CheckTreeNode* CheckTreeModel::NodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<CheckTreeNode*>(index.internalPointer()) : nullptr;
}

const CheckTreeNode* CheckTreeModel::NodeOrRoot(const QModelIndex& index) const {
  return index.isValid() ? NodeOf(index) : &root_;
}

QModelIndex CheckTreeModel::index(int row, int column, const QModelIndex& parent) const {
  // Only column 0 exists, and only under column-0 parents.
  if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0)) return {};
  const CheckTreeNode* owner = NodeOrRoot(parent);
  if (row >= static_cast<int>(owner->children.size())) return {};
  return createIndex(row, 0, owner->children[row].get());
}

QModelIndex CheckTreeModel::parent(const QModelIndex& child) const {
  const CheckTreeNode* node = NodeOf(child);
  if (node == nullptr) return {};
  return IndexOf(node->parent);
}

int CheckTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(NodeOrRoot(parent)->children.size());
}

int CheckTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant CheckTreeModel::data(const QModelIndex& index, int role) const {
  const CheckTreeNode* node = NodeOf(index);
  if (node == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
      return node->caption;
    case Qt::CheckStateRole:
      // The node's own flag alone decides unchecked; the subtree only chooses between checked and
      // partly checked.
      if (!node->checked) return Qt::Unchecked;
      return AllBelowChecked(*node) ? Qt::Checked : Qt::PartiallyChecked;
    case Qt::UserRole:
      return node->image;
    case Qt::FontRole: {
      // Without bold, no font is answered and the view keeps its own.
      if (!node->bold) return {};
      QFont font;
      font.setBold(true);
      return font;
    }
    default:
      return {};
  }
}

bool CheckTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  CheckTreeNode* node = NodeOf(index);
  if (node == nullptr || role != Qt::CheckStateRole) return false;
  // Any value but Qt::Checked, PartiallyChecked included, counts as unchecking.
  bool checked = value.toInt() == Qt::Checked;
  // A click on a partly checked item checks all under it: the change is reported although the
  // item's own flag stays.
  if (node->checked == checked && !(checked && !AllBelowChecked(*node))) return true;
  node->checked = checked;
  ShowCheckChange(*node);
  emit itemCheckToggled(node, checked);
  return true;
}

Qt::ItemFlags CheckTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

}  // namespace kit
