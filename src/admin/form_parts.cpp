/*
 * Small helpers for the table-work windows: a gradient banner, a hook that runs once after a
 * window is first shown, an event pump, a dictionary read that reports failure in a box, and
 * append/read access to a QPlainTextEdit log. FirstShowWatcher is parented to the window it
 * filters, so it is destroyed with it. It posts its callback through a zero-delay timer, so the
 * callback runs from the event loop rather than inside the Show event.
 */
#include "admin/form_parts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

#include "admin/table_dictionary.h"
#include "platform/kit/app/qt_text.h"
#include "screen/dialogs/vmessage.h"

namespace admin {
namespace {

class FirstShowWatcher : public QObject {
 public:
  FirstShowWatcher(QWidget* window, std::function<void()> shown) : QObject(window), shown_(std::move(shown)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && shown_) {
      // The callback is moved out and cleared explicitly, because a moved-from std::function is
      // left unspecified. A later Show, after the window is hidden and shown again, therefore does
      // nothing.
      std::function<void()> shown = std::move(shown_);
      shown_ = nullptr;
      // The window is the timer's context, so the call is dropped if the window is destroyed
      // before it fires.
      QTimer::singleShot(0, static_cast<QWidget*>(watched), std::move(shown));
    }
    // Returning false lets the window still handle its own Show event.
    return false;
  }

 private:
  std::function<void()> shown_;
};

}  // namespace

std::shared_ptr<kit::XBanner> MakeBanner(kit::XControl& parent, const QString& text, const QRect& bounds,
                                         const QFont& font) {
  auto banner = kit::CreateControl<kit::XBanner>(parent);
  banner->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  banner->widget()->setFont(font);
  banner->SetGradient(QColor(0, 0, 255), kit::XBanner::kNavy);
  banner->SetText(text);
  return banner;
}

void OnFirstShow(QWidget* window, std::function<void()> shown) {
  window->installEventFilter(new FirstShowWatcher(window, std::move(shown)));
}

void ProcessPendingEvents() {
  // Does nothing when no application object exists.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}


bool ReadDictionaryOrSay(os::Env& env, Dictionary& dictionary, const QString& missing, const QString& missing_title) {
  int bad_line = 0;
  // `bad_line` is used only for the damaged case, to name the faulty line in the box.
  switch (ReadDictionary(env, DictionaryPath(), WidthsFromSettings(), dictionary, bad_line)) {
    case DictionaryRead::kMissing:
      VMSGINFO(missing, missing_title);
      return false;
    case DictionaryRead::kDamaged:
      VMSGINFO(kit::FromCp1252(DamagedDictionaryText(bad_line)), QStringLiteral("Error de Sistema"));
      return false;
    case DictionaryRead::kOk:
      break;
  }
  return true;
}

void AppendLog(QWidget* memo, std::string_view text) {
  auto* log = qobject_cast<QPlainTextEdit*>(memo);
  // A widget that is not a QPlainTextEdit, or empty text, leaves the log untouched.
  if (log == nullptr || text.empty()) return;
  // Inserting at the end, unlike appendPlainText, starts no new paragraph, so line breaks come
  // only from the "\r\n" in the text.
  QTextCursor end(log->document());
  end.movePosition(QTextCursor::End);
  end.insertText(kit::FromCp1252(text));
  log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}

QString LogText(const QWidget* memo) {
  const auto* log = qobject_cast<const QPlainTextEdit*>(memo);
  return log != nullptr ? log->toPlainText() : QString();
}

}  // namespace admin
