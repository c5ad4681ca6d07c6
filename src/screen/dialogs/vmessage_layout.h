#pragma once

#include <vector>

#include <QString>
#include <QStringList>

// The geometry of the option box (MSGOPTIONS), worked out from measured text widths so that it
// needs no screen. All measures are pixels.
struct MsgOptionsMeasures {
  int title_width = 0;                // the title in the text font
  std::vector<int> line_widths;       // each trimmed line of the text, in the text font
  int line_height = 0;                // the height of "B" in the text font
  std::vector<int> caption_widths;    // each trimmed caption, in the button font
  bool has_image = false;
  int usable_width = 0;               // the screen's usable area; 0 or less: no cap
  int usable_height = 0;
};

struct MsgOptionsLayout {
  int form_width = 0;
  int form_height = 0;
  int text_width = 0;
  int text_height = 0;
  int button_width = 0;
  int button_height = 50;
  int first_button_left = 0;
  int button_top = 0;
};

// The lines of a message: its line breaks ("\r\n", "\n" or "\r") split it, and a line longer than
// 79 characters wraps at the last blank within them (or at 79 when it has none).
QStringList MessageLines(const QString& text);

// The box's geometry: the text area grows with the title and the longest line, the buttons share
// the form's width but keep 1.2 times their widest caption, and the form is capped at 90 % of the
// usable width and 80 % of the usable height, the text area then at 80 % of the form's height.
MsgOptionsLayout ComputeMsgOptionsLayout(const MsgOptionsMeasures& measures);
