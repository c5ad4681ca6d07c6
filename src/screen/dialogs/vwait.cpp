/*
 * Keeps the single wait window in one function-local WaitState, which WAITON fills, WAITSAY reads
 * and WAITOFF empties. WAITON always calls WAITOFF first, so opening again re-enables the window
 * disabled last time and pops the cursor pushed last time. The window is a TForm with a
 * top-aligned banner label, a hand-placed text label and, optionally, a progress bar that is
 * handed back to the caller. WaitWindow lets other code find the form's widget while it is open.
 */
#include "screen/dialogs/vwait.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "platform/kit/app/font_map.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/debug_output.h"
#include "screen/controls/tprogressbar.h"
#include "screen/forms/tform.h"

namespace {

class WaitLabel : public kit::XControl {
 public:
  // Answers nullptr when the control has no widget or its widget is not a QLabel.
  QLabel* label() const { return qobject_cast<QLabel*>(widget()); }

 protected:
  QWidget* MakeWidget(QWidget* parent) override {
    auto* label = kit::NewPlainLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
  }
};

struct WaitState {
  std::shared_ptr<TForm> form;
  // A QPointer becomes null when the disabled window is destroyed during the wait, so WAITOFF
  // skips it.
  QPointer<QWidget> disabled;
  std::shared_ptr<WaitLabel> banner;
  std::shared_ptr<WaitLabel> label;
  // Records that this module pushed the override cursor, so that WAITOFF pops it exactly once.
  bool busy_cursor = false;
};

WaitState& State() {
  static WaitState state;
  return state;
}

int WidestLine(const QFontMetrics& metrics, const QStringList& lines) {
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

}  // namespace

std::shared_ptr<TProgressBar> WAITON(const QString& title_in, const QString& text_in, int total_value) {
  WAITOFF();
  WaitState& state = State();
  if (QWidget* active = QApplication::activeWindow()) {
    active->setEnabled(false);
    state.disabled = active;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  state.busy_cursor = true;

  const QString title = title_in.trimmed();
  const QString text = text_in.trimmed();
  const QStringList lines = text.split(QLatin1Char('\n'));
  const QFontMetrics metrics(QApplication::font());
  // One line step, 1.2 times the title's height; the banner is two steps tall, and the text takes
  // one step per line plus one.
  const int height = static_cast<int>(metrics.boundingRect(title).height() * 1.2);
  // A 200-pixel title with a widest line of 150 gives max(260, 150) + 60 = 320.
  int width = std::max(metrics.horizontalAdvance(title) + 60, WidestLine(metrics, lines)) + 60;
  // The cap applies only when the width reaches the full screen width; the width then becomes the
  // usable width minus 60.
  if (QScreen* screen = QGuiApplication::primaryScreen(); screen && width >= screen->geometry().width()) {
    width = screen->availableGeometry().width() - 60;
  }
  const int line_count = static_cast<int>(lines.size());

  state.form = std::make_shared<TForm>();
  state.form->New();
  QWidget* window = state.form->widget();
  window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  const bool with_bar = total_value > 0;
  if (with_bar) {
    window->setFont(kit::MakeFont({QStringLiteral("Arial Narrow"), 10}));
    // With a bar the window is 10 pixels narrower and 20 pixels taller than without one. For
    // example, three lines with a step of 19 give 4 * 19 + 70 = 146.
    window->resize(width + 30, height * (line_count + 1) + 70);
  } else {
    window->resize(width + 40, height * (line_count + 1) + 50);
  }
  state.banner = kit::CreateControl<WaitLabel>(*state.form);
  state.banner->SetBounds(0, 0, window->width(), 2 * height);
  state.banner->set_align(kit::XControl::Align::kTop);
  state.banner->label()->setText(title);
  state.banner->label()->setStyleSheet(QStringLiteral(
      "QLabel { color: white; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
      " stop:0 palette(highlight), stop:1 #000080); }"));
  state.label = kit::CreateControl<WaitLabel>(*state.form);
  state.label->SetBounds(5, 2 * height + 5, width, height * (line_count + 1));
  state.label->label()->setText(text);

  std::shared_ptr<TProgressBar> bar;
  if (with_bar) {
    bar = kit::CreateControl<TProgressBar>(*state.form);
    // The bar sits 40 pixels below the text label's nominal height.
    bar->SetBounds(5, height * (line_count + 1) + 40, width + 10, 20);
    bar->SetRange(total_value);
    bar->SetValue(0);
  }
  state.form->LayoutDocked();
  state.form->Show();
  return bar;
}

namespace {

// Fits the wait window to `text` and shows it on its label.
void ShowWaitText(WaitState& state, const QString& text_in) {
  const QString text = text_in.trimmed();
  const QStringList lines = text.split(QLatin1Char('\n'));
  QWidget* window = state.form->widget();
  // The width is measured in the window's font (Arial Narrow when there is a bar), but the height
  // uses the application font. The window only ever widens here, never narrows.
  const int width = WidestLine(QFontMetrics(window->font()), lines) + 60;
  const int height = static_cast<int>(QFontMetrics(QApplication::font()).boundingRect(text).height() * 1.2);
  if (width > window->width()) {
    state.label->SetBounds(state.label->widget()->x(), state.label->widget()->y(), width,
                           height * static_cast<int>(lines.size()));
    window->resize(width, window->height());
    state.form->LayoutDocked();
    window->update();
  }
  // More lines than the window was made for: it grows downwards, the progress bar with it.
  QWidget* label = state.label->widget();
  // A second check uses the label's own line spacing plus one spare line. With a spacing of 16 and
  // 5 lines, 96 is needed; a 76-pixel label grows by 20, and so do the window and every child
  // below the label, such as the bar.
  const int line_height = QFontMetrics(label->font()).lineSpacing();
  const int needed = line_height * (static_cast<int>(lines.size()) + 1);
  if (needed > label->height()) {
    const int grow = needed - label->height();
    const int bottom = label->y() + label->height();
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child != label && child->y() >= bottom) child->move(child->x(), child->y() + grow);
    }
    label->resize(label->width(), needed);
    window->resize(window->width(), window->height() + grow);
  }
  state.label->label()->setText(text);
}

}  // namespace

void WAITSAY(const QString& text_in) {
  WaitState& state = State();
  if (state.form && state.label) {
    // A wait window closed under us (or one that cannot take the text) shows nothing: the text
    // goes to the debug output instead.
    bool shown = false;
    // The label is null once its widget is gone; an exception from fitting the text also counts as
    // not shown.
    if (state.label->label() != nullptr) {
      try {
        ShowWaitText(state, text_in);
        shown = true;
      } catch (const std::exception&) {
      }
    }
    if (!shown) os::DebugOutput("no mostr\xF3 mensaje" + kit::ToCp1252(text_in));
  }
  // Events are processed even when no wait window is open.
  QApplication::processEvents();
}

void WAITOFF() {
  WaitState& state = State();
  if (state.form) {
    // The state is cleared before Close runs, so a WAITSAY reached during the close finds no
    // window.
    auto form = std::move(state.form);
    state.banner.reset();
    state.label.reset();
    form->Close(true);
  }
  if (state.disabled) state.disabled->setEnabled(true);
  state.disabled = nullptr;
  if (state.busy_cursor) {
    QApplication::restoreOverrideCursor();
    state.busy_cursor = false;
  }
}

// Answers nullptr between WAITOFF and the next WAITON.
QWidget* WaitWindow() { return State().form ? State().form->widget() : nullptr; }
