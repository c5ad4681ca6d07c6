#pragma once

#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QString>

#include "platform/xbase/value.h"

namespace kit {

// One item of a check-box tree.
struct CheckTreeNode {
  QString caption;
  int image = 0;  // image number in the tree's image list, 0 for none
  xbase::Value cargo;
  bool checked = false;
  bool bold = false;  // the caption in bold
  CheckTreeNode* parent = nullptr;
  std::vector<std::unique_ptr<CheckTreeNode>> children;
};

// A tree of captions with check boxes, as a model for a tree view. One column; the check box is
// Qt::CheckStateRole (a checked item shows partly checked while anything under it is not), the
// image number Qt::UserRole. Check states set through setData (the
// user's clicks) are reported by itemCheckToggled; SetChecked reports nothing.
class CheckTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit CheckTreeModel(QObject* parent = nullptr);
  ~CheckTreeModel() override;

  // The invisible root: its children are the top-level items.
  CheckTreeNode& root() { return root_; }
  const CheckTreeNode& root() const { return root_; }
  // Appends an item under `parent` (the root for nullptr) and answers it.
  CheckTreeNode* AddItem(CheckTreeNode* parent, const QString& caption, int image = 0,
                         const xbase::Value& cargo = {});
  void Clear();
  void SetChecked(CheckTreeNode* node, bool checked);
  QModelIndex IndexOf(const CheckTreeNode* node) const;
  static CheckTreeNode* NodeOf(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void itemCheckToggled(kit::CheckTreeNode* node, bool checked);

 private:
  const CheckTreeNode* NodeOrRoot(const QModelIndex& index) const;
  static bool AllBelowChecked(const CheckTreeNode& node);
  void ShowCheckChange(const CheckTreeNode& node);
  CheckTreeNode root_;
};

}  // namespace kit
