#pragma once

#include <memory>

#include <QString>

#include "platform/kit/app/x_component.h"

namespace kit {

// A hyperlink: a text in blue, underlined, under the pointing-hand cursor, with an address (its
// link target). A click raises OnClick (oSender) when a handler is assigned; without one the
// address is opened with the desktop's default program. It takes no focus.
class XHyperLink : public XControl {
 public:
  explicit XHyperLink(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void SetText(const QString& text);
  QString text() const;
  void SetAddress(const QString& address) { address_ = address; }
  const QString& address() const { return address_; }
  // Runs what a click runs.
  void Click();

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  QString address_;
};

}  // namespace kit
