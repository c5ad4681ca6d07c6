/*
 * XTreeView owns a CheckTreeModel from construction and, once its widget is made, shows it in a
 * header-less QTreeView subclass. Key presses go to the virtual KeyDown before the view handles
 * them. The model's itemCheckToggled signal reaches RaiseCheckStateChanged, which raises
 * OnCheckStateChanged with the node's caption and checked state only when a handler is assigned.
 * The destructor detaches the model from the view before model_ is destroyed.
 */
#include "platform/kit/controls/x_treeview.h"

#include <QKeyEvent>
#include <QTreeView>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"

namespace kit {
namespace {

class TreeWidget final : public QTreeView {
 public:
  TreeWidget(std::weak_ptr<xbase::Object> control, QWidget* parent) : QTreeView(parent), control_(std::move(control)) {
    setHeaderHidden(true);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (auto self = std::static_pointer_cast<XTreeView>(control_.lock())) {
      VirtualKeyPress press = VirtualKeyFromEvent(*event);
      RunAtBoundary([&] { self->KeyDown(press); });
    }
    // Runs whatever KeyDown did, so the view's own handling, such as moving between items, always
    // follows.
    QTreeView::keyPressEvent(event);
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

// The model exists before any widget, so model() can be filled before Create.
XTreeView::XTreeView(std::shared_ptr<const xbase::ClassInfo> info)
    : XControl(std::move(info)), model_(std::make_unique<CheckTreeModel>()) {}

XTreeView::~XTreeView() {
  // The view goes before its model.
  if (QTreeView* view = tree_view()) view->setModel(nullptr);
}

std::shared_ptr<const xbase::ClassInfo> XTreeView::Class() {
  static const auto info = xbase::ClassBuilder<XTreeView>("XTREEVIEW", XControl::Class()).Build();
  return info;
}

QWidget* XTreeView::MakeWidget(QWidget* parent) {
  auto* view = new TreeWidget(weak_from_this(), parent);
  view->setModel(model_.get());
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  // The view is the connection's context, so the connection ends with the view; the toggled flag
  // is unused because node->checked is read instead.
  QObject::connect(model_.get(), &CheckTreeModel::itemCheckToggled, view, [weak_self](CheckTreeNode* node, bool) {
    auto self = std::static_pointer_cast<XTreeView>(weak_self.lock());
    if (self) RunAtBoundary([&] { self->RaiseCheckStateChanged(*node); });
  });
  return view;
}

QTreeView* XTreeView::tree_view() const { return qobject_cast<QTreeView*>(widget()); }

void XTreeView::RaiseCheckStateChanged(const CheckTreeNode& node) {
  // Skips building the arguments when no handler is assigned.
  if (!IsEventAssigned("OnCheckStateChanged")) return;
  xbase::Value args[] = {TextValue(node.caption), xbase::Value::Logical(node.checked)};
  RaiseEvent("OnCheckStateChanged", args);
}

}  // namespace kit
