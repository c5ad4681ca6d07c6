/*
 * Shows a modal, borderless, top-most note beside a control. MSGTOOLTIP measures the trimmed text
 * and title in the application font and gathers the screen, main form and sender geometry into
 * MsgTooltipMeasures. ComputeMsgTooltipLayout turns these measures into window, banner and label
 * rectangles without touching any widget. The note is then built as a local QDialog whose parts
 * share one ClickCloser filter, and a single-shot timer accepts it. exec blocks until either the
 * click or the timer closes it. RegisterMsgTooltipFunction maps script arguments, including a
 * Windows colour number, onto MSGTOOLTIP.
 */
#include "screen/dialogs/msgtooltip.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include "platform/kit/app/plain_text.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_button.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/forms/x_tabctrl.h"
#include "platform/xbase/registry.h"
#include "screen/dialogs/msg_controls.h"

namespace {

// Controls the note stands right beside; it leaves a control's width free beside any other.
bool IsWideSender(kit::XControl& sender) {
  // Known widget classes are recognised by dynamic_cast; the remaining wide kinds are matched by
  // their class-info name.
  if (dynamic_cast<kit::XGlassBtn*>(&sender) != nullptr || dynamic_cast<kit::XGroupBox*>(&sender) != nullptr ||
      dynamic_cast<kit::XTabCtrl*>(&sender) != nullptr) {
    return true;
  }
  const std::string& name = sender.class_info().name();
  return name == "TBEVEL" || name == "TBITMAP" || name == "TPAGESET" || name == "TARRAYBROWSE";
}

// Closes the note on a click on any of its parts.
class ClickCloser : public QObject {
 public:
  // Owned by the note through QObject parenting, so it is deleted with the note. note_ is not
  // owned.
  explicit ClickCloser(QDialog* note) : QObject(note), note_(note) {}

 protected:
  // A press anywhere closes the note and is consumed, so the label or banner underneath never
  // handles it. Other events pass on unchanged.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      note_->accept();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QDialog* note_;
};

}  // namespace

MsgTooltipLayout ComputeMsgTooltipLayout(const MsgTooltipMeasures& measures) {
  const int height = measures.letter_height;
  int width = measures.title_width;
  for (int line : measures.line_widths) width = std::max(width, line);
  // A widest line reaching the screen width switches to the main form's client width. When
  // screen_width is 0 (no screen), this step is skipped.
  if (measures.screen_width > 0 && width >= measures.screen_width) width = measures.main_client_width;
  const int lines = static_cast<int>(measures.line_widths.size()) + (measures.has_title ? 1 : 0);

  const QRect& sender = measures.sender;
  const int x = sender.left() + (measures.sender_is_wide ? 1 : 2) * sender.width();
  const int y = sender.top() + 2 * sender.height();
  width += 60;

  MsgTooltipLayout layout;
  layout.window = QRect(measures.form_origin.x() + width / 2 + x,
                        measures.form_origin.y() + y + height + height * (lines + 1), 2 * width + 30,
                        height * (lines + 1));
  // With a title, `lines` counts the title row: the banner takes the first row and the label gets
  // the remaining lines-1 rows beneath it.
  if (measures.has_title) {
    layout.banner = QRect(0, 0, layout.window.width(), height);
    layout.label = QRect(5, height + 5, 2 * width, height * (lines - 1));
  } else {
    layout.label = QRect(5, height / 2, 2 * width, height * lines);
  }
  return layout;
}

void MSGTOOLTIP(kit::XControl* sender, const QString& text, const QString& title, const QColor& color, int seconds) {
  const QString body = text.trimmed();
  const QString heading = title.trimmed();
  const QFontMetrics metrics(QApplication::font());
  MsgTooltipMeasures measures;
  // CRLF is tried first, so "a\r\nb" splits into two lines, not three with an empty one.
  static const QRegularExpression kBreak(QStringLiteral("\r\n|\n|\r"));
  const QStringList lines = body.split(kBreak);
  for (const QString& line : lines) measures.line_widths.push_back(metrics.horizontalAdvance(line));
  measures.has_title = !heading.isEmpty();
  measures.title_width = measures.has_title ? metrics.horizontalAdvance(heading) : 0;
  measures.letter_height = metrics.boundingRect(QStringLiteral("B")).height();
  // Without a primary screen, screen_width stays 0 and no clamp applies.
  if (QScreen* screen = QGuiApplication::primaryScreen()) measures.screen_width = screen->geometry().width();
  if (auto main = kit::XForm::MainForm(); main && main->container_widget() != nullptr) {
    measures.main_client_width = main->container_widget()->width();
  }
  // The active window sets the origin; failing that, the sender's own window does. With neither,
  // form_origin stays (0,0).
  QWidget* active = QApplication::activeWindow();
  // With a null sender, the sender rectangle stays a default QRect (left and top 0, width and
  // height 0), so x and y come out as 0 and the note sits off the form origin.
  if (sender != nullptr && sender->widget() != nullptr) {
    measures.sender = sender->widget()->geometry();
    measures.sender_is_wide = IsWideSender(*sender);
    if (active == nullptr) active = sender->widget()->window();
  }
  if (active != nullptr) measures.form_origin = active->geometry().topLeft();
  const MsgTooltipLayout layout = ComputeMsgTooltipLayout(measures);

  QDialog note(active);
  note.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  note.setObjectName(QStringLiteral("tooltip"));
  // The background takes the given colour; the text label is forced to black whatever that colour
  // is.
  note.setStyleSheet(QStringLiteral("QDialog#tooltip { background: %1; } QLabel#text { color: black; }")
                         .arg(color.name()));
  note.setFixedSize(layout.window.size());
  note.move(layout.window.topLeft());
  // The filter goes on the dialog and on each label, because a click on a child label is delivered
  // to the label, not to the dialog.
  auto* closer = new ClickCloser(&note);
  note.installEventFilter(closer);
  if (measures.has_title) {
    auto* banner = kit::NewPlainLabel(&note, heading);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setGeometry(layout.banner);
    PaintBanner(banner, Qt::white, QColor(0, 0, 255), QColor(0, 0, 128));
    banner->installEventFilter(closer);
  }
  auto* label = kit::NewPlainLabel(&note, body);
  label->setObjectName(QStringLiteral("text"));
  label->setGeometry(layout.label);
  // Without a title, the text is centred in its rectangle; with one, it starts at the top left
  // under the banner.
  label->setAlignment(measures.has_title ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
  label->installEventFilter(closer);

  // With seconds 0 or less, no timer starts and only a click closes the note. The timer is stopped
  // after exec in case a click closed the note first.
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &note, &QDialog::accept);
  if (seconds > 0) timer.start(seconds * 1000);
  note.exec();
  timer.stop();
}

void RegisterMsgTooltipFunction() {
  xbase::RegisterFunction("MSGTOOLTIP", 5, xbase::Safety::kFullOnly, [](xbase::Call& call) {
    // Any non-object or non-control first argument gives a null sender, which places the note at
    // the form's origin.
    kit::XControl* sender =
        call.arg(0).is_object() ? dynamic_cast<kit::XControl*>(&call.arg(0).object()) : nullptr;
    const auto text = [&call](size_t index) {
      return call.arg(index).is_text() ? kit::FromCp1252(call.arg(index).text()) : QString();
    };
    QColor color(255, 255, 0);
    if (call.arg(3).is_number()) {
      // A Windows colour number: red in the low byte.
      const auto rgb = static_cast<uint32_t>(std::clamp(call.NumberOr(3, 0), 0.0, double(0xFFFFFF)));
      color = QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
    }
    // Seconds default to 5 and are clamped to one day, so seconds * 1000 in MSGTOOLTIP (at most
    // 86,400,000) stays inside int.
    MSGTOOLTIP(sender, text(1), text(2), color, static_cast<int>(std::clamp(call.NumberOr(4, 5), 0.0, 86400.0)));
  });
}
