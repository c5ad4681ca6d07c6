#pragma once

#include <functional>
#include <memory>

#include <QFont>
#include <QString>

#include "platform/kit/app/event_binding.h"

class TGlassBtn;
namespace kit {
class XBanner;
class XControl;
}  // namespace kit

// Pieces the grid font and column view dialogs share.

// A banner across the top of `form`, `height` high: `text` in white, centred, on the kit's
// gradient ending in navy.
std::shared_ptr<kit::XBanner> MakeGridDialogBanner(kit::XControl& form, const QString& text, int height,
                                                   const QFont& font);
// The program's picture `name` on the button, up to 24 pixels.
void PutGridDialogPicture(TGlassBtn& button, const QString& name);
// A handler that runs `action` (the sender and arguments are ignored).
kit::Handler GridDialogHandler(std::function<void()> action);
