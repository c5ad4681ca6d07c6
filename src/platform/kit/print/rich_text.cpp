/*
 * Turns rich text, or plain text, into styled runs and then into placed text pieces. ParseRichText
 * sends text that starts with "{\rtf" to RichReader and anything else to AddPlainRuns. RichReader
 * walks the bytes once. It keeps a stack of RichState, copied on each "{" and dropped on each "}",
 * and a colour table that fills while a \colortbl group is open. All its text goes through Add,
 * which joins a piece to the last run when the look matches. LayOutRichText measures each word on
 * the layout device, wraps the words into lines and stacks the lines down the box.
 */
#include "platform/kit/print/rich_text.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/kit/app/qt_text.h"

namespace kit {
namespace {

// Stack size at which a further "{" stops the reading: that "{" and everything after it become
// plain text.
constexpr int kMaxRichDepth = 100;

// Plain text (code page 1252) as runs, its line ends (CR LF, LF or CR) as line breaks and its tabs
// as four blanks.
void AddPlainRuns(std::vector<RichRun>& runs, std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    QString line = FromCp1252(text.substr(start, end - start));
    line.replace(QLatin1Char('\t'), QStringLiteral("    "));
    if (!line.isEmpty()) runs.push_back(RichRun{line, false, false, false, 0, QColor()});
    if (end >= text.size()) break;
    runs.push_back(RichRun{QStringLiteral("\n"), false, false, false, 0, QColor()});
    // CR LF counts as one break: for "a\r\nb" the break is at 1 and reading goes on at 3. A lone
    // CR or LF steps one, so "\n\r" gives two breaks.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

// The look of text in one group. "{" pushes a copy of the enclosing state, so a change made inside
// a group ends at its "}", and nested groups inherit skip.
struct RichState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  double points = 0;
  int color = 0;  // index into the colour table; 0 the default
  bool skip = false;  // inside a destination that prints nothing
};

class RichReader {
 public:
  explicit RichReader(std::string_view rtf) : rtf_(rtf) {}

  std::vector<RichRun> Read() {
    std::vector<RichState> stack{RichState{}};
    size_t i = 0;
    while (i < rtf_.size()) {
      const char c = rtf_[i];
      if (c == '{') {
        if (stack.size() > kMaxRichDepth) return Plain(i);
        stack.push_back(stack.back());
        ++i;
        if (rtf_.compare(i, 2, "\\*") == 0) stack.back().skip = true;
      } else if (c == '}') {
        if (stack.size() <= 1) return Plain(i + 1);
        // The colour table ends when the group that held \colortbl closes. table_depth_ is the
        // stack size at that word, so the test is made before popping.
        const bool in_table = table_ && stack.size() == table_depth_;
        stack.pop_back();
        if (in_table) table_ = false;
        ++i;
      } else if (c == '\\') {
        i = Control(i, stack);
      } else if (c == '\r' || c == '\n') {
        ++i;
      } else {
        // Inside the table, each ';' closes an entry from the red, green and blue read since the
        // last one. Example: "{\colortbl;\red255\green0\blue0;}" gives entry 0 as (0, 0, 0) and
        // entry 1 as (255, 0, 0), which \cf1 then selects.
        if (table_ && c == ';') {
          colors_.push_back(QColor(red_, green_, blue_));
          red_ = green_ = blue_ = 0;
        } else if (!stack.back().skip && !table_) {
          Add(stack.back(), QString(FromCp1252(std::string_view(&rtf_[i], 1))));
        }
        ++i;
      }
    }
    return runs_;  // groups left open: what was read stays
  }

 private:
  // From `from` on, the rest as plain text.
  std::vector<RichRun> Plain(size_t from) {
    AddPlainRuns(runs_, rtf_.substr(std::min(from, rtf_.size())));
    return runs_;
  }

  // The colour index is looked up in the table as it stands now; 0, or an index past its end,
  // gives an invalid colour, which means the default. Text with the same look is appended to the
  // last run, but a line break is never merged either way, so each "\n" run stays alone.
  void Add(const RichState& state, const QString& text) {
    const QColor color = state.color > 0 && size_t(state.color) < colors_.size() ? colors_[size_t(state.color)] : QColor();
    if (!runs_.empty() && text != QStringLiteral("\n") && runs_.back().text != QStringLiteral("\n")) {
      RichRun& last = runs_.back();
      if (last.bold == state.bold && last.italic == state.italic && last.underline == state.underline &&
          last.points == state.points && last.color == color) {
        last.text += text;
        return;
      }
    }
    runs_.push_back(RichRun{text, state.bold, state.italic, state.underline, state.points, color});
  }

  // i is at a backslash. Returns the index after the control: after the escaped character, after
  // the \'hh byte, or after the word with its numeric parameter and one delimiting space.
  size_t Control(size_t i, std::vector<RichState>& stack) {
    RichState& state = stack.back();
    ++i;
    if (i >= rtf_.size()) return i;
    const char c = rtf_[i];
    if (c == '\\' || c == '{' || c == '}') {
      if (!state.skip && !table_) Add(state, QString(QChar(c)));
      return i + 1;
    }
    // For \'hh, two hex digits are read base 16 into one byte; without them only the quote is
    // consumed and nothing is added.
    if (c == '\'') {
      if (i + 2 < rtf_.size() && std::isxdigit(static_cast<unsigned char>(rtf_[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(rtf_[i + 2]))) {
        const char byte = char(std::strtol(std::string(rtf_.substr(i + 1, 2)).c_str(), nullptr, 16));
        if (!state.skip && !table_) Add(state, FromCp1252(std::string_view(&byte, 1)));
        return i + 3;
      }
      return i + 1;
    }
    if (!std::isalpha(static_cast<unsigned char>(c))) return i + 1;
    size_t end = i;
    while (end < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[end]))) ++end;
    const std::string_view word = rtf_.substr(i, end - i);
    bool has_number = false;
    long number = 0;
    size_t digits = end;
    // The optional parameter is a '-' and digits, at most 10 characters counting the sign.
    // Example: "\fs24 " reads the word "fs", the number 24 and the space.
    if (digits < rtf_.size() && (rtf_[digits] == '-' || std::isdigit(static_cast<unsigned char>(rtf_[digits])))) {
      size_t j = digits + (rtf_[digits] == '-' ? 1 : 0);
      while (j < rtf_.size() && j - digits < 10 && std::isdigit(static_cast<unsigned char>(rtf_[j]))) ++j;
      number = std::strtol(std::string(rtf_.substr(digits, j - digits)).c_str(), nullptr, 10);
      has_number = j > digits + (rtf_[digits] == '-' ? 1 : 0);
      end = j;
    }
    if (end < rtf_.size() && rtf_[end] == ' ') ++end;
    // A word without a parameter switches on and a zero parameter switches off: "\b" sets bold,
    // "\b0" clears it.
    const bool on = !has_number || number != 0;
    // \fs counts half points and is capped at 1000, so 24 gives 12 points and the most is 500. A
    // \cf below 0 becomes 0, the default. Colour components are clamped to 0..255 and go into the
    // entry that the next ';' closes.
    if (word == "b") state.bold = on;
    else if (word == "i") state.italic = on;
    else if (word == "ul") state.underline = on;
    else if (word == "ulnone") state.underline = false;
    else if (word == "fs" && has_number && number > 0) state.points = std::min(number, 1000L) / 2.0;
    else if (word == "cf" && has_number) state.color = int(std::max(0L, number));
    else if (word == "red") red_ = int(std::clamp(number, 0L, 255L));
    else if (word == "green") green_ = int(std::clamp(number, 0L, 255L));
    else if (word == "blue") blue_ = int(std::clamp(number, 0L, 255L));
    else if (word == "colortbl") {
      table_ = true;
      table_depth_ = stack.size();
      colors_.clear();
    } else if (word == "par" || word == "line") {
      if (!state.skip && !table_) Add(state, QStringLiteral("\n"));
    } else if (word == "tab") {
      if (!state.skip && !table_) Add(state, QStringLiteral("    "));
    } else if (word == "u" && has_number) {
      // A signed 16-bit code; anything else is no character.
      const long code = number < 0 ? number + 65536 : number;
      if (!state.skip && !table_ && code > 0) {
        Add(state, QString(code <= 0xFFFF ? QChar(char16_t(code)) : QChar(QChar::ReplacementCharacter)));
      }
      if (end < rtf_.size() && rtf_[end] != '\\' && rtf_[end] != '{' && rtf_[end] != '}') ++end;  // the replacement
    } else if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
               word == "footer") {
      // Marks only the current group, so text resumes when that group closes.
      state.skip = true;
    }
    return end;
  }

  std::string_view rtf_;
  std::vector<RichRun> runs_;
  std::vector<QColor> colors_;
  bool table_ = false;
  size_t table_depth_ = 0;
  int red_ = 0, green_ = 0, blue_ = 0;
};

}  // namespace

std::vector<RichRun> ParseRichText(std::string_view rtf) {
  if (rtf.substr(0, 5) != "{\\rtf") {
    std::vector<RichRun> runs;
    AddPlainRuns(runs, rtf);
    return runs;
  }
  return RichReader(rtf).Read();
}

std::vector<XRecordedPage::Text> LayOutRichText(std::string_view rtf, const QFont& base, const QRectF& box,
                                                const QColor& default_color) {
  std::vector<XRecordedPage::Text> out;
  if (box.isEmpty()) return out;
  QPaintDevice* device = const_cast<QPaintDevice*>(&LayoutDevice());
  // Words of every run, placed left to right and wrapped at the box's right edge.
  struct Piece {
    QString text;
    QFont font;
    QColor color;
    double width;
  };
  std::vector<std::vector<Piece>> lines(1);
  double x = 0;
  for (const RichRun& run : ParseRichText(rtf)) {
    if (run.text == QStringLiteral("\n")) {
      lines.emplace_back();
      x = 0;
      continue;
    }
    QFont font = base;
    // Bold comes from the run or the base font, but italic and underline come from the run alone
    // and replace the base font's.
    font.setBold(run.bold || base.bold());
    font.setItalic(run.italic);
    font.setUnderline(run.underline);
    if (run.points > 0) font.setPointSizeF(run.points);
    const QFontMetricsF metrics(font, device);
    const QStringList words = run.text.split(QLatin1Char(' '));
    for (qsizetype w = 0; w < words.size(); ++w) {
      // Every word but the last keeps its trailing space, so widths include the gap. "a  b" gives
      // "a ", " " and "b"; only a trailing empty word, as in "a ", is skipped.
      const QString word = words[w] + (w + 1 < words.size() ? QStringLiteral(" ") : QString());
      if (word.isEmpty()) continue;
      const double width = metrics.horizontalAdvance(word);
      // The fit test leaves out the trailing space. Example: box width 100, x 80, "abc" 18 wide:
      // 98 fits. A word wider than the box at the start of a line (x 0) stays there unbroken.
      if (x > 0 && x + metrics.horizontalAdvance(words[w]) > box.width()) {
        lines.emplace_back();
        x = 0;
      }
      lines.back().push_back(Piece{word, font, run.color.isValid() ? run.color : default_color, width});
      x += width;
    }
  }
  // The base font sets the least ascent and line height, so an empty line still moves down.
  const QFontMetricsF base_metrics(base, device);
  double top = box.top();
  for (const auto& line : lines) {
    // A line that starts above the bottom is kept whole; the box passed with each text clips it.
    if (top >= box.bottom()) break;
    double ascent = base_metrics.ascent();
    double height = base_metrics.lineSpacing();
    for (const Piece& piece : line) {
      const QFontMetricsF metrics(piece.font, device);
      ascent = std::max(ascent, metrics.ascent());
      height = std::max(height, metrics.lineSpacing());
    }
    double left = box.left();
    for (const Piece& piece : line) {
      out.push_back(XRecordedPage::Text{QPointF(left, top + ascent), piece.text, piece.font, piece.color, QRectF(),
                                        QColor(), box});
      left += piece.width;
    }
    top += height;
  }
  return out;
}

}  // namespace kit
