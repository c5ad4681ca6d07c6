/*
 * Builds the pieces of the message windows on a parent control: labels, glass-style buttons,
 * banner labels and scaled pictures. Appearance comes from Qt style sheets, and each helper
 * reaches the underlying QLabel or QPushButton by qobject_cast, skipping the styling when the cast
 * fails.
 */
#include "screen/dialogs/msg_controls.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "platform/kit/app/captions.h"
#include "platform/kit/controls/x_button.h"
#include "platform/kit/forms/pictures.h"
#include "screen/controls/tglassbtn.h"

// multi_line turns on word wrap; if the widget is not a QLabel only bounds and text are set.
std::shared_ptr<kit::XLabel> MakeMsgLabel(kit::XControl& parent, const QString& text, const QRect& bounds,
                                          Qt::Alignment alignment, bool multi_line) {
  auto label = kit::CreateControl<kit::XLabel>(parent);
  label->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  label->SetText(text);
  if (auto* window = qobject_cast<QLabel*>(label->widget())) {
    window->setWordWrap(multi_line);
    window->setAlignment(alignment);
  }
  return label;
}

// The gradient runs from the top colour to the pane by 45% of the height. Without shine both stops
// are the pane, which gives a flat face.
void PaintGlassFace(QWidget* face, const QColor& pane, bool shine) {
  if (auto* push = qobject_cast<QPushButton*>(face)) push->setFlat(true);
  const QString colour = QStringLiteral("rgb(%1, %2, %3)").arg(pane.red()).arg(pane.green()).arg(pane.blue());
  // A style sheet's border replaces the style's focus mark: the focused face shows its own.
  face->setStyleSheet(QStringLiteral("QPushButton { color: white; border: 1px solid %1; background:"
                                     " qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:0.45 %1,"
                                     " stop:1 %1); }"
                                     " QPushButton:focus { border: 2px dotted white; }")
                          .arg(colour, shine ? QStringLiteral("rgb(192, 192, 192)") : colour));
}

std::shared_ptr<TGlassBtn> MakeMsgButton(kit::XControl& parent, MsgButtonKind kind, const QString& caption,
                                         const QRect& bounds, const QFont& font) {
  auto button = kit::CreateControl<TGlassBtn>(parent);
  button->SetText(caption);
  button->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  // Any kind other than accept is treated as cancel: a cancel result, a red face with shine, and
  // not the default button.
  const bool accept = kind == MsgButtonKind::kAccept;
  button->set_modal_result(accept ? kit::kResultOk : kit::kResultCancel);
  QWidget* face = button->widget();
  face->setFont(font);
  // The buttons never take focus, so the focus style in PaintGlassFace does not show on them.
  face->setFocusPolicy(Qt::NoFocus);
  PaintGlassFace(face, accept ? QColor(0, 128, 0) : QColor(255, 0, 0), !accept);
  if (accept) button->SetDefault(true);
  return button;
}

void SetButtonPicture(kit::XButton& button, const QString& name) {
  auto* push = qobject_cast<QPushButton*>(button.widget());
  const QPixmap picture = kit::Picture(name);
  // A missing picture or a non-push widget leaves the button as it was.
  if (push == nullptr || picture.isNull()) return;
  push->setIcon(QIcon(picture));
  // Icons larger than 24×24 are capped; smaller ones keep their size.
  push->setIconSize(picture.size().boundedTo(QSize(24, 24)));
}

// Centred, wrapping text over a vertical gradient from `from` at the top to `to` at the bottom.
void PaintBanner(QLabel* label, const QColor& text, const QColor& from, const QColor& to) {
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFocusPolicy(Qt::NoFocus);
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                      " stop:0 %2, stop:1 %3); }")
                           .arg(text.name(), from.name(), to.name()));
}

void PlaceMsgImage(kit::XControl& parent, const QString& image, const QRect& bounds) {
  // An empty image name adds nothing to the parent.
  if (image.isEmpty()) return;
  auto picture = kit::CreateControl<kit::XLabel>(parent);
  picture->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  if (auto* window = qobject_cast<QLabel*>(picture->widget())) {
    window->setFocusPolicy(Qt::NoFocus);
    window->setAttribute(Qt::WA_TranslucentBackground);
    // Scaled to fit the bounds while keeping its aspect ratio, so it may fill less than the full
    // rectangle.
    window->setPixmap(QPixmap(image).scaled(bounds.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
}
