/*
 * Tests the modal message boxes: the layout arithmetic, line splitting, the answers each box
 * returns for clicks, keys, closing and its timer, colours and plain-text display, fitting of
 * texts, the stop-box hook, the edit-limit check and where the functions are registered. The
 * helpers schedule a poll on the event loop before the blocking box call. The poll acts on the box
 * once the call's own modal loop shows it, so each helper must be called before the box call it
 * targets. Layout and line tests need no application. The other tests use a fixture that keeps one
 * alive.
 */
#include "screen/dialogs/vmessage.h"

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "helpers/vmessagehook.h"
#include "platform/xbase/registry.h"
#include "screen/dialogs/vmessage_layout.h"
#include "support/cut_texts.h"
#include "support/qt_application.h"

namespace {

// Runs `act` on the modal box once it is shown (polled from the event loop, no sleeping).
void WhenBoxShown(std::function<void(QWidget*)> act) {
  // Parented to qApp so the timer outlives this call and runs inside the nested event loop of the
  // box call made right after. It polls every 5 ms until a visible modal widget exists.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr || !box->isVisible()) return;
    // Stopped and scheduled for deletion before `act` runs, so a nested event loop started by the
    // click cannot run `act` a second time.
    poll->stop();
    poll->deleteLater();
    act(box);
  });
  poll->start(5);
}

// Returns the first button whose caption matches exactly, mnemonic ampersand included, or nullptr
// when none does.
QPushButton* ButtonCaptioned(QWidget* box, const QString& caption) {
  for (auto* button : box->findChildren<QPushButton*>()) {
    if (button->text() == caption) return button;
  }
  return nullptr;
}

void ClickWhenShown(const QString& caption) {
  WhenBoxShown([caption](QWidget* box) {
    QPushButton* button = ButtonCaptioned(box, caption);
    // ASSERT inside the lambda returns only from the lambda: the failure is recorded and no click
    // is made.
    ASSERT_NE(button, nullptr) << caption.toStdString();
    button->click();
  });
}

void PressEscWhenShown() {
  WhenBoxShown([](QWidget* box) {
    // Sent synchronously to the box itself rather than to its focused child.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
  });
}

// Holding the application as a member gives every box test a live QApplication for its whole run.
class VMessageTest : public ::testing::Test {
 protected:
  testing_support::QtApplication app_;
};

TEST(MsgOptionsLayoutTest, WorkedExamples) {
  struct Case {
    const char* name;
    MsgOptionsMeasures measures;
    int form_width, form_height, text_width, text_height, button_width, first_left, button_top;
  };
  const Case cases[] = {
      // Text area 260 wide, under the 400 minimum; one button takes the whole row (400 - 20).
      {"short", {100, {200}, 15, {80}, false, 0, 0}, 400, 197, 375, 100, 380, 6, 110},
      // Three captions of 200 need 240 each: the row (727) widens the form beyond 400.
      {"long captions", {100, {200}, 15, {200, 200, 200}, false, 0, 0}, 727, 197, 702, 100, 240, -1, 110},
      // A picture takes 45 pixels: 400 + 60 + 10 + 45.
      {"image", {100, {400}, 15, {80}, true, 0, 0}, 515, 197, 450, 100, 495, 6, 110},
      // 100 lines of 2000 pixels on a 1000 x 800 screen: 90 % and 80 %, the text inside the form.
      {"capped", {100, std::vector<int>(100, 2000), 15, {80}, false, 1000, 800}, 900, 640, 875, 512, 2050, 6, 522},
  };
  for (const Case& c : cases) {
    // Each field is compared on its own, so a failure names both the case and the single field
    // that differs.
    const MsgOptionsLayout layout = ComputeMsgOptionsLayout(c.measures);
    EXPECT_EQ(layout.form_width, c.form_width) << c.name;
    EXPECT_EQ(layout.form_height, c.form_height) << c.name;
    EXPECT_EQ(layout.text_width, c.text_width) << c.name;
    EXPECT_EQ(layout.text_height, c.text_height) << c.name;
    EXPECT_EQ(layout.button_width, c.button_width) << c.name;
    EXPECT_EQ(layout.first_button_left, c.first_left) << c.name;
    EXPECT_EQ(layout.button_top, c.button_top) << c.name;
  }
}

TEST(MsgOptionsLayoutTest, LinesBreakAndWrapAtAWordPast79Characters) {
  // Both CRLF and lone LF end a line, and neither leaves a carriage return behind.
  EXPECT_EQ(MessageLines(QStringLiteral("uno\r\ndos\ntres")), (QStringList{"uno", "dos", "tres"}));
  const QString word10 = QStringLiteral("abcdefghi ");
  // Ten 10-character words, trimmed, give 99 characters. The first line keeps seven words plus the
  // eighth without its space, 7 × 10 + 9 = 79 characters, and breaks at that space. The last two
  // words, 19 characters, go to the second line.
  const QStringList wrapped = MessageLines(word10.repeated(10).trimmed());  // 99 characters
  ASSERT_EQ(wrapped.size(), 2);
  EXPECT_EQ(wrapped[0], word10.repeated(7) + QStringLiteral("abcdefghi"));
  EXPECT_EQ(wrapped[1], QStringLiteral("abcdefghi abcdefghi"));
}

TEST_F(VMessageTest, TheButtonPressedIsTheAnswer) {
  QStringList options{QStringLiteral("  Uno "), QStringLiteral("Dos"), QStringLiteral("Tres")};
  ClickWhenShown(QStringLiteral("Dos"));
  // The answer counts from 1, so clicking the second caption answers 2.
  EXPECT_EQ(MSGOPTIONS(options, QStringLiteral("Elija")), 2);
  EXPECT_EQ(options[0], QStringLiteral("Uno"));  // trimmed in the caller's list

  QStringList twins{QStringLiteral("Igual"), QStringLiteral("Igual")};
  // The last of the two equally captioned buttons is clicked, yet the expected answer is 1.
  WhenBoxShown([](QWidget* box) { box->findChildren<QPushButton*>().last()->click(); });
  EXPECT_EQ(MSGOPTIONS(twins, QStringLiteral("Elija")), 1);
}

TEST_F(VMessageTest, YesNoAnswersAndCancels) {
  // Captions carry the mnemonic ampersand, so lookups must include it.
  ClickWhenShown(QStringLiteral("&Si"));
  EXPECT_TRUE(VMSGYESNO(QStringLiteral("¿Seguro?")));
  ClickWhenShown(QStringLiteral("&No"));
  EXPECT_FALSE(VMSGYESNO(QStringLiteral("¿Seguro?")));
  // Esc, like the No button and closing the window, answers false.
  PressEscWhenShown();
  EXPECT_FALSE(VMSGYESNO(QStringLiteral("¿Seguro?")));
  WhenBoxShown([](QWidget* box) { box->close(); });
  EXPECT_FALSE(VMSGYESNO(QStringLiteral("¿Seguro?")));
}

TEST_F(VMessageTest, DefaultOptionHasTheFocusAndAnswersEnter) {
  QString focused;
  WhenBoxShown([&focused](QWidget* box) {
    QPushButton* no = ButtonCaptioned(box, QStringLiteral("&No"));
    ASSERT_NE(no, nullptr);
    // The third argument of VMSGYESNO, 2, makes the second button the default one.
    EXPECT_TRUE(no->isDefault());
    // The focused caption is read inside the callback because the box and its buttons are gone
    // once VMSGYESNO returns.
    if (auto* button = qobject_cast<QPushButton*>(box->focusWidget())) focused = button->text();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box->focusWidget(), &press);
  });
  EXPECT_FALSE(VMSGYESNO(QStringLiteral("¿Seguro?"), QStringLiteral("Título"), 2));
  EXPECT_EQ(focused, QStringLiteral("&No"));
}

TEST_F(VMessageTest, TimerChoosesTheDefaultOption) {
  QStringList options{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  // No click is scheduled, so the box must close by itself. It answers 3, the option named among
  // the extra arguments.
  EXPECT_EQ(MSGOPTIONS(options, QStringLiteral("Espera"), QString(), QString(), 3, 1), 3);
}

TEST_F(VMessageTest, SingleButtonBoxesShowTitleTextAndScheme) {
  struct Case {
    int (*box)(const QString&, const QString&);
    QColor text, pane;
  };
  // Each box type pairs a text colour with a pane colour. Both are looked for in the banner's
  // style sheet by QColor::name().
  const Case cases[] = {{VMSGINFO, Qt::white, QColor(0, 0, 128)},
                        {VMSGWARNING, Qt::black, QColor(255, 255, 0)},
                        {VMSGSTOP, Qt::white, QColor(128, 0, 0)}};
  for (const Case& c : cases) {
    QString title, text, style;
    WhenBoxShown([&](QWidget* box) {
      title = box->windowTitle();
      if (auto* banner = box->findChild<QLabel*>(QStringLiteral("banner"))) {
        text = banner->text();
        style = banner->styleSheet();
      }
      ButtonCaptioned(box, QStringLiteral("&Aceptar"))->click();
    });
    EXPECT_EQ(c.box(QStringLiteral("Hecho"), QStringLiteral("Aviso")), 1);
    EXPECT_EQ(title, QStringLiteral("Aviso"));
    // The banner text ends with a newline after the message.
    EXPECT_EQ(text, QStringLiteral("Hecho\n"));
    EXPECT_TRUE(style.contains(c.text.name()) && style.contains(c.pane.name())) << style.toStdString();
  }
  // Esc on a single-button box answers 0, unlike the 1 that the Aceptar button gives.
  PressEscWhenShown();
  EXPECT_EQ(VMSGINFO(QStringLiteral("Hecho")), 0);

  // Markup in the text is shown as typed.
  const QString marked = QStringLiteral("Concepto <b>X</b> <img src=\"x.png\">");
  // Every label's format is collected so that no label in the box may render the markup.
  std::vector<Qt::TextFormat> formats;
  QString shown;
  WhenBoxShown([&](QWidget* box) {
    for (QLabel* label : box->findChildren<QLabel*>()) {
      formats.push_back(label->textFormat());
      if (label->text().contains(QStringLiteral("<b>"))) shown = label->text();
    }
    ButtonCaptioned(box, QStringLiteral("&Aceptar"))->click();
  });
  EXPECT_EQ(VMSGINFO(marked), 1);
  EXPECT_TRUE(shown.startsWith(marked)) << shown.toStdString();
  ASSERT_FALSE(formats.empty());
  for (Qt::TextFormat format : formats) EXPECT_EQ(format, Qt::PlainText);
}

// The boxes' texts and buttons are whole at the desktop's default font, short or long.
TEST_F(VMessageTest, EveryTextOfABoxFits) {
  const QString texts[] = {
      QStringLiteral("Hecho"),
      QStringLiteral("Se cerrarán las ventanas abiertas. ¿Desea continuar?"),
      QStringLiteral("No se puede continuar mientras estén abiertas estas ventanas:\r\n- Fondo Fijo [FondoFijo]\r\n"
                     "- Conceptos\r\nCiérrelas y vuelva a intentar."),
      QStringLiteral("Existen conexiones de usuario al Sistema,\r\nno puede continuar con el proceso en curso.\r\n"
                     "Cierre la ventana y vuelva a intentar."),
  };
  for (const QString& text : texts) {
    // Starts non-empty, so the expectation fails if the box never appears rather than passing with
    // an untouched empty list.
    std::vector<std::string> cut = {"not shown"};
    WhenBoxShown([&](QWidget* box) {
      cut = testing_support::CutTexts(box);
      ButtonCaptioned(box, QStringLiteral("&Si"))->click();
    });
    VMSGYESNO(text, QStringLiteral("Reindexar Datos"));
    EXPECT_EQ(cut, std::vector<std::string>()) << text.toStdString();
  }
}

TEST_F(VMessageTest, StopBoxHookShowsTheErrorBox) {
  // Installs the boxes as the stop-box hook that ShowStopBox calls.
  InstallMessageBoxes();
  QString title, text;
  WhenBoxShown([&](QWidget* box) {
    title = box->windowTitle();
    text = box->findChild<QLabel*>(QStringLiteral("banner"))->text();
    ButtonCaptioned(box, QStringLiteral("&Aceptar"))->click();
  });
  helpers::ShowStopBox("Mes inv\xE1lido", "Error");
  // The hook is cleared before any expectation can fail, so later tests do not show the box
  // through it.
  helpers::SetStopBoxHook({});
  EXPECT_EQ(title, QStringLiteral("Error"));
  EXPECT_EQ(text, QStringLiteral("Mes inválido\n"));
}

TEST_F(VMessageTest, EditValidRefusesValuesOutsideItsLimitsWithTheLimitShown) {
  using xbase::Value;
  struct Case {
    const char* name;
    Value value, inf, sup;
    bool valid;
    const char* message;  // the box shown, or nullptr
  };
  // An empty Value leaves that side unlimited. Both limits are inclusive: 10 with limits 10 and 10
  // passes. A decimal 10.5 is above 10.
  const Case cases[] = {
      {"no limits", Value::Integer(-5), Value(), Value(), true, nullptr},
      {"inside", Value::Integer(5), Value::Integer(1), Value::Integer(10), true, nullptr},
      {"on the limits", Value::Integer(10), Value::Integer(10), Value::Integer(10), true, nullptr},
      {"below", Value::Integer(0), Value::Integer(1), Value::Integer(10), false, "El límite inferior es 1"},
      {"above", Value::Number(10.5, 1), Value::Integer(1), Value::Integer(10), false, "El límite superior es 10"},
      {"upper only", Value::Integer(11), Value(), Value::Integer(10), false, "El límite superior es 10"},
  };
  for (const Case& c : cases) {
    QString title, text;
    bool shown = false;
    // A poll is started only when a box is expected, so no poll is left running to click a box of
    // a later case.
    if (c.message != nullptr) {
      WhenBoxShown([&](QWidget* box) {
        shown = true;
        title = box->windowTitle();
        text = box->findChild<QLabel*>(QStringLiteral("banner"))->text();
        ButtonCaptioned(box, QStringLiteral("&Aceptar"))->click();
      });
    }
    EXPECT_EQ(MSGEDITVALID(c.value, c.inf, c.sup), c.valid) << c.name;
    if (c.message != nullptr) {
      EXPECT_TRUE(shown) << c.name;
      EXPECT_EQ(title, QStringLiteral("Valor incorrecto")) << c.name;
      EXPECT_EQ(text, QString::fromUtf8(c.message) + QLatin1Char('\n')) << c.name;
    }
  }
}

TEST_F(VMessageTest, FunctionsAreInTheFullRegistryOnly) {
  RegisterMessageFunctions();
  // Each name must be in the full registry and absent from the safe one.
  for (const char* name : {"MSGOPTIONS", "VMSGINFO", "VMSGWARNING", "VMSGSTOP", "VMSGYESNO", "MSGEDITVALID", "WAITON",
                           "WAITSAY", "WAITOFF", "MSGEDIT", "MSGDATE", "MSGTOOLTIP", "MSGFILEOPR", "MSGCOPY", "MSGMOVE",
                           "MSGCHOICES", "XMSGDLG"}) {
    EXPECT_TRUE(xbase::FullRegistry().Has(name)) << name;
    EXPECT_FALSE(xbase::SafeRegistry().Has(name)) << name;
  }
}

}  // namespace
