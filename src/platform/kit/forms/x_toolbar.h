#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "platform/kit/app/x_component.h"

class QAction;
class QToolBar;

namespace kit {

class XToolBar;

// One button of a tool bar (or a separator). Clicking raises OnClick. The button is an action
// of the bar; its window is the bar's tool button for it.
class XToolButton : public XComponent {
 public:
  explicit XToolButton(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XToolButton() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Adds the button at the end of `bar`. requires: held by a std::shared_ptr; called once.
  virtual void Create(XToolBar& bar, bool separator = false);

  QAction* action() const { return action_; }
  // The tool button that shows the action, or nullptr.
  QWidget* button_widget() const;
  XToolBar* bar() const { return bar_; }
  bool separator() const { return separator_; }

  void SetText(const QString& text);
  void SetVisible(bool visible);
  bool visible() const;
  void SetEnabled(bool enabled) override;

 private:
  QAction* action_ = nullptr;  // owned by the bar's window
  XToolBar* bar_ = nullptr;
  bool separator_ = false;
};

// A bar of tool buttons.
class XToolBar : public XControl {
 public:
  explicit XToolBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  QToolBar* tool_bar() const;
  const std::vector<std::shared_ptr<XToolButton>>& buttons() const { return buttons_; }
  void AppendButton(std::shared_ptr<XToolButton> button) { buttons_.push_back(std::move(button)); }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  std::vector<std::shared_ptr<XToolButton>> buttons_;
};

}  // namespace kit
