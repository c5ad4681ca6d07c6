/*
 * Builds and runs a small modal calculator on top of the engine in engine_. Calculate opens it
 * from an edit when AppData's lMiniCalc is on, presets it with the edit's value and returns the
 * display on OK. CreateForm lays out the panels, the display labels and the glass keys.
 * FormInitialize places the window beside the edit and fills oKeys. Clicks reach ButtonClick, and
 * keys pass through the CalculatorEvents filter into KeyPress; both end in Process, which feeds
 * the engine, and ShowDisplay redraws from it. Dragging and the arrow keys move the frameless
 * window, which MoveWithin keeps on the screen.
 */
#include "screen/controls/tminicalculator.h"

#include <algorithm>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "helpers/vappdata.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/text_fit.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_container.h"
#include "screen/controls/tglassbtn.h"

namespace {

// The client area is fixed at 158 by 137 pixels, and the four panels below are cut from it.
constexpr int kClientWidth = 158;
constexpr int kClientHeight = 137;
// Pixels moved by one arrow key press without Ctrl.
constexpr int kArrowStep = 20;
// The characters that have a button, in the order of oKeys ("CE" has no character of its own).
constexpr std::string_view kKeyCharacters = "0123456789.C\x01%+-*/=";

// The sizes of the layout are character heights in pixels: the buttons are 24 pixels high.
QFont CalculatorFont(const char* windows_name, int pixel_size, bool bold) {
  // setPixelSize fixes the height in pixels and replaces whatever size MakeFont chose.
  QFont font = kit::MakeFont({QString::fromLatin1(windows_name), 0, bold});
  font.setPixelSize(pixel_size);
  return font;
}

// The gradient runs from white through the pane colour at 45% to the pane darkened by 140
// (brightness divided by 1.4); a pressed key shows the darkened colour flat. %1 is the border, %2
// the text, %3 the pane and %4 the darker pane.
QString ButtonStyle(QColor pane, QColor border, QColor text) {
  return QStringLiteral(
             "QPushButton { border: 1px solid %1; border-radius: 3px; padding: 0px; color: %2;"
             " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:0.45 %3, stop:1 %4); }"
             "QPushButton:pressed { background: %4; }")
      .arg(border.name(), text.name(), pane.name(), pane.darker(140).name());
}

QString BackgroundStyle(const QString& name, const QString& background) {
  // The selector matches only the widget with that object name, so children do not inherit the
  // background.
  return QStringLiteral("#%1 { background: %2; }").arg(name, background);
}

const QString kBlueBackground = QStringLiteral(
    "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1e4f8c, stop:0.5 #3f7fc4, stop:1 #17406f)");
const QString kMetalBackground = QStringLiteral(
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e6e8ea, stop:0.5 #b4b8bd, stop:1 #d2d5d8)");

// The window's and the buttons' events, handed to the calculator while it exists.
class CalculatorEvents final : public QObject {
 public:
  // The weak pointer keeps the filter from holding the calculator alive. The window is its Qt
  // parent, so Qt deletes it with the window.
  CalculatorEvents(std::weak_ptr<xbase::Object> calculator, QObject* parent)
      : QObject(parent), calculator_(std::move(calculator)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Every event first checks that the calculator and its widget still exist; if not, the event
    // passes on untouched.
    auto calculator = std::static_pointer_cast<TMiniCalculator>(calculator_.lock());
    if (!calculator || calculator->widget() == nullptr) return false;
    const bool on_window = watched == calculator->widget();
    bool consumed = false;
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (on_window) {
          // Key presses on the window are always consumed after WMKeyDown runs through
          // kit::RunAtBoundary. On a button, only the keys ButtonKeyDown takes are consumed, so
          // the button keeps its own handling of the rest.
          kit::RunAtBoundary([&] { calculator->WMKeyDown(key); });
          consumed = true;
        } else {
          kit::RunAtBoundary([&] { consumed = calculator->ButtonKeyDown(key); });
        }
        break;
      }
      case QEvent::KeyRelease:
        if (on_window) {
          // Key releases are handled only on the window, where they let the matching key spring
          // back up.
          kit::RunAtBoundary([&] { calculator->WMKeyUp(static_cast<QKeyEvent&>(*event)); });
          consumed = true;
        }
        break;
      case QEvent::Show:
        // Each time the window is shown, the placement FormInitialize worked out is applied again.
        if (on_window) calculator->ApplyPlacement();
        break;
      // Presses that no button takes reach the window: its whole background drags it.
      case QEvent::MouseButtonPress: {
        auto& mouse = static_cast<QMouseEvent&>(*event);
        if (on_window && mouse.button() == Qt::LeftButton) {
          // Only the left button starts a drag; the offset is kept until the release.
          calculator->DragStart(mouse.globalPosition().toPoint());
          consumed = true;
        }
        break;
      }
      case QEvent::MouseMove:
        if (on_window) {
          // DragMove does nothing while no drag offset is held, but the move is still consumed.
          calculator->DragMove(static_cast<QMouseEvent&>(*event).globalPosition().toPoint());
          consumed = true;
        }
        break;
      case QEvent::MouseButtonRelease:
        // The release clears the drag and is not consumed.
        if (on_window) calculator->DragEnd();
        break;
      default:
        break;
    }
    return consumed;
  }

 private:
  std::weak_ptr<xbase::Object> calculator_;
};

}  // namespace

TMiniCalculator::TMiniCalculator(std::shared_ptr<const xbase::ClassInfo> info) : TForm(Kind::kDialog, std::move(info)) {}

TMiniCalculator::~TMiniCalculator() = default;

std::shared_ptr<const xbase::ClassInfo> TMiniCalculator::Class() {
  using Self = TMiniCalculator;
  // Each numeric property reads the engine and answers with 4 decimals. Only nDisplay and cPicture
  // have setters; the others pass nullptr.
  static const auto info =
      xbase::ClassBuilder<Self>("TMINICALCULATOR", TForm::Class())
          .Property("nDisplay", xbase::MemberType::kNumber,
                    std::function<xbase::Value(const Self&)>(
                        [](const Self& self) { return xbase::Value::Number(self.nDisplay(), 4); }),
                    std::function<void(Self&, const xbase::Value&)>(
                        [](Self& self, const xbase::Value& value) { self.SetDisplay(value.number()); }))
          .Property("nMemory", xbase::MemberType::kNumber,
                    std::function<xbase::Value(const Self&)>(
                        [](const Self& self) { return xbase::Value::Number(self.engine_.memory(), 4); }),
                    nullptr)
          // The working state, for scripts to read: the operand, the running result, the decimal
          // position, the pending and the previous operation, and whether a digit starts anew.
          .Property("nValue", xbase::MemberType::kNumber,
                    std::function<xbase::Value(const Self&)>(
                        [](const Self& self) { return xbase::Value::Number(self.engine_.value(), 4); }),
                    nullptr)
          .Property("nAcumulator", xbase::MemberType::kNumber,
                    std::function<xbase::Value(const Self&)>(
                        [](const Self& self) { return xbase::Value::Number(self.engine_.accumulator(), 4); }),
                    nullptr)
          .Property("nDecPos", xbase::MemberType::kNumber,
                    std::function<xbase::Value(const Self&)>(
                        [](const Self& self) { return xbase::Value::Integer(self.engine_.decimal_position()); }),
                    nullptr)
          .Property("cOperation", xbase::MemberType::kText,
                    std::function<xbase::Value(const Self&)>(
                        [](const Self& self) { return xbase::Value::Text(std::string(1, self.engine_.operation())); }),
                    nullptr)
          .Property("cLastOper", xbase::MemberType::kText,
                    std::function<xbase::Value(const Self&)>([](const Self& self) {
                      return xbase::Value::Text(std::string(1, self.engine_.last_operation()));
                    }),
                    nullptr)
          .Property("lClear", xbase::MemberType::kLogical,
                    std::function<xbase::Value(const Self&)>(
                        [](const Self& self) { return xbase::Value::Logical(self.engine_.clear_pending()); }),
                    nullptr)
          .Property("cPicture", xbase::MemberType::kText,
                    std::function<xbase::Value(const Self&)>(
                        [](const Self& self) { return xbase::Value::Text(self.engine_.picture()); }),
                    std::function<void(Self&, const xbase::Value&)>([](Self& self, const xbase::Value& value) {
                      // A new picture redraws the display from the engine at once.
                      self.engine_.set_picture(value.text());
                      self.ShowDisplay();
                    }))
          .Method("FormInitialize",
                  [](xbase::Object& self, std::span<const xbase::Value>) {
                    static_cast<Self&>(self).FormInitialize();
                    return xbase::Value();
                  })
          .Method("SetDisplay",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    auto& calculator = static_cast<Self&>(self);
                    // A missing or non-number argument leaves the display alone. The answer is the
                    // display either way, so SetDisplay() with no argument reads it.
                    if (!args.empty() && args[0].is_number()) calculator.SetDisplay(args[0].number());
                    return xbase::Value::Number(calculator.nDisplay(), 4);
                  })
          .Method("Process",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    // Arguments that are not text are ignored.
                    if (!args.empty() && args[0].is_text()) static_cast<Self&>(self).Process(args[0].text());
                    return xbase::Value();
                  })
          .Method("ButtonClick",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    if (!args.empty() && args[0].is_object()) {
                      // Only kit controls are passed on; a non-object or any other object is
                      // ignored.
                      if (auto* sender = dynamic_cast<kit::XControl*>(&args[0].object())) {
                        static_cast<Self&>(self).ButtonClick(*sender);
                      }
                    }
                    return xbase::Value();
                  })
          .Build();
  return info;
}

std::optional<double> TMiniCalculator::Calculate(kit::XControl& edit, double value) {
  // lMiniCalc must be a logical .T.; when it is missing or of another type, no calculator opens
  // and there is no result.
  xbase::Value enabled = AppData().Get("lMiniCalc");
  if (!enabled.is_logical() || !enabled.logical()) return std::nullopt;
  auto calculator = std::make_shared<TMiniCalculator>();
  // Read while the window is built, by FormInitialize.
  calculator->Set("oParent2", edit.SelfValue());
  calculator->New(kit::XForm::MainForm());
  // The display is set after New. ShowDisplay draws nothing while oDisplay or oMemory is unset.
  calculator->SetDisplay(value);
  // Any result other than OK, such as OFF or Escape (both kResultCancel), gives no value. With OK,
  // the edit gets the display as the engine stores it.
  if (calculator->ShowModal() != kit::kResultOk) return std::nullopt;
  return calculator->nDisplay();
}

std::shared_ptr<TGlassBtn> TMiniCalculator::MakeButton(kit::XPanel& panel, const char* caption, int left, int top,
                                                       int width, int height) {
  // shared_from_this needs the calculator to be owned by a shared_ptr, as the make_shared in
  // Calculate provides. OnClick then reaches ButtonClick through the method registered in Class.
  auto button = kit::CreateControl<TGlassBtn>(panel);
  button->SetText(QString::fromLatin1(caption));
  button->SetBounds(left, top, width, height);
  // Clicking may focus a button, but Tab never reaches one.
  button->widget()->setFocusPolicy(Qt::ClickFocus);
  button->SetEvent("OnClick", shared_from_this(), "ButtonClick");
  return button;
}

void TMiniCalculator::CreateForm() {
  QWidget* window = widget();
  // The window has no frame and no title bar, so it is moved by dragging its background or with
  // the arrow keys.
  window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  window->setObjectName(QStringLiteral("TMiniCalculator"));
  window->setStyleSheet(BackgroundStyle(QStringLiteral("TMiniCalculator"), kMetalBackground));
  // Children that set no font of their own take this bold 16-pixel face from the window.
  window->setFont(CalculatorFont("Courier New", 16, true));
  // StrongFocus lets the window itself receive keys, which the filter turns into calculator keys.
  window->setFocusPolicy(Qt::StrongFocus);
  SetCaption(QStringLiteral("Calculadora"));
  SetClientSize(kClientWidth, kClientHeight);
  window->setFixedSize(kClientWidth, kClientHeight);

  auto make_panel = [this](const char* name, int left, int top, int width, int height) {
    auto panel = kit::CreateControl<kit::XPanel>(*this);
    panel->SetBounds(left, top, width, height);
    panel->widget()->setObjectName(QString::fromLatin1(name));
    panel->widget()->setStyleSheet(BackgroundStyle(QString::fromLatin1(name), kBlueBackground));
    return panel;
  };
  // Layout: a 34-pixel display strip across the top. Below it, the 103-pixel body is split left to
  // right into the control column (30 wide), the numbers (158 - 30 - 54 = 74 wide) and the
  // operators (54 wide).
  const int body_top = 34;
  const int body_height = kClientHeight - body_top;
  oPDisplay = make_panel("oPDisplay", 0, 0, kClientWidth, body_top);
  oPOperators = make_panel("oPOperators", kClientWidth - 54, body_top, 54, body_height);
  oPControl = make_panel("oPControl", 0, body_top, 30, body_height);
  oPNumbers = make_panel("oPNumbers", 30, body_top, kClientWidth - 30 - 54, body_height);

  oBevel1 = kit::CreateControl<kit::XPanel>(*oPDisplay);
  // The black bevel is 154 by 29 pixels, inset 2 and 4 pixels inside the 158 by 34 display strip.
  oBevel1->SetBounds(2, 4, 154, 29);
  oBevel1->widget()->setObjectName(QStringLiteral("oBevel1"));
  oBevel1->widget()->setStyleSheet(BackgroundStyle(QStringLiteral("oBevel1"), QStringLiteral("black")));

  const QFont number_font = CalculatorFont("Courier New", 12, true);
  // The glass look without the usual button padding, which would leave a key of 25 pixels no
  // room for its digit.
  const QString number_style = ButtonStyle(QColor(198, 219, 240), QColor(90, 127, 168), QColor(Qt::black));
  auto number = [&](const char* caption, int left, int top) {
    auto button = MakeButton(*oPNumbers, caption, left, top, 25, 24);
    button->widget()->setFont(number_font);
    button->widget()->setStyleSheet(number_style);
    return button;
  };
  // The number keys are 25 by 24 pixels on a 24-pixel pitch, in columns at 0, 24 and 48 and rows
  // at 4, 28, 52 and 76; 0 and the dot fill the bottom row.
  o7 = number("7", 1, 4);
  o4 = number("4", 0, 28);
  o1 = number("1", 0, 52);
  o0 = number("0", 0, 76);
  o8 = number("8", 24, 4);
  o5 = number("5", 24, 28);
  o2 = number("2", 24, 52);
  oDot = number(".", 24, 76);
  o9 = number("9", 48, 4);
  o6 = number("6", 48, 28);
  o3 = number("3", 48, 52);

  const QFont operator_font = CalculatorFont("Courier New", 14, true);
  const QString operator_style = ButtonStyle(QColor(0, 255, 255), QColor(0, 128, 128), QColor(0, 128, 128));
  auto operation = [&](const char* caption, int left, int top, int height) {
    auto button = MakeButton(*oPOperators, caption, left, top, 25, height);
    button->widget()->setFont(operator_font);
    button->widget()->setStyleSheet(operator_style);
    return button;
  };
  const QFont control_font = CalculatorFont("Arial Narrow", 18, false);
  const QString clear_style = ButtonStyle(QColor(0, 128, 0), QColor(0, 128, 0), QColor(0, 0, 255));
  // %, -, * and / stack in the left operator column at rows 4, 28, 52 and 76. + and = are 48-pixel
  // keys in the right column at rows 4 and 52. The control column holds OFF, CE, C and OK from the
  // top.
  oPercent = operation("%", 0, 4, 24);
  oClear = MakeButton(*oPControl, "C", 4, 52, 25, 24);
  oAdd = operation("+", 25, 4, 48);
  oMultiply = operation("*", 0, 52, 24);
  oClearEntry = MakeButton(*oPControl, "CE", 4, 28, 25, 24);
  oSubtract = operation("-", 0, 28, 24);
  oDivide = operation("/", 0, 76, 24);
  oEqual = operation("=", 25, 52, 48);
  // C and CE are made with MakeButton directly, so they get their font and style here.
  for (TGlassBtn* button : {oClear.get(), oClearEntry.get()}) {
    button->widget()->setFont(control_font);
    button->widget()->setStyleSheet(clear_style);
  }

  oDisplay = kit::CreateControl<kit::XLabel>(*oBevel1);
  // The display sits right of the memory mark (x 0 to 14) inside the bevel and is right-aligned,
  // so digits grow to the left.
  oDisplay->SetBounds(20, 4, 122, 19);
  oDisplay->SetText(QStringLiteral("0"));
  // qobject_cast guards the styling: a label widget that is not a QLabel keeps its defaults.
  if (auto* label = qobject_cast<QLabel*>(oDisplay->widget())) {
    label->setFont(CalculatorFont("Courier New", 12, true));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0); background: transparent;"));
  }

  oOff = MakeButton(*oPControl, "OFF", 4, 4, 25, 22);
  oOff->widget()->setFont(control_font);
  // A red glass over silver: a solid red pane would hide the red caption.
  oOff->widget()->setStyleSheet(ButtonStyle(QColor(255, 176, 176), QColor(255, 0, 0), QColor(255, 0, 0)));

  oMemory = kit::CreateControl<kit::XLabel>(*oBevel1);
  oMemory->SetBounds(0, 1, 14, 24);
  if (auto* label = qobject_cast<QLabel*>(oMemory->widget())) {
    label->setFont(CalculatorFont("Courier New", 12, true));
    label->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0); background: transparent;"));
  }

  // The OK key has no caption, only an arrow icon. Its modal result is kResultOk, the result
  // Calculate waits for.
  oOk = MakeButton(*oPControl, "", 4, 78, 25, 22);
  oOk->set_modal_result(kit::kResultOk);
  if (auto* button = qobject_cast<QPushButton*>(oOk->widget())) {
    button->setIcon(button->style()->standardIcon(QStyle::SP_ArrowLeft));
    button->setStyleSheet(ButtonStyle(QColor(0, 128, 0), QColor(0, 128, 0), QColor(0, 0, 255)));
  }

  // Every caption fits its key whole at the fonts the desktop gives: a font too large for its
  // key (the narrow faces are often missing) is made smaller until the caption fits.
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    // Keys without a caption (only OK) keep their font.
    if (!button->text().isEmpty()) {
      // The glass keys draw their caption over the whole key, less its thin border.
      button->setFont(kit::FitFont(button->font(), button->text(), button->size() - QSize(4, 2)));
    }
  }

  // The filter goes on the window now; the buttons get it in FormInitialize.
  key_filter_ = new CalculatorEvents(weak_from_this(), window);
  window->installEventFilter(key_filter_);
  // FormInitialize runs on OnInitialize, after the layout above exists.
  SetEvent("OnInitialize", shared_from_this(), "FormInitialize");
}

void TMiniCalculator::FormInitialize() {
  xbase::Value opener = Get("oParent2");
  if (opener.is_object()) {
    // oParent2 must hold a kit control that has a widget; otherwise no placement is kept and the
    // window stays where the kit puts it.
    auto* edit = dynamic_cast<kit::XControl*>(&opener.object());
    if (edit != nullptr && edit->widget() != nullptr) {
      // Beside the edit where it is on the screen: 15 pixels right of it, three of its heights
      // below its top.
      QWidget* edit_widget = edit->widget();
      QPoint edit_on_screen = edit_widget->mapToGlobal(QPoint(0, 0));
      // An edit at screen position (100, 200) that is 80 wide and 21 high gives (195, 263);
      // MoveWithin then pulls that point inside the screen.
      placement_ = QPoint(edit_on_screen.x() + edit_widget->width() + 15,
                          edit_on_screen.y() + 3 * edit_widget->height());
      ApplyPlacement();
    }
  }
  // The order must match kKeyCharacters, because KeyPress picks the key by a character's index
  // there: '%' is at index 13, which is oPercent.
  oKeys = {o0.get(),   o1.get(),     o2.get(),          o3.get(),       o4.get(),   o5.get(),        o6.get(),
           o7.get(),   o8.get(),     o9.get(),          oDot.get(),     oClear.get(), oClearEntry.get(), oPercent.get(),
           oAdd.get(), oSubtract.get(), oMultiply.get(), oDivide.get(), oEqual.get()};
  // Every TGlassBtn in the four panels gets the filter, OFF and OK included, so Enter and the
  // arrow keys still reach KeyPress while a key has the focus.
  for (auto* panel : {oPDisplay.get(), oPOperators.get(), oPNumbers.get(), oPControl.get()}) {
    for (const auto& control : panel->controls()) {
      if (dynamic_cast<TGlassBtn*>(control.get()) != nullptr) control->widget()->installEventFilter(key_filter_);
    }
  }
  ShowDisplay();
}

double TMiniCalculator::SetDisplay(double nDisplay) {
  // The number the engine stores is what is returned and shown, not necessarily the argument.
  double stored = engine_.SetDisplay(nDisplay);
  ShowDisplay();
  return stored;
}

void TMiniCalculator::ShowDisplay() {
  // Until both labels exist there is nothing to draw.
  if (!oDisplay || !oMemory) return;
  const QString text = QString::fromLatin1(engine_.DisplayText());
  oDisplay->SetText(text);
  // A number wider than the picture is shown whole, in a smaller font when it must.
  if (QWidget* label = oDisplay->widget()) {
    QFont font = CalculatorFont("Courier New", 12, true);
    // The font shrinks one pixel at a time, never below 6 pixels. A text too wide for the
    // 122-pixel label at 12 pixels is tried at 11, then 10, and so on until it fits.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(text) > label->width()) {
      font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
  }
  // The M mark shows whenever the engine's memory is not zero.
  oMemory->SetText(engine_.memory() != 0 ? QStringLiteral("M") : QString());
}

QString TMiniCalculator::display_text() const { return oDisplay ? oDisplay->text() : QString(); }

QString TMiniCalculator::memory_text() const { return oMemory ? oMemory->text() : QString(); }

void TMiniCalculator::Process(std::string_view cKey) {
  // Copy and Paste go through the clipboard as Latin-1 text; toLatin1 turns characters outside
  // Latin-1 into '?'. Every other key name goes to the engine unchanged.
  if (cKey == "Copy") {
    QApplication::clipboard()->setText(QString::fromLatin1(engine_.CopyText()));
  } else if (cKey == "Paste") {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data != nullptr && data->hasText()) engine_.PasteText(data->text().toLatin1().toStdString());
  } else {
    engine_.Process(cKey);
  }
  // The display is redrawn after every key, Copy included.
  ShowDisplay();
}

void TMiniCalculator::ButtonClick(kit::XControl& oSender) {
  // OFF is recognised by identity and cancels; the other keys are told apart by their caption.
  if (&oSender == oOff.get()) {
    EndModal(kit::kResultCancel);
    return;
  }
  auto* button = dynamic_cast<kit::XButton*>(&oSender);
  if (button == nullptr) return;
  const QString caption = button->text();
  // CE sends Delete, the same function the Delete key sends, and one-character captions are sent
  // as they are. OK's empty caption matches neither branch, so only its modal result acts.
  if (caption == QStringLiteral("CE")) {
    Process("Delete");
  } else if (caption.size() == 1) {
    Process(caption.toLatin1().toStdString());
  }
}

int TMiniCalculator::WMKeyDown(const QKeyEvent& event) {
  // On the window, F12 clicks OK and Escape cancels like OFF. The filter ignores the return value.
  if (event.key() == Qt::Key_F12) {
    oOk->Click();
  } else if (event.key() == Qt::Key_Escape) {
    EndModal(kit::kResultCancel);
  } else {
    KeyPress(event, true);
  }
  return 0;
}

int TMiniCalculator::WMKeyUp(const QKeyEvent& event) {
  // A release only lets the matching key spring back up; KeyPress does nothing else on a release.
  KeyPress(event, false);
  return 0;
}

bool TMiniCalculator::ButtonKeyDown(const QKeyEvent& event) {
  // On a focused key, only Enter and the arrows are taken over, so Enter gives '=' and then OK
  // instead of clicking the focused key; other keys stay with the button.
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      KeyPress(event, true);
      return true;
    default:
      return false;
  }
}

void TMiniCalculator::KeyPress(const QKeyEvent& event, bool press) {
  const int key = event.key();
  const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
  // Ctrl+C and Ctrl+V are no clear and no digit.
  if (ctrl && (key == Qt::Key_C || key == Qt::Key_V)) return;
  TGlassBtn* button = nullptr;
  std::string function;
  // toUpper makes 'c' the clear key, just like 'C'.
  const QString character = event.text().toUpper();
  // Only a single ASCII character above 0x01 is looked up, and only once FormInitialize has filled
  // oKeys. The lower bound keeps any typed character from reaching index 12 (CE), which Delete and
  // Backspace reach below. For example, '7' is index 7, which gives o7 and the function "7".
  if (character.size() == 1 && character[0].unicode() < 0x80 && character[0].unicode() > 0x01 && !oKeys.empty()) {
    const char c = static_cast<char>(character[0].unicode());
    const size_t index = kKeyCharacters.find(c);
    if (index != std::string_view::npos) {
      button = oKeys[index];
      function.assign(1, c);
    }
  }
  // Delete and Backspace both press CE but send different functions; Enter is '=', and a comma
  // counts as the decimal point.
  if (button == nullptr) {
    if (key == Qt::Key_Delete) {
      button = oClearEntry.get();
      function = "Delete";
    } else if (key == Qt::Key_Backspace) {
      button = oClearEntry.get();
      function = "BackSpace";
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      button = oEqual.get();
      function = "=";
    } else if (character == QStringLiteral(",")) {
      button = oDot.get();
      function = ".";
    }
  }
  if (button == nullptr) {
    // Any other key moves the window, on press only: an arrow moves it 20 pixels, and Ctrl+arrow
    // moves it to that edge of the screen's available area. Ctrl+Right on an area spanning x 0 to
    // 1919 gives x = 1919 + 1 - 158 = 1762.
    if (!press || widget() == nullptr || widget()->screen() == nullptr) return;
    const QRect area = widget()->screen()->availableGeometry();
    QPoint top_left = widget()->pos();
    switch (key) {
      case Qt::Key_Left:
        top_left.setX(ctrl ? area.left() : top_left.x() - kArrowStep);
        break;
      case Qt::Key_Right:
        top_left.setX(ctrl ? area.right() + 1 - widget()->width() : top_left.x() + kArrowStep);
        break;
      case Qt::Key_Up:
        top_left.setY(ctrl ? area.top() : top_left.y() - kArrowStep);
        break;
      case Qt::Key_Down:
        top_left.setY(ctrl ? area.bottom() + 1 - widget()->height() : top_left.y() + kArrowStep);
        break;
      default:
        return;
    }
    MoveWithin(top_left);
    return;
  }
  // The on-screen key goes down on the key press and back up on the release, following the
  // keyboard; the function runs once, on the press.
  if (auto* push_button = qobject_cast<QPushButton*>(button->widget())) push_button->setDown(press);
  if (!press) return;
  Process(function);
  // Enter is "=" and then OK: the result goes back to the edit.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (auto* push_button = qobject_cast<QPushButton*>(button->widget())) push_button->setDown(false);
    oOk->Click();
  }
}

void TMiniCalculator::MoveWithin(QPoint top_left) {
  QWidget* window = widget();
  if (window == nullptr || window->screen() == nullptr) return;
  const QRect area = window->screen()->availableGeometry();
  // std::max keeps the range valid when the window is larger than the area, pinning it to the left
  // or top edge. For the 158-wide window on an area spanning x 0 to 1919, x = 1800 clamps to 1762
  // and x = -30 clamps to 0.
  const int right_most = std::max(area.left(), area.right() + 1 - window->width());
  const int bottom_most = std::max(area.top(), area.bottom() + 1 - window->height());
  window->move(std::clamp(top_left.x(), area.left(), right_most), std::clamp(top_left.y(), area.top(), bottom_most));
}

void TMiniCalculator::ApplyPlacement() {
  // Nothing moves until FormInitialize has set a placement.
  if (placement_) MoveWithin(*placement_);
}

void TMiniCalculator::DragStart(QPoint global) {
  // The offset is the press point relative to the window's top left, so the window keeps the same
  // grip point under the cursor.
  if (widget() != nullptr) drag_offset_ = global - widget()->pos();
}

void TMiniCalculator::DragMove(QPoint global) {
  // A press at (500, 300) with the window at (450, 280) gives the offset (50, 20); moving to (600,
  // 350) puts the window at (550, 330), clamped by MoveWithin.
  if (drag_offset_) MoveWithin(global - *drag_offset_);
}

// Clearing the offset stops DragMove until the next press.
void TMiniCalculator::DragEnd() { drag_offset_.reset(); }
