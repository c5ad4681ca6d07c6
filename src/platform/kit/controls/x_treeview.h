#pragma once

#include <memory>

#include "platform/kit/app/key_map.h"
#include "platform/kit/app/x_component.h"
#include "platform/kit/controls/check_tree_model.h"

class QTreeView;

namespace kit {

// A tree view with check boxes over its own CheckTreeModel. A check box that the user toggles
// raises OnCheckStateChanged with the item's caption and its new state. Key presses reach
// KeyDown first, then the view's own handling.
class XTreeView : public XControl {
 public:
  explicit XTreeView(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XTreeView() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  CheckTreeModel& model() { return *model_; }
  QTreeView* tree_view() const;
  // Raises OnCheckStateChanged for `node` when a handler is assigned.
  void RaiseCheckStateChanged(const CheckTreeNode& node);
  // A key pressed in the view; the default does nothing.
  virtual void KeyDown(const VirtualKeyPress&) {}

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  std::unique_ptr<CheckTreeModel> model_;
};

}  // namespace kit
