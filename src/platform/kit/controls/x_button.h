#pragma once

#include <memory>

#include <QString>

#include "platform/kit/app/x_component.h"

namespace kit {

// A push button. Clicking raises OnClick; a button with a modal result then ends its form with
// that result (see XForm::EndModal). The default button answers Enter, the cancel button Esc.
class XButton : public XControl {
 public:
  explicit XButton(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void SetText(const QString& text);
  QString text() const;
  int modal_result() const { return modal_result_; }
  void set_modal_result(int result) { modal_result_ = result; }
  void SetDefault(bool is_default);
  // Runs what a click runs.
  void Click();

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  int modal_result_ = 0;
};

// A button with a glassy, gradient face, used for the prominent actions of a window.
class XGlassBtn : public XButton {
 public:
  explicit XGlassBtn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

 protected:
  QWidget* MakeWidget(QWidget* parent) override;
};

}  // namespace kit
