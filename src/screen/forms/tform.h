#pragma once

#include <memory>

#include "platform/kit/forms/x_form.h"

namespace kit {
class XMenu;
class XMenuItem;
}  // namespace kit

// The system's form: every window of the system is a TForm.
//
// Members (xbase): oParent2, the object that opened the form (nil by default).
// Events, beyond the kit's: OnPostNew (oSender, oParent) at the end of construction,
// OnPostInitialize (oSender, oParent) last in construction, ProcessWEB (oSender) raised by the
// catalogue framework only, and OnMenuSelect (oSender, nId, oMenu, cMessage, oItem) while a
// menu item is hovered.
//
// Closing a TForm, by any path, makes the application's main form re-evaluate its tool bar and
// its menu (its methods BarState, then MenuState); a main form that is missing or lacks them is
// no error.
class TForm : public kit::XForm {
 public:
  explicit TForm(Kind kind = Kind::kDialog, std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The kit's construction, then OnPostNew and OnPostInitialize with `parent`.
  void New(const std::shared_ptr<kit::XControl>& parent = nullptr) override;
  // The kit's close request, then the main form's re-evaluation in every case.
  bool Close(bool dont_ask = false) override;
  void Closed() override;

  // The menu-hover notification: `item_id` is the hovered item's number, `menu` the menu it
  // was found in, nullptr when the menu closed. Raises OnMenuSelect when it has a handler;
  // nothing else happens (no status-bar text). Answers 0.
  int WMMenuSelect(int item_id, kit::XMenu* menu);
  void MenuHovered(kit::XMenuItem* item, kit::XMenu* menu) override;

  // Gives every text edit inside `control` (the form when nullptr), at any depth, its blank value.
  void Blank(kit::XControl* control = nullptr);
  // Disables every text edit inside `control` (the form when nullptr), at any depth, writing
  // each one's window class to the debug output.
  void DisableEdits(kit::XControl* control = nullptr);
  void ComponentsEnable() { SetDirectControlsEnabled(true); }
  void ComponentsDisable() { SetDirectControlsEnabled(false); }

  // Raises ProcessWEB; an error of its handler goes to the debug output and is otherwise ignored.
  void RaiseProcessWEB();

  // Asks the main form to re-evaluate its tool bar and menu, ignoring every error.
  static void RefreshMainForm();

 private:
  void SetDirectControlsEnabled(bool enabled);
  bool in_close_ = false;
};
