#pragma once

#include <memory>

#include <QFont>
#include <QRect>
#include <QString>

namespace kit {
class XBanner;
class XButton;
class XControl;
}  // namespace kit

// Pieces the shell's small windows share.

// A title banner at `bounds`: `text` in white, centred, on the kit's gradient ending in navy.
std::shared_ptr<kit::XBanner> MakeTitleBanner(kit::XControl& parent, const QString& text, const QRect& bounds,
                                              const QFont& font);

// Puts the program's picture `name` on the button, at its natural size up to 24 pixels.
void SetButtonPicture(kit::XButton& button, const QString& name);
