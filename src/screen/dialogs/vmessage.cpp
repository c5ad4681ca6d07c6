/*
 * Builds the message module's boxes. MSGOPTIONS creates an OptionsForm, a TForm that sizes itself
 * through ComputeMsgOptionsLayout. The form shows either a picture beside the text or the text as
 * a coloured banner, then one glass button per caption and an optional timer, and records which
 * caption ended it. VMSGINFO, VMSGWARNING, VMSGSTOP and VMSGYESNO are fixed-caption wrappers over
 * MSGOPTIONS; MSGEDITVALID reports an out-of-range value through VMSGINFO.
 * RegisterMessageFunctions exposes these and the wait calls to scripts and chains the other dialog
 * modules' registrations. InstallMessageBoxes points the stop-box hook and the lock waiter at this
 * module.
 */
#include "screen/dialogs/vmessage.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "helpers/vmessagehook.h"
#include "platform/kit/app/captions.h"
#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/operators.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tprogressbar.h"
#include "screen/dialogs/msgdlg.h"
#include "screen/dialogs/msgedit.h"
#include "screen/dialogs/msgfileopr.h"
#include "screen/dialogs/lock_wait.h"
#include "screen/dialogs/msgtooltip.h"
#include "screen/dialogs/vmessage_layout.h"
#include "screen/dialogs/vwait.h"
#include "screen/forms/tform.h"

namespace {

QFont TextFont() { return kit::MakeFont({QStringLiteral("Arial"), 12}); }

QFont ButtonFont() {
  QFont font = kit::MakeFont({QStringLiteral("Arial"), 18});
  font.setWeight(QFont::Medium);
  return font;
}

// A label control: the banner of the box or the text beside its picture.
class MessageLabel : public kit::XControl {
 public:
  QLabel* label() const { return qobject_cast<QLabel*>(widget()); }

 protected:
  // No focus, so keyboard focus stays with the option buttons; word wrap lets long text fill the
  // height the layout gives it.
  QWidget* MakeWidget(QWidget* parent) override {
    auto* label = kit::NewPlainLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
  }
};

// The option box. The chosen caption is recorded by the buttons and by the timer.
class OptionsForm : public TForm {
 public:
  // default_option is 1-based; 0 or any value beyond the caption count marks no button and starts
  // no timer.
  OptionsForm(const QStringList& options, QString text, QString title, QString image, int default_option,
              int seconds, int color)
      : options_(options),
        title_(std::move(title)),
        text_(std::move(text)),
        image_(std::move(image)),
        default_option_(default_option),
        seconds_(seconds),
        color_(color) {}

  void CreateForm() override {
    SetCaption(title_);
    const QFontMetrics text_metrics(TextFont());
    const QFontMetrics button_metrics(ButtonFont());
    MsgOptionsMeasures measures;
    // Measured after SetCaption, so the width is that of the caption actually set.
    measures.title_width = text_metrics.horizontalAdvance(caption());
    for (const QString& line : MessageLines(text_))
      measures.line_widths.push_back(text_metrics.horizontalAdvance(line.trimmed()));
    measures.line_height = text_metrics.boundingRect(QStringLiteral("B")).height();
    for (const QString& option : options_) measures.caption_widths.push_back(button_metrics.horizontalAdvance(option));
    measures.has_image = !image_.isEmpty();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      measures.usable_width = screen->availableGeometry().width();
      measures.usable_height = screen->availableGeometry().height();
    }
    const MsgOptionsLayout layout = ComputeMsgOptionsLayout(measures);
    // The form gets a fixed size, so it cannot be resized away from the computed layout.
    widget()->setFixedSize(layout.form_width, layout.form_height);

    auto text_control = kit::CreateControl<MessageLabel>(*this);
    QLabel* label = text_control->label();
    label->setText(text_);
    // With an image, the text moves right to x = 55 to clear the 40x40 picture at (10,20). Without
    // one, the text becomes a gradient banner in the colour scheme, docked to the top.
    if (measures.has_image) {
      auto picture = kit::CreateControl<MessageLabel>(*this);
      picture->SetBounds(10, 20, 40, 40);
      picture->label()->setPixmap(QPixmap(image_).scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
      text_control->SetBounds(55, 10, layout.text_width, layout.text_height);
    } else {
      const MsgColorScheme scheme = MsgScheme(color_);
      label->setObjectName(QStringLiteral("banner"));
      label->setFont(TextFont());
      label->setAutoFillBackground(true);
      label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                          " stop:0 %2, stop:1 %3); }")
                               .arg(scheme.text.name(), scheme.pane.name(), scheme.pane_end.name()));
      text_control->SetBounds(0, 0, layout.text_width, layout.text_height);
      text_control->set_align(Align::kTop);
    }

    // Buttons run left to right with a 1-pixel gap. With button_width 100, index 2 sits at
    // first_button_left + 202.
    for (int index = 0; index < options_.size(); ++index) {
      auto button = kit::CreateControl<TGlassBtn>(*this);
      button->SetText(options_[index]);
      button->SetBounds(layout.first_button_left + index * (layout.button_width + 1), layout.button_top,
                        layout.button_width, layout.button_height);
      QWidget* face = button->widget();
      face->setFont(ButtonFont());
      face->setStyleSheet(QStringLiteral(
          "QPushButton { background: rgb(128, 128, 128); color: black; border: 1px solid black;"
          " outline: 1px solid rgb(192, 192, 192); }"));
      // The caption is copied into the handler, so each button records its own text when clicked.
      const QString option = options_[index];
      button->SetEvent("OnClick", kit::Handler::Block(xbase::Value::FromBlock(
                                      xbase::MakeNativeBlock([this, option](std::span<const xbase::Value>) {
                                        Choose(option);
                                        return xbase::Value();
                                      }))));
      // With default_option 2, the second button (index 1) becomes the default and takes focus.
      if (index + 1 == default_option_) {
        button->SetDefault(true);
        face->setFocus();
      }
    }

    // The timer is a child of the form's widget, so it goes away with the form. When it fires, the
    // default caption is recorded exactly as a click would record it.
    if (seconds_ > 0 && default_option_ >= 1 && default_option_ <= options_.size()) {
      auto* timer = new QTimer(widget());
      timer->setSingleShot(true);
      QObject::connect(timer, &QTimer::timeout, widget(), [this] { Choose(options_[default_option_ - 1]); });
      timer->start(seconds_ * 1000);
    }
  }

  // The position of the recorded caption, 0 when none.
  int Answer() const {
    // Nothing recorded (for example, a box closed from its frame) answers 0.
    if (!chosen_) return 0;
    // indexOf finds the first match, so with the captions "A" and "A", a click on the second one
    // still answers 1.
    return static_cast<int>(options_.indexOf(*chosen_)) + 1;
  }

 private:
  // The dialog result is always kResultOk; callers read the choice through Answer instead.
  void Choose(const QString& option) {
    chosen_ = option;
    EndModal(kit::kResultOk);
  }

  QStringList options_;
  QString title_;
  QString text_;
  QString image_;
  int default_option_;
  int seconds_;
  int color_;
  std::optional<QString> chosen_;
};

// Single button with no timer: answers 1 when "&Aceptar" is clicked and 0 when the box is closed
// otherwise. A newline is added to the text.
int SingleButtonBox(const QString& text, const QString& title, int color) {
  QStringList options{QStringLiteral("&Aceptar")};
  return MSGOPTIONS(options, text + QLatin1Char('\n'), title, QString(), 1, 0, color);
}

QString MessageTextArg(const xbase::Value& value) { return value.is_text() ? kit::FromCp1252(value.text()) : QString(); }

// Truncates toward zero, so 2.7 gives 2; a non-number gives the fallback.
int IntArg(const xbase::Value& value, int fallback) {
  return value.is_number() ? static_cast<int>(value.number()) : fallback;
}

}  // namespace

// Each scheme is a triple of text, pane and pane_end. Only 2 and 3 pick their own triples; any
// other number, 1 included, gets the default.
MsgColorScheme MsgScheme(int scheme) {
  switch (scheme) {
    case 2:
      return {QColor(0, 0, 0), QColor(255, 255, 0), QColor(128, 128, 0)};
    case 3:
      return {QColor(255, 255, 255), QColor(128, 0, 0), QColor(255, 0, 0)};
    default:
      return {QColor(255, 255, 255), QColor(0, 0, 128), QColor(0, 0, 255)};
  }
}

int MSGOPTIONS(QStringList& options, const QString& text, const QString& title, const QString& image,
               int default_option, int seconds, int color) {
  // Options are taken by non-const reference and trimmed in place, so the caller receives the
  // trimmed captions.
  for (QString& option : options) option = option.trimmed();
  auto form = std::make_shared<OptionsForm>(
      options, text, title.isEmpty() ? kit::StandardCaption(kit::Caption::kWarning) : title, image, default_option,
      seconds, color);
  // Owned by the main form; ShowModal blocks until Choose or a close ends it, and the answer is
  // read before the form is closed.
  form->New(kit::XForm::MainForm());
  form->widget()->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  form->ShowModal();
  const int answer = form->Answer();
  form->Close(true);
  return answer;
}

int VMSGINFO(const QString& text, const QString& title) { return SingleButtonBox(text, title, 1); }
int VMSGWARNING(const QString& text, const QString& title) { return SingleButtonBox(text, title, 2); }
int VMSGSTOP(const QString& text, const QString& title) { return SingleButtonBox(text, title, 3); }

// Only the first button ("&Si") gives true; "&No" (answer 2) or a close without a choice (answer
// 0) give false. default_button 2 preselects "&No".
bool VMSGYESNO(const QString& text, const QString& title, int default_button) {
  QStringList options{QStringLiteral("&Si"), QStringLiteral("&No")};
  return MSGOPTIONS(options, text + QLatin1Char('\n'), title, QString(), default_button, 0, 1) == 1;
}

// A nil limit is skipped. A limit counts as broken only when the script comparison leaves a
// logical true; any other result counts as inside. For example, value 5 with limit_inf 10 shows
// "El límite inferior es 10" and answers false.
bool MSGEDITVALID(const xbase::Value& value, const xbase::Value& limit_inf, const xbase::Value& limit_sup) {
  const auto outside = [&value](xbase::Op op, const xbase::Value& limit) {
    if (limit.is_nil()) return false;
    xbase::Value compared = value;
    xbase::ApplyBinary(op, compared, limit, false);
    return compared.is_logical() && compared.logical();
  };
  const QString title = QStringLiteral("Valor incorrecto");
  if (outside(xbase::Op::kLess, limit_inf)) {
    VMSGINFO(QStringLiteral("El límite inferior es ") + kit::FromCp1252(xbase::TextForm(limit_inf)), title);
    return false;
  }
  if (outside(xbase::Op::kGreater, limit_sup)) {
    VMSGINFO(QStringLiteral("El límite superior es ") + kit::FromCp1252(xbase::TextForm(limit_sup)), title);
    return false;
  }
  return true;
}

void RegisterMessageFunctions() {
  using xbase::Call;
  using xbase::Safety;
  using xbase::Value;
  // Non-text items become empty captions instead of being dropped, so captions keep the same
  // positions as the script array.
  xbase::RegisterFunction("MSGOPTIONS", 7, Safety::kFullOnly, [](Call& call) {
    QStringList options;
    if (call.arg(0).is_array()) {
      for (const Value& item : call.arg(0).array()) options.append(MessageTextArg(item));
    }
    const QString text = call.arg(1).is_text() ? MessageTextArg(call.arg(1)) : QStringLiteral("Seleccione una opción......");
    // Defaults: option 1 preselected, no timer (0 seconds) and colour scheme 1.
    const int answer = MSGOPTIONS(options, text, MessageTextArg(call.arg(2)), MessageTextArg(call.arg(3)), IntArg(call.arg(4), 1),
                                  IntArg(call.arg(5), 0), IntArg(call.arg(6), 1));
    // The captions are trimmed in the caller's list too.
    if (call.arg(0).is_array()) {
      auto& items = call.arg(0).array();
      // Only text items are rewritten, matched by index; the bound on options.size() keeps the
      // loop inside both lists.
      for (size_t i = 0; i < items.size() && i < static_cast<size_t>(options.size()); ++i) {
        if (items[i].is_text()) items[i] = kit::TextValue(options[static_cast<qsizetype>(i)]);
      }
    }
    call.result() = Value::Integer(answer);
  });
  xbase::RegisterFunction("VMSGINFO", 2, Safety::kFullOnly, [](Call& call) {
    call.result() = Value::Integer(VMSGINFO(MessageTextArg(call.arg(0)), MessageTextArg(call.arg(1))));
  });
  xbase::RegisterFunction("VMSGWARNING", 2, Safety::kFullOnly, [](Call& call) {
    call.result() = Value::Integer(VMSGWARNING(MessageTextArg(call.arg(0)), MessageTextArg(call.arg(1))));
  });
  xbase::RegisterFunction("VMSGSTOP", 2, Safety::kFullOnly, [](Call& call) {
    call.result() = Value::Integer(VMSGSTOP(MessageTextArg(call.arg(0)), MessageTextArg(call.arg(1))));
  });
  xbase::RegisterFunction("VMSGYESNO", 3, Safety::kFullOnly, [](Call& call) {
    call.result() = Value::Logical(VMSGYESNO(MessageTextArg(call.arg(0)), MessageTextArg(call.arg(1)), IntArg(call.arg(2), 1)));
  });
  xbase::RegisterFunction("MSGEDITVALID", 3, Safety::kFullOnly, [](Call& call) {
    call.result() = Value::Logical(MSGEDITVALID(call.arg(0), call.arg(1), call.arg(2)));
  });
  // The result is set only when WAITON returns a bar; otherwise it is left as it was.
  xbase::RegisterFunction("WAITON", 3, Safety::kFullOnly, [](Call& call) {
    const QString title = call.arg(0).is_text() ? MessageTextArg(call.arg(0)) : QStringLiteral("Espere un momento por favor...");
    auto bar = WAITON(title, MessageTextArg(call.arg(1)), IntArg(call.arg(2), 0));
    if (bar) call.result() = Value::FromObject(bar);
  });
  xbase::RegisterFunction("WAITSAY", 1, Safety::kFullOnly, [](Call& call) { WAITSAY(MessageTextArg(call.arg(0))); });
  xbase::RegisterFunction("WAITOFF", 0, Safety::kFullOnly, [](Call&) { WAITOFF(); });
  // Chained here, so one call to RegisterMessageFunctions also registers the edit, tooltip, file
  // and dialog functions.
  RegisterMsgEditFunctions();
  RegisterMsgTooltipFunction();
  RegisterMsgFileFunctions();
  RegisterMsgDlgFunctions();
}

void InstallMessageBoxes() {
  // The hook receives Cp1252 views; they are converted before VMSGSTOP shows them.
  helpers::SetStopBoxHook([](std::string_view text, std::string_view title) {
    VMSGSTOP(kit::FromCp1252(text), kit::FromCp1252(title));
  });
  kit::SetDefaultLockWaiter(&LockWaitWindows());
}
