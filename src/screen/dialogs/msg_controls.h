#pragma once

#include <memory>

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "platform/kit/app/x_component.h"
#include "platform/kit/controls/x_edit.h"

class QLabel;
class TGlassBtn;

namespace kit {
class XButton;
}  // namespace kit

// The small pieces the input dialogs of the message module are built from.

// A text label at `bounds`, wrapping its lines when `multi_line`.
std::shared_ptr<kit::XLabel> MakeMsgLabel(kit::XControl& parent, const QString& text, const QRect& bounds,
                                          Qt::Alignment alignment, bool multi_line);

// The accept and cancel buttons of the input dialogs: flat glass buttons outside the tab order,
// green (0, 128, 0) and red (255, 0, 0) with silver shine. The accept button is the default
// button and ends the dialog with kit::kResultOk, the cancel button with kit::kResultCancel.
enum class MsgButtonKind { kAccept, kCancel };
std::shared_ptr<TGlassBtn> MakeMsgButton(kit::XControl& parent, MsgButtonKind kind, const QString& caption,
                                         const QRect& bounds, const QFont& font);

// Puts the program's picture `name` on the button, at its natural size up to 24 pixels.
void SetButtonPicture(kit::XButton& button, const QString& name);

// Gives a button's face the glass look: white text on `pane`, flat, with a 1-pixel frame of the
// same colour; with `shine` the top fades from silver into the colour.
void PaintGlassFace(QWidget* face, const QColor& pane, bool shine);

// Gives `label` the look of a banner: `text` colour on a vertical gradient from `from` to `to`,
// centred.
void PaintBanner(QLabel* label, const QColor& text, const QColor& from, const QColor& to);

// A picture of the program by name (a file name or a resource path), scaled to `bounds`, placed
// borderless and outside the tab order. Nothing when `image` is empty.
void PlaceMsgImage(kit::XControl& parent, const QString& image, const QRect& bounds);
