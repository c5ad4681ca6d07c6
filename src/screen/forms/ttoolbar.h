#pragma once

#include <memory>

#include "platform/kit/forms/x_toolbar.h"

// The system's tool-bar button: a right number and the caption under which the rights tree
// lists it (nID_Check, default 0; cID_Check, default ""), lHide (default .T.: the button is
// hidden while disabled) and the hand cursor.
class TToolButton : public kit::XToolButton {
 public:
  explicit TToolButton(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void Create(kit::XToolBar& bar, bool separator = false) override;

  bool hide_while_disabled() const { return Get("lHide").logical(); }
  // With an OnCheckState handler: enabled on .T., disabled on .F. Errors of the handler pass on
  // to the caller.
  void RequestState() override;
};

// The system's tool bar: "MS Sans Serif" 8 points, normal weight.
class TToolBar : public kit::XToolBar {
 public:
  explicit TToolBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void Create(kit::XControl& parent) override;

  // With an OnCheckState handler, lEnabled takes its answer.
  void RequestState() override;
  // The tool-bar rule of the main window: RequestState on every button that is not a
  // separator, then a button with lHide is shown exactly while it is enabled.
  void RefreshButtons();
};
