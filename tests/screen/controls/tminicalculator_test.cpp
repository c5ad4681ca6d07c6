/*
 * Drives a TMiniCalculator window through synthetic keys, mouse events, button clicks and named
 * member access, and checks its display, window placement and modal result. SendKey, TypeText and
 * SendMouse post events straight to a target widget with sendEvent, so they work without real
 * focus or a window manager. OpenCalculator builds, fills and shows a calculator and keeps it in
 * shown_, which TearDown closes. Modal cases schedule their keystrokes with a zero-delay timer so
 * they run inside the event loop that ShowModal or Calculate starts. The expected display follows
 * a picture with thousands separators and two decimals, so 1234.5 shows as "1,234.50".
 */
#include "screen/controls/tminicalculator.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/controls/x_edit.h"
#include "screen/controls/tglassbtn.h"
#include "support/cut_texts.h"
#include "support/qt_application.h"

namespace {

// Sends a press and then a release, synchronously, to the given widget; the key code and text are
// passed separately, so a test can send a key whose text differs from its code.
void SendKey(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Types each character as its key (Qt's code of a printable key is its upper-case character).
void TypeText(QWidget* target, const QString& characters) {
  for (QChar character : characters) SendKey(target, character.toUpper().unicode(), QString(character));
}

// The event is built with both local and global positions, so a handler that works in screen
// coordinates sees where the cursor would be on the desktop.
void SendMouse(QWidget* target, QEvent::Type type, QPoint global) {
  QPointF local = target->mapFromGlobal(QPointF(global));
  // On release the left button is no longer held, so the held-buttons state is empty; on press and
  // move it is the left button.
  Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, local, QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

class TMiniCalculatorTest : public ::testing::Test {
 protected:
  // Shown forms are kept alive until their windows close.
  void TearDown() override {
    for (const auto& form : shown_) form->Close(true);
    ResetAppData();
  }

  // SetDisplay runs before Show, so the window's first picture already holds the value.
  std::shared_ptr<TMiniCalculator> OpenCalculator(double value = 0) {
    auto calculator = std::make_shared<TMiniCalculator>();
    calculator->New();
    calculator->SetDisplay(value);
    calculator->Show();
    shown_.push_back(calculator);
    return calculator;
  }

  testing_support::QtApplication app_;
  // Held as XForm so a plain form, like EditForm below, can be kept alive and closed here too.
  std::vector<std::shared_ptr<kit::XForm>> shown_;
};

TEST_F(TMiniCalculatorTest, WindowIsASmallBorderlessCalculatorWithItsKeysInOrder) {
  auto calculator = OpenCalculator(1234.5);
  QWidget* window = calculator->widget();
  EXPECT_EQ(calculator->caption(), QStringLiteral("Calculadora"));
  // 158 by 137 is also the size the move and drag tests use to find the right and bottom edges.
  EXPECT_EQ(window->size(), QSize(158, 137));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(calculator->display_text(), QStringLiteral("1,234.50"));
  EXPECT_EQ(calculator->memory_text(), QString());

  std::vector<QString> captions;
  for (TGlassBtn* key : calculator->keys()) {
    captions.push_back(key->text());
    // No key takes focus from Tab, so typed keys keep reaching the calculator window rather than a
    // button.
    EXPECT_FALSE(key->widget()->focusPolicy() & Qt::TabFocus) << key->text().toStdString();
  }
  // The order matches the index used elsewhere: keys()[3] is "3", [7] is "7", [11] "C", [12] "CE",
  // [14] "+", [18] "=".
  const std::vector<QString> expected = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                         ".", "C", "CE", "%", "+", "-", "*", "/", "="};
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(calculator->off_button()->text(), QStringLiteral("OFF"));
}

TEST_F(TMiniCalculatorTest, TypedKeysReachTheCalculatorAndTheDisplayShowsTheResult) {
  struct Typing {
    const char* characters;
    std::vector<int> then_keys;  // keys without text, pressed after the characters
    const char* shown;
  };
  // Worked cases: "200+10%" adds 10 percent of 200, giving 220; "6*7-2=" evaluates 6*7 = 42 when
  // "-" arrives and then 42-2 = 40; "1,25" takes the comma as the decimal point and Backspace
  // drops the 5, leaving 1.2; two Backspaces on 1.25 leave 1; "c" or "C" clears, so only "4="
  // counts; "x" is ignored.
  const Typing cases[] = {
      {"2+3=", {}, "5.00"},
      {"2+3", {Qt::Key_Return}, "5.00"},
      {"2+3", {Qt::Key_Enter}, "5.00"},
      {"200+10%", {}, "220.00"},
      {"12/0=", {}, "0.00"},
      {"1,25", {Qt::Key_Backspace}, "1.20"},
      {"1.25", {Qt::Key_Backspace, Qt::Key_Backspace}, "1.00"},
      {"12", {Qt::Key_Delete}, "0.00"},
      {"6*7-2=", {}, "40.00"},
      {"2+3c4=", {}, "4.00"},
      {"2+3C4=", {}, "4.00"},
      {"9x", {}, "9.00"},
  };
  for (const Typing& typing : cases) {
    // Each case starts from a fresh calculator at zero so the state of one case cannot leak into
    // the next.
    auto calculator = OpenCalculator();
    TypeText(calculator->widget(), QString::fromLatin1(typing.characters));
    for (int key : typing.then_keys) SendKey(calculator->widget(), key);
    EXPECT_EQ(calculator->display_text(), QString::fromLatin1(typing.shown)) << typing.characters;
    // Enter is "=" and then OK: the window ends with the result.
    const bool entered = !typing.then_keys.empty() &&
                         (typing.then_keys[0] == Qt::Key_Return || typing.then_keys[0] == Qt::Key_Enter);
    EXPECT_EQ(calculator->widget()->isVisible(), !entered) << typing.characters;
    if (entered) {
      EXPECT_EQ(calculator->modal_result(), kit::kResultOk) << typing.characters;
    }
    // Closed here so windows do not pile up across the cases; TearDown also walks shown_.
    calculator->Close(true);
  }
}

TEST_F(TMiniCalculatorTest, AKeyPushesItsButtonUntilItIsReleased) {
  auto calculator = OpenCalculator();
  // Indexes 7 and 12 are the "7" and "CE" keys in the order checked above.
  auto* seven = qobject_cast<QPushButton*>(calculator->keys()[7]->widget());
  auto* clear_entry = qobject_cast<QPushButton*>(calculator->keys()[12]->widget());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
  QApplication::sendEvent(calculator->widget(), &press);
  EXPECT_TRUE(seven->isDown());
  // The digit is entered on the press, before the release, while the button is still drawn down.
  EXPECT_EQ(calculator->display_text(), QStringLiteral("7.00"));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
  QApplication::sendEvent(calculator->widget(), &release);
  EXPECT_FALSE(seven->isDown());
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(calculator->widget(), &backspace);
  // Backspace pushes the CE key; the typed-cases test shows its effect on the display.
  EXPECT_TRUE(clear_entry->isDown());
}

TEST_F(TMiniCalculatorTest, CtrlCAndCtrlVNeitherClearNorPaste) {
  auto calculator = OpenCalculator();
  // A clipboard value that would show up in the display if Ctrl+V pasted.
  QApplication::clipboard()->setText(QStringLiteral("99"));
  TypeText(calculator->widget(), QStringLiteral("5"));
  // The first Ctrl+C carries a control character as its text, the second carries a plain "c",
  // which without Control would be the clear key.
  SendKey(calculator->widget(), Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
  SendKey(calculator->widget(), Qt::Key_C, QStringLiteral("c"), Qt::ControlModifier);
  SendKey(calculator->widget(), Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
  EXPECT_EQ(calculator->display_text(), QStringLiteral("5.00"));
}

TEST_F(TMiniCalculatorTest, AFocusedButtonSendsEnterToEqualsAndPassesDigitsOn) {
  auto calculator = OpenCalculator();
  // keys()[3] is the "3" key; keys sent to it test how a focused button forwards input.
  QWidget* three = calculator->keys()[3]->widget();
  TypeText(calculator->widget(), QStringLiteral("2+3"));
  TypeText(three, QStringLiteral("7"));
  // The 7 reaches the calculator and extends the entry 3 to 37, so the pending sum is 2 + 37.
  EXPECT_EQ(calculator->display_text(), QStringLiteral("37.00"));
  // Enter on the focused "3" button is "=" and OK, not a click of "3".
  SendKey(three, Qt::Key_Return);
  // 2 + 37 = 39, reached through "=" from the Return on the button.
  EXPECT_EQ(calculator->display_text(), QStringLiteral("39.00"));
  EXPECT_FALSE(calculator->widget()->isVisible());
  EXPECT_EQ(calculator->modal_result(), kit::kResultOk);
}

// Every key's caption fits it whole at the desktop's default fonts.
TEST_F(TMiniCalculatorTest, EveryCaptionFitsItsKey) {
  auto calculator = OpenCalculator();
  int captions = 0;
  // Counts only captioned buttons, so any button without text is left out of the 20.
  for (QPushButton* button : calculator->widget()->findChildren<QPushButton*>()) {
    if (button->text().isEmpty()) continue;
    ++captions;
  }
  // 20 captioned buttons: the 19 keys listed above plus the OFF button.
  EXPECT_EQ(captions, 20);
  // The style's room for the caption, padding and border taken off, holds it whole.
  EXPECT_EQ(testing_support::CutTexts(calculator->widget()), std::vector<std::string>());
  // For a person to look at (under xvfb-run with QT_QPA_PLATFORM=xcb, or offscreen).
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  // create_directories also succeeds when the folder already exists, so repeated runs reuse it.
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(calculator->widget()->grab().save(QString::fromStdString((folder / "tminicalculator.png").string())));
}

TEST_F(TMiniCalculatorTest, ButtonClicksPerformTheirFunctions) {
  auto calculator = OpenCalculator();
  const auto& keys = calculator->keys();
  // 2 + 3 = gives 5.
  for (int index : {2, 14, 3, 18}) keys[index]->Click();  // 2 + 3 =
  EXPECT_EQ(calculator->display_text(), QStringLiteral("5.00"));
  // "+ 3" starts 5 + 3, and CE clears only the 3 being typed, so the display reads 0 while 5 +
  // stays pending.
  for (int index : {14, 3, 12}) keys[index]->Click();  // + 3 CE
  EXPECT_EQ(calculator->display_text(), QStringLiteral("0.00"));
  for (int index : {4, 18}) keys[index]->Click();  // 4 =
  // The pending 5 + now takes 4, giving 9.
  EXPECT_EQ(calculator->display_text(), QStringLiteral("9.00"));
  // Index 11 is "C", which clears the value and the pending operation, so the operation reads as a
  // blank.
  keys[11]->Click();
  EXPECT_EQ(calculator->display_text(), QStringLiteral("0.00"));
  EXPECT_EQ(calculator->engine().operation(), ' ');
}

TEST_F(TMiniCalculatorTest, OkAndF12AnswerOneEscAndOffAnswerNothing) {
  struct Closing {
    std::function<void(TMiniCalculator&)> close;
    int result;
  };
  // F12 and OK answer kResultOk, Escape and OFF answer kResultCancel; every case first types
  // "4*2".
  const Closing cases[] = {
      {[](TMiniCalculator& calculator) { SendKey(calculator.widget(), Qt::Key_F12); }, kit::kResultOk},
      {[](TMiniCalculator& calculator) { calculator.ok_button()->Click(); }, kit::kResultOk},
      {[](TMiniCalculator& calculator) { SendKey(calculator.widget(), Qt::Key_Escape); }, kit::kResultCancel},
      {[](TMiniCalculator& calculator) { calculator.off_button()->Click(); }, kit::kResultCancel},
  };
  for (const Closing& closing : cases) {
    auto calculator = std::make_shared<TMiniCalculator>();
    calculator->New();
    calculator->SetDisplay(3);
    // The timer fires once ShowModal's own event loop is running, so the keys reach a shown modal
    // window; the captures by reference stay valid because ShowModal blocks until the window
    // closes.
    QTimer::singleShot(0, calculator->widget(), [&] {
      TypeText(calculator->widget(), QStringLiteral("4*2"));
      closing.close(*calculator);
    });
    EXPECT_EQ(calculator->ShowModal(), closing.result);
    EXPECT_FALSE(calculator->widget()->isVisible());
    // After "4*2" without "=" the display holds the 2 being typed, and it stays readable however
    // the window was closed.
    EXPECT_EQ(calculator->nDisplay(), 2);
  }
}

class EditForm : public TForm {
 public:
  void CreateForm() override {
    edit = kit::CreateControl<kit::XEdit>(*this);
    edit->SetBounds(10, 20, 80, 22);
    SetClientSize(300, 200);
  }
  std::shared_ptr<kit::XEdit> edit;
};

TEST_F(TMiniCalculatorTest, CalculateOpensBesideTheEditAndHandsBackTheValueOnOk) {
  // lMiniCalc must be on for Calculate to open the window, as the next test shows.
  AppData().Set("lMiniCalc", xbase::Value::Logical(true));
  auto form = std::make_shared<EditForm>();
  form->New();
  form->Show();
  shown_.push_back(form);
  form->widget()->move(100, 100);
  QWidget* edit = form->edit->widget();
  const QPoint edit_on_screen = edit->mapToGlobal(QPoint(0, 0));

  QString shown_first;
  QPoint placed;
  // Calculate blocks in a modal loop, so the checks and keys are queued ahead of it and run once
  // the calculator is the active modal widget.
  QTimer::singleShot(0, qApp, [&] {
    QWidget* calculator = QApplication::activeModalWidget();
    if (calculator == nullptr) return;
    placed = calculator->pos();
    for (QLabel* label : calculator->findChildren<QLabel*>()) {
      // Keeps the last non-empty label, the display, to see the value Calculate passed in before
      // anything is typed.
      if (!label->text().isEmpty()) shown_first = label->text();
    }
    TypeText(calculator, QStringLiteral("7"));
    SendKey(calculator, Qt::Key_F12);
  });
  std::optional<double> result = TMiniCalculator::Calculate(*form->edit, 1234.5);
  EXPECT_EQ(shown_first, QStringLiteral("1,234.50"));
  // The window opens 15 pixels right of the edit's right edge and three edit heights down from its
  // top: the edit is 80 by 22, so the offset is (95, 66).
  EXPECT_EQ(placed, edit_on_screen + QPoint(80 + 15, 3 * 22));
  ASSERT_TRUE(result.has_value());
  // Typing 7 replaces the shown 1234.5 and F12 accepts it, so Calculate returns 7.
  EXPECT_EQ(*result, 7);

  QTimer::singleShot(0, qApp, [] {
    if (QWidget* calculator = QApplication::activeModalWidget()) {
      TypeText(calculator, QStringLiteral("7"));
      SendKey(calculator, Qt::Key_Escape);
    }
  });
  // Escape cancels, so Calculate gives no value even though 7 was typed.
  EXPECT_FALSE(TMiniCalculator::Calculate(*form->edit, 1234.5).has_value());
}

TEST_F(TMiniCalculatorTest, CalculateDoesNotOpenWhileMiniCalcIsOff) {
  auto form = std::make_shared<EditForm>();
  form->New();
  bool opened = false;
  // If a calculator did open, the timer closes it with F12 so the test cannot hang, and records
  // that it opened.
  QTimer::singleShot(0, qApp, [&] {
    if (QWidget* calculator = QApplication::activeModalWidget()) {
      opened = true;
      SendKey(calculator, Qt::Key_F12);
    }
  });
  EXPECT_FALSE(TMiniCalculator::Calculate(*form->edit, 5).has_value());
  // Runs the queued timer, so opened reflects whether a modal window existed.
  QApplication::processEvents();
  EXPECT_FALSE(opened);
}

TEST_F(TMiniCalculatorTest, ArrowKeysMoveTheWindowWithinTheWorkArea) {
  auto calculator = OpenCalculator();
  QWidget* window = calculator->widget();
  const QRect area = window->screen()->availableGeometry();
  window->move(area.left() + 100, area.top() + 100);
  struct Move {
    int key;
    Qt::KeyboardModifiers modifiers;
    QPoint expected;
  };
  // QRect::right() is the last pixel inside, so right() + 1 - 158 puts the window's right edge on
  // the area's edge.
  const int right_edge = area.right() + 1 - 158;
  const int bottom_edge = area.bottom() + 1 - 137;
  // A plain arrow moves the window 20 pixels; with Control it jumps to that edge; at an edge a
  // further plain arrow leaves it in place.
  const Move moves[] = {
      {Qt::Key_Right, {}, {area.left() + 120, area.top() + 100}},
      {Qt::Key_Down, {}, {area.left() + 120, area.top() + 120}},
      {Qt::Key_Left, {}, {area.left() + 100, area.top() + 120}},
      {Qt::Key_Up, {}, {area.left() + 100, area.top() + 100}},
      {Qt::Key_Right, Qt::ControlModifier, {right_edge, area.top() + 100}},
      {Qt::Key_Right, {}, {right_edge, area.top() + 100}},
      {Qt::Key_Down, Qt::ControlModifier, {right_edge, bottom_edge}},
      {Qt::Key_Down, {}, {right_edge, bottom_edge}},
      {Qt::Key_Left, Qt::ControlModifier, {area.left(), bottom_edge}},
      {Qt::Key_Left, {}, {area.left(), bottom_edge}},
      {Qt::Key_Up, Qt::ControlModifier, {area.left(), area.top()}},
      {Qt::Key_Up, {}, {area.left(), area.top()}},
  };
  for (const Move& move : moves) {
    SendKey(window, move.key, {}, move.modifiers);
    EXPECT_EQ(window->pos(), move.expected) << "key " << move.key;
  }
  // Arrow keys only move the window and never reach the calculator keys.
  EXPECT_EQ(calculator->display_text(), QStringLiteral("0.00"));
}

TEST_F(TMiniCalculatorTest, DraggingTheBackgroundMovesTheWindowButNotOutOfTheWorkArea) {
  auto calculator = OpenCalculator();
  QWidget* window = calculator->widget();
  const QRect area = window->screen()->availableGeometry();
  window->move(area.left() + 100, area.top() + 100);
  // A point on the window background rather than on a key, so the press starts a drag.
  const QPoint grab = window->pos() + QPoint(5, 5);
  SendMouse(window, QEvent::MouseButtonPress, grab);
  SendMouse(window, QEvent::MouseMove, grab + QPoint(50, 30));
  // The window follows the cursor by the same offset, (50, 30).
  EXPECT_EQ(window->pos(), QPoint(area.left() + 150, area.top() + 130));
  SendMouse(window, QEvent::MouseMove, grab + QPoint(10000, 10000));
  // A far move is clamped so the whole window stays within the work area.
  EXPECT_EQ(window->pos(), QPoint(area.right() + 1 - 158, area.bottom() + 1 - 137));
  SendMouse(window, QEvent::MouseMove, grab - QPoint(10000, 10000));
  EXPECT_EQ(window->pos(), area.topLeft());
  SendMouse(window, QEvent::MouseButtonRelease, grab);
  SendMouse(window, QEvent::MouseMove, grab + QPoint(50, 30));
  // After the release, moves no longer drag the window.
  EXPECT_EQ(window->pos(), area.topLeft());
}

TEST_F(TMiniCalculatorTest, MemoryShowsItsIndicatorAndTheClipboardCarriesTheDisplay) {
  auto calculator = OpenCalculator();
  TypeText(calculator->widget(), QStringLiteral("12.5"));
  calculator->Process("MS");
  EXPECT_EQ(calculator->memory_text(), QStringLiteral("M"));
  calculator->Process("Copy");
  // Copy writes the display value with four decimals and no thousands separator.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12.5000"));
  QApplication::clipboard()->setText(QStringLiteral("3,000.75"));
  calculator->Process("Paste");
  // Paste reads the thousands separator in the clipboard text and shows the value under the
  // picture.
  EXPECT_EQ(calculator->display_text(), QStringLiteral("3,000.75"));
  calculator->Process("MC");
  EXPECT_EQ(calculator->memory_text(), QString());
}

TEST_F(TMiniCalculatorTest, AValueWiderThanThePictureIsShownWholeWithinTheDisplay) {
  auto calculator = OpenCalculator(123456789012.5);
  // Twelve integer digits are more than the picture holds, yet the full value is shown rather than
  // cut or starred.
  EXPECT_EQ(calculator->display_text(), QStringLiteral("123,456,789,012.50"));
  EXPECT_EQ(calculator->nDisplay(), 123456789012.5);
  QLabel* label = nullptr;
  for (QLabel* candidate : calculator->widget()->findChildren<QLabel*>()) {
    if (candidate->text() == calculator->display_text()) label = candidate;
  }
  ASSERT_NE(label, nullptr);
  // The text's pixel width is no more than the label's, so nothing is clipped.
  EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
}

}  // namespace

namespace {

TEST_F(TMiniCalculatorTest, MembersAndMethodsAreReachableByName) {
  auto calculator = OpenCalculator();
  // The lower-case "ndisplay" reaches nDisplay, so member names match without regard to case.
  calculator->Set("ndisplay", xbase::Value::Number(1500));
  EXPECT_EQ(calculator->display_text(), QStringLiteral("1,500.00"));
  calculator->Set("cPicture", xbase::Value::Text("@E 999,999.99"));
  // The "@E" picture swaps the separators, so 1500 reads "1.500,00".
  EXPECT_EQ(calculator->display_text(), QStringLiteral("1.500,00"));
  const xbase::Value keys[] = {xbase::Value::Text("MS")};
  calculator->Send("Process", keys);
  // "MS" stores the displayed 1500 in memory.
  EXPECT_EQ(calculator->Get("nMemory").number(), 1500);
  const xbase::Value value[] = {xbase::Value::Number(2.25, 2)};
  EXPECT_EQ(calculator->Send("SetDisplay", value).number(), 2.25);
  EXPECT_EQ(calculator->Get("nDisplay").number(), 2.25);
  // nMemory can be read but not assigned by name.
  EXPECT_ANY_THROW(calculator->Set("nMemory", xbase::Value::Number(1)));
  // The working state reads by name: 7 + 3. leaves 3 being typed, 7 pending with "+".
  for (const char* key : {"C", "7", "+", "3", "."}) {
    const xbase::Value pressed[] = {xbase::Value::Text(key)};
    calculator->Send("Process", pressed);
  }
  EXPECT_EQ(calculator->Get("nValue").number(), 3);
  EXPECT_EQ(calculator->Get("nAcumulator").number(), 7);
  EXPECT_EQ(calculator->Get("cOperation").text(), "+");
  EXPECT_EQ(calculator->Get("cLastOper").text(), " ");
  // One digit place has opened after the "." but no decimal digit has been typed yet.
  EXPECT_EQ(calculator->Get("nDecPos").number(), 1);
  EXPECT_FALSE(calculator->Get("lClear").logical());
  EXPECT_ANY_THROW(calculator->Set("nValue", xbase::Value::Number(1)));
}

}  // namespace
