#pragma once

#include <memory>

#include "platform/kit/controls/x_maskedit.h"

class QIcon;
class QKeyEvent;

namespace kit {

// The button of an edit with a button: a small button at the right end of a one-line edit.
// Clicking it, or F2 in the edit, raises the edit's OnBtnClick event (oSender). Kept apart from
// any one edit class so that the system's edits, which derive from the kit's, can carry it too.
namespace edit_button {

// Adds the button to the edit's window. requires: the window exists (after Create) and is a
// one-line edit.
void Attach(XEdit& edit);
// F2 clicks the button; answers true when it consumed the key.
bool KeyDown(XEdit& edit, const QKeyEvent& event);
void Click(XEdit& edit);
// The button's picture, in place of the standard one. requires: Attach has run.
void SetPicture(XEdit& edit, const QIcon& picture);

}  // namespace edit_button

// The kit's edit with a button: a masked edit carrying the button above.
class XEditBtn : public XMaskEdit {
 public:
  explicit XEditBtn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(XControl& parent) override;
  bool KeyDown(QKeyEvent& event) override;
};

}  // namespace kit
