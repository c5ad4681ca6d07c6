/*
 * Implements TForm over the kit's form. It registers the scripting class with oParent2 and four
 * methods, raises the extra events after construction and on menu hover, and refreshes the main
 * form's bar and menu after a close. Close sets in_close_ around the kit's close, so a Closed
 * reached inside it leaves the refresh to Close. A Closed reached any other way refreshes by
 * itself.
 */
#include "screen/forms/tform.h"

#include <string>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"

TForm::TForm(Kind kind, std::shared_ptr<const xbase::ClassInfo> info) : XForm(kind, std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TForm::Class() {
  // Answers the first argument when it is an object that is a control, else nullptr. Blank and
  // DisableEdits then act on the whole form.
  auto control_arg = [](std::span<const xbase::Value> args) -> kit::XControl* {
    if (args.empty() || !args[0].is_object()) return nullptr;
    return dynamic_cast<kit::XControl*>(&args[0].object());
  };
  static const auto info =
      xbase::ClassBuilder<TForm>("TFORM", XForm::Class())
          .Data("oParent2", xbase::MemberType::kAny)
          .Method("Blank",
                  [control_arg](xbase::Object& self, std::span<const xbase::Value> args) {
                    static_cast<TForm&>(self).Blank(control_arg(args));
                    return xbase::Value();
                  })
          .Method("DisableEdits",
                  [control_arg](xbase::Object& self, std::span<const xbase::Value> args) {
                    static_cast<TForm&>(self).DisableEdits(control_arg(args));
                    return xbase::Value();
                  })
          .Method("ComponentsEnable",
                  [](xbase::Object& self, std::span<const xbase::Value>) {
                    static_cast<TForm&>(self).ComponentsEnable();
                    return xbase::Value();
                  })
          .Method("ComponentsDisable",
                  [](xbase::Object& self, std::span<const xbase::Value>) {
                    static_cast<TForm&>(self).ComponentsDisable();
                    return xbase::Value();
                  })
          .Build();
  return info;
}

void TForm::New(const std::shared_ptr<kit::XControl>& parent) {
  XForm::New(parent);
  // The events receive nil when there is no parent.
  xbase::Value parent_value = parent ? xbase::Value::FromObject(parent) : xbase::Value();
  xbase::Value args[] = {parent_value};
  RaiseEvent("OnPostNew", args);
  RaiseEvent("OnPostInitialize", args);
}

void TForm::RefreshMainForm() {
  std::shared_ptr<kit::XForm> main_form = XForm::MainForm();
  if (!main_form) return;
  try {
    // BarState is asked before MenuState; any exception from either is swallowed.
    main_form->Send("BarState", {});
    main_form->Send("MenuState", {});
  } catch (...) {
    // A main form that is not built yet, or lacks these operations, has nothing to refresh.
  }
}

bool TForm::Close(bool dont_ask) {
  // Holds a reference so the form outlives this call even if closing releases its other owners.
  auto keep_alive = shared_from_this();
  in_close_ = true;
  bool closed = XForm::Close(dont_ask);
  in_close_ = false;
  // The refresh runs after in_close_ is reset, whether or not the close succeeded.
  RefreshMainForm();
  return closed;
}

void TForm::Closed() {
  auto keep_alive = shared_from_this();
  XForm::Closed();
  // A window closed by its close box, Esc or a modal result has not come through Close.
  if (!in_close_) RefreshMainForm();
}

int TForm::WMMenuSelect(int item_id, kit::XMenu* menu) {
  // Without a handler there is no item lookup at all.
  if (!IsEventAssigned("OnMenuSelect")) return 0;
  if (menu == nullptr) {
    // The menu-closed form of the event passes nil for menu and message and no item argument.
    xbase::Value args[] = {xbase::Value::Integer(item_id), xbase::Value(), xbase::Value()};
    RaiseEvent("OnMenuSelect", args);
    return 0;
  }
  // Lookup order: the form's menu bar, its pop-up menu, the active MDI child's menu bar, then the
  // given menu. The first match wins.
  kit::XMenuItem* item = nullptr;
  if (kit::XMenuBar* bar = menu_bar()) item = bar->FindItem(item_id);
  if (item == nullptr && popup_menu() != nullptr) item = popup_menu()->FindItem(item_id);
  if (item == nullptr && kind() == Kind::kMdiFrame) {
    if (auto child = active_child(); child && child->menu_bar() != nullptr) item = child->menu_bar()->FindItem(item_id);
  }
  if (item == nullptr) item = menu->FindItem(item_id);
  // The message and item are nil when no menu holds the id.
  xbase::Value message = item != nullptr ? kit::TextValue(item->message()) : xbase::Value();
  xbase::Value item_value = item != nullptr ? item->SelfValue() : xbase::Value();
  xbase::Value args[] = {xbase::Value::Integer(item_id), menu->SelfValue(), message, item_value};
  RaiseEvent("OnMenuSelect", args);
  return 0;
}

void TForm::MenuHovered(kit::XMenuItem* item, kit::XMenu* menu) {
  // No item gives id 0 and a null menu, which is the menu-closed form.
  WMMenuSelect(item != nullptr ? item->id() : 0, item != nullptr ? menu : nullptr);
}

void TForm::Blank(kit::XControl* control) {
  // An edit is blanked and not searched further; other non-container controls end the descent.
  kit::XControl& target = control != nullptr ? *control : *this;
  if (auto* edit = dynamic_cast<kit::XEdit*>(&target)) {
    edit->Blank();
    return;
  }
  if (!target.IsContainer()) return;
  for (const auto& child : target.controls()) Blank(child.get());
}

void TForm::DisableEdits(kit::XControl* control) {
  kit::XControl& target = control != nullptr ? *control : *this;
  if (auto* edit = dynamic_cast<kit::XEdit*>(&target)) {
    edit->SetEnabled(false);
    if (edit->widget() != nullptr) os::DebugOutput(edit->widget()->metaObject()->className());
    return;
  }
  // Unlike Blank, this recurses into every control's children without checking IsContainer.
  for (const auto& child : target.controls()) DisableEdits(child.get());
}

void TForm::SetDirectControlsEnabled(bool enabled) {
  // Only direct controls change; nested ones follow only as far as their parents' own enabling
  // does.
  for (const auto& control : controls()) control->SetEnabled(enabled);
}

void TForm::RaiseProcessWEB() {
  // Only std::exception is caught; any other exception propagates.
  try {
    RaiseEvent("ProcessWEB");
  } catch (const std::exception& error) {
    os::DebugOutput(std::string("ProcessWEB: ") + error.what());
  }
}
