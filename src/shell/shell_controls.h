#pragma once

#include <memory>

#include <QFont>
#include <QRect>
#include <QString>

#include "platform/xbase/object.h"
#include "screen/dialogs/msg_controls.h"

namespace kit {
class XBanner;
class XButton;
class XControl;
}  // namespace kit

// Pieces the shell's small windows share.

// A title banner at `bounds`: `text` in white, centred, on the kit's gradient ending in navy.
std::shared_ptr<kit::XBanner> MakeTitleBanner(kit::XControl& parent, const QString& text, const QRect& bounds,
                                              const QFont& font);

// The forms' font: "MS Sans Serif" at `points`, bold when asked, as the font map gives it here.
QFont SansSerif(double points, bool bold = false);


// A method of the language for an event handler of T that takes no argument (the sender is
// ignored) and answers nothing.
template <class T>
xbase::MethodFunction HandlerMethod(void (T::*handler)()) {
  return [handler](xbase::Object& self, std::span<const xbase::Value>) {
    (static_cast<T&>(self).*handler)();
    return xbase::Value();
  };
}
