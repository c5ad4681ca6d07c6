/*
 * Implements the lock waiter that datasets call between tries of a held lock. Each pause runs a
 * nested event loop for its interval. For a wait with no end, a ShownWait opens a modal WaitForm
 * once enough time has passed. A request to close the form only sets a give-up flag that the next
 * Pause reports. The form is ended when the ShownWait is destroyed, and the window that was active
 * before gets focus back.
 */
#include "screen/dialogs/lock_wait.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/app/qt_text.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tform.h"

namespace {

using std::chrono::milliseconds;

// False when there is no QApplication (no instance, or a non-widget one), or when called from
// another thread; pauses then just sleep.
bool OnWidgetThread() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  return application != nullptr && QThread::currentThread() == application->thread();
}

QFont WaitTextFont() { return kit::MakeFont({QStringLiteral("Arial"), 12}); }

// A text label: the banner of the window.
class WaitBanner : public kit::XControl {
 public:
  QLabel* label() const { return qobject_cast<QLabel*>(widget()); }

 protected:
  QWidget* MakeWidget(QWidget* parent) override { return kit::NewPlainLabel(parent); }
};

// The window: the text in a warning banner over the "&Cancelar" button. It closes only when its
// wait ends; a request to close it (the button, Esc, the close box) gives the wait up.
class WaitForm final : public TForm {
 public:
  WaitForm(QString text, bool may_give_up, std::function<void()> give_up)
      : text_(std::move(text)), may_give_up_(may_give_up), give_up_(std::move(give_up)) {}

  void CreateForm() override {
    SetCaption(kit::StandardCaption(kit::Caption::kWarning));
    const QFontMetrics metrics(WaitTextFont());
    // The width follows the text with a 60-pixel margin and a minimum of 360; text 400 pixels wide
    // gives a 460-wide window. The 140-wide button is centred below the 80-high banner.
    const int width = std::max(360, metrics.horizontalAdvance(text_) + 60);
    constexpr int kBannerHeight = 80;
    widget()->setFixedSize(width, kBannerHeight + 60);
    auto banner = kit::CreateControl<WaitBanner>(*this);
    banner->SetBounds(0, 0, width, kBannerHeight);
    banner->set_align(Align::kTop);
    QLabel* label = banner->label();
    label->setObjectName(QStringLiteral("banner"));
    label->setFont(WaitTextFont());
    label->setText(text_);
    const MsgColorScheme scheme = MsgScheme(2);
    PaintBanner(label, scheme.text, scheme.pane, scheme.pane_end);
    auto cancel = MakeMsgButton(*this, MsgButtonKind::kCancel, QStringLiteral("&Cancelar"),
                                QRect((width - 140) / 2, kBannerHeight + 10, 140, 40),
                                kit::MakeFont({QStringLiteral("Arial Narrow"), 18}));
    SetButtonPicture(*cancel, QStringLiteral("bCheckX"));
    // When the subject cannot be given up, the button stays visible but disabled, and closing does
    // nothing.
    cancel->SetEnabled(may_give_up_);
  }

  // Every close request is refused until End sets ending_. A request only calls give_up_, and the
  // window stays until its ShownWait ends it.
  bool AcceptClose(int requested_result) override {
    if (ending_) return TForm::AcceptClose(requested_result);
    if (may_give_up_) give_up_();
    return false;
  }

  void End() {
    ending_ = true;
    Close(true);
  }

 private:
  QString text_;
  bool may_give_up_;
  std::function<void()> give_up_;
  bool ending_ = false;
};

// One per wait, made by Begin; its destructor is what removes the window.
class ShownWait final : public kit::LockWait {
 public:
  explicit ShownWait(kit::LockSubject subject) : subject_(std::move(subject)) {}
  ~ShownWait() override {
    if (form_) form_->End();
    // The window that was being worked in gets the keyboard back.
    if (before_) before_->activateWindow();
  }
  ShownWait(const ShownWait&) = delete;
  ShownWait& operator=(const ShownWait&) = delete;

  // Answers false once the user has given up. With 500 ms pauses on an endless wait, waited_ is 0
  // and then 500 on the first two pauses, and the window opens at the start of the third, when
  // waited_ reaches 1000.
  bool Pause(milliseconds interval) override {
    if (!OnWidgetThread()) {
      std::this_thread::sleep_for(interval);
      return true;
    }
    if (!form_ && subject_.for_ever && waited_ >= kLockWaitShownAfter) Show();
    waited_ += interval;
    QEventLoop loop;
    // Published so the give-up callback can quit the loop at once instead of waiting out the
    // interval.
    loop_ = &loop;
    QTimer::singleShot(interval, &loop, &QEventLoop::quit);
    // Shown, the window is modal: input reaches it alone. Before, input waits in the queue.
    loop.exec(form_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    loop_ = nullptr;
    return !given_up_;
  }

 private:
  void Show() {
    // Remembered as a QPointer so that a window closed meanwhile reads null in the destructor.
    before_ = QApplication::activeWindow();
    // The callback captures this; it only sets the flag and quits a running pause.
    form_ = std::make_shared<WaitForm>(LockWaitText(subject_), subject_.may_give_up, [this] {
      given_up_ = true;
      if (loop_ != nullptr) loop_->quit();
    });
    form_->New(kit::XForm::MainForm());
    QWidget* window = form_->widget();
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    window->setWindowModality(Qt::ApplicationModal);
    form_->Show();
  }

  kit::LockSubject subject_;
  milliseconds waited_{0};
  std::shared_ptr<WaitForm> form_;
  QPointer<QWidget> before_;
  QEventLoop* loop_ = nullptr;
  bool given_up_ = false;
};

}  // namespace

// Used for plain pauses with no window: the event loop runs but user input stays queued; off the
// widget thread it sleeps.
void LockWaitWindow::Wait(milliseconds interval) {
  if (!OnWidgetThread()) {
    std::this_thread::sleep_for(interval);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(interval, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

std::unique_ptr<kit::LockWait> LockWaitWindow::Begin(const kit::LockSubject& subject) {
  return std::make_unique<ShownWait>(subject);
}

LockWaitWindow& LockWaitWindows() {
  // Function-local static, built on first use and shared by every caller.
  static LockWaitWindow window;
  return window;
}

QString LockWaitText(const kit::LockSubject& subject) {
  // A record names no table; any other kind names subject.table, converted from code page 1252.
  if (subject.kind == kit::LockSubject::Kind::kRecord) {
    return QStringLiteral("El registro está en uso por otra terminal. Reintentando…");
  }
  return QStringLiteral("La tabla %1 está en uso por otra terminal. Reintentando…").arg(kit::FromCp1252(subject.table));
}
