#pragma once

#include <vector>

#include <QColor>
#include <QRect>
#include <QString>

namespace kit {
class XControl;
}

// The self-closing note: a borderless top-most window beside a control, closed by a click or
// after some seconds.

// Where the note sits and how its parts are placed, worked out from measures so that it needs
// no screen. All measures are pixels.
struct MsgTooltipMeasures {
  QRect sender;                  // the control's bounds inside its parent
  bool sender_is_wide = false;   // bevel, group box, page set, bitmap or glass button, array grid
  QPoint form_origin;            // the active form's left and top
  int letter_height = 0;         // the height of "B" in the application font
  int title_width = 0;           // the trimmed title in the application font (0 without one)
  std::vector<int> line_widths;  // each line of the trimmed text in the application font
  bool has_title = false;
  int screen_width = 0;
  int main_client_width = 0;     // taken when the text is as wide as the screen
};

struct MsgTooltipLayout {
  QRect window;
  QRect banner;  // empty without a title
  QRect label;
};

MsgTooltipLayout ComputeMsgTooltipLayout(const MsgTooltipMeasures& measures);

// Shows `text` (trimmed, under `title` when one is given) on `color` beside `sender` (the
// active form's top left corner when nullptr) until a click on it or until `seconds` pass.
// Modal: answers when the note has closed.
void MSGTOOLTIP(kit::XControl* sender, const QString& text = QString(), const QString& title = QString(),
                const QColor& color = QColor(255, 255, 0), int seconds = 5);

// Registers MSGTOOLTIP in the full registry.
void RegisterMsgTooltipFunction();
