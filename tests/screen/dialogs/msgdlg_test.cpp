/*
 * Drives the message dialogs modally and checks the number or text each call answers. Each test
 * arms a BoxDriver whose callback clicks a button, presses Esc or clicks a label on the box that
 * XMSGDLG, MSGCHOICES or MSGTOOLTIP shows. The fixture switches the default locale to Mexican
 * Spanish, which gives the Spanish captions the callbacks look for, and puts the old one back. A
 * table of worked examples checks ComputeMsgTooltipLayout's geometry on its own, with no window
 * shown.
 */
#include "screen/dialogs/msgdlg.h"

#include <functional>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/msgtooltip.h"
#include "screen/forms/tform.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using testing_support::BoxDriver;
using testing_support::Button;
using testing_support::PressEsc;

class MsgDlgTest : public ::testing::Test {
 protected:
  // saved_locale_ is built before this body runs, so it holds the previous default that the
  // destructor restores.
  MsgDlgTest() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico)); }
  ~MsgDlgTest() override { QLocale::setDefault(saved_locale_); }
  QLocale saved_locale_;
  testing_support::QtApplication app_;
};

// Each case finds one button by its caption, ampersand included, clicks it and expects the
// matching kId constant back.
TEST_F(MsgDlgTest, TheButtonPressedAnswersItsWindowsNumber) {
  struct Case {
    const char* name;
    int style;
    const char* caption;
    int answer;
  };
  const Case cases[] = {
      {"ok", 0, "&Aceptar", kIdOk},
      {"ok cancel", 1, "&Cancelar", kIdCancel},
      {"abort retry ignore", 2, "&Reintentar", kIdRetry},
      {"yes no cancel", 3 | 0x20, "&No", kIdNo},
      {"yes no", 4, "&Sí", kIdYes},
  };
  for (const Case& c : cases) {
    // The driver lives for one loop pass, so each XMSGDLG call is answered by its own case's
    // callback.
    BoxDriver driver([&](QWidget* box) {
      QPushButton* button = Button(box, QString::fromUtf8(c.caption));
      ASSERT_NE(button, nullptr) << c.name;
      button->click();
    });
    EXPECT_EQ(XMSGDLG(QStringLiteral("Texto"), QStringLiteral("Título"), c.style), c.answer) << c.name;
  }
}

TEST_F(MsgDlgTest, EscAnswersCancelWhereThereIsOneAndTheDefaultIsKept) {
  QString default_caption;
  // One driver answers all three calls below, so default_caption holds what the latest box with a
  // default button reported.
  BoxDriver driver([&](QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box); message && message->defaultButton()) {
      default_caption = message->defaultButton()->text();
    }
    PressEsc(box);
  });
  // The test expects the fourth argument 2 to put the default on the No button, while Esc still
  // answers Cancel; the next box answers kIdOk to Esc instead.
  EXPECT_EQ(XMSGDLG(QStringLiteral("¿Guardar?"), QString(), 3, 2), kIdCancel);
  EXPECT_EQ(default_caption, QStringLiteral("&No"));
  EXPECT_EQ(XMSGDLG(QStringLiteral("Listo"), QString(), 0x40), kIdOk);
  // With 0x200 added and no fourth argument, the default the test expects is the Cancel button.
  EXPECT_EQ(XMSGDLG(QStringLiteral("¿Guardar?"), QString(), 3 | 0x200), kIdCancel);
  EXPECT_EQ(default_caption, QStringLiteral("&Cancelar"));
}

TEST_F(MsgDlgTest, ChoicesCaptionTheYesNoCancelButtons) {
  const QStringList options{QStringLiteral("Guardar"), QStringLiteral("Descartar"), QStringLiteral("Volver")};
  struct Case {
    std::function<void(QWidget*)> act;
    int answer;
  };
  // The three options caption the Yes, No and Cancel answers in that order; Esc answers Cancel
  // like the third.
  const Case cases[] = {
      {[](QWidget* box) { Button(box, QStringLiteral("Guardar"))->click(); }, kIdYes},
      {[](QWidget* box) { Button(box, QStringLiteral("Descartar"))->click(); }, kIdNo},
      {[](QWidget* box) { Button(box, QStringLiteral("Volver"))->click(); }, kIdCancel},
      {[](QWidget* box) { PressEsc(box); }, kIdCancel},
  };
  for (const Case& c : cases) {
    QString title;
    BoxDriver driver([&](QWidget* box) {
      title = box->windowTitle();
      c.act(box);
    });
    // The third argument becomes the window title, as the callback records.
    EXPECT_EQ(MSGCHOICES(options, QStringLiteral("¿Qué hacemos?"), QStringLiteral("Fondo")), c.answer);
    EXPECT_EQ(title, QStringLiteral("Fondo"));
  }
}

// Each case feeds measures to the pure layout function; a case without a title expects an empty
// banner rect, and with a title the banner spans the window's full width at the letter height.
TEST(MsgTooltipLayoutTest, WorkedExamples) {
  struct Case {
    const char* name;
    MsgTooltipMeasures measures;
    QRect window, banner, label;
  };
  const Case cases[] = {
      // An edit at 100, 40, 80 x 20 on a form at 200, 100; two lines (100 and 140 wide), letter 12 high.
      // W = 140 + 60 = 200; x = 100 + 160, y = 40 + 40; lines = 2.
      {"edit without title", {QRect(100, 40, 80, 20), false, QPoint(200, 100), 12, 0, {100, 140}, false, 1920, 0},
       QRect(200 + 100 + 260, 100 + 80 + 12 + 36, 430, 36), QRect(), QRect(5, 6, 400, 24)},
      // A glass button stands right beside: x = 100 + 80; the title adds a line: lines = 3.
      {"button with title", {QRect(100, 40, 80, 20), true, QPoint(200, 100), 12, 160, {100, 140}, true, 1920, 0},
       QRect(200 + 110 + 180, 100 + 80 + 12 + 48, 470, 48), QRect(0, 0, 470, 12), QRect(5, 17, 440, 24)},
      // A text as wide as the screen takes the main window's client width (800).
      {"too wide", {QRect(0, 0, 10, 10), false, QPoint(0, 0), 10, 0, {2000}, false, 1920, 800},
       QRect(430 + 20, 20 + 10 + 20, 1750, 20), QRect(), QRect(5, 5, 1720, 10)},
  };
  // The three rects are compared one by one, so a failure names the one that drifted.
  for (const Case& c : cases) {
    const MsgTooltipLayout layout = ComputeMsgTooltipLayout(c.measures);
    EXPECT_EQ(layout.window, c.window) << c.name;
    EXPECT_EQ(layout.banner, c.banner) << c.name;
    EXPECT_EQ(layout.label, c.label) << c.name;
  }
}

// A glass button on a fresh form anchors the note; the text label and then the banner label are
// clicked, and either click must close it so the call returns.
TEST_F(MsgDlgTest, TooltipClosesOnAClickOnAnyPart) {
  auto form = std::make_shared<TForm>();
  form->New();
  auto button = kit::CreateControl<TGlassBtn>(*form);
  button->SetBounds(10, 10, 80, 25);
  for (const char* part : {"text", "banner"}) {
    QString shown;
    BoxDriver driver([&](QWidget* note) {
      shown = note->findChild<QLabel*>(QStringLiteral("text"))->text();
      QWidget* target = note->findChild<QLabel*>(QString::fromLatin1(part));
      ASSERT_NE(target, nullptr);
      // The press goes straight to the label through sendEvent, with the local point mapped to
      // global, so nothing depends on where the window sits on screen.
      QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &click);
    });
    // Leading and trailing spaces are trimmed before the text label shows the message.
    MSGTOOLTIP(button.get(), QStringLiteral("  Importe mayor al límite  "), QStringLiteral("Aviso"));
    EXPECT_EQ(shown, QStringLiteral("Importe mayor al límite"));
  }
}

TEST_F(MsgDlgTest, TooltipClosesByItselfAfterItsSeconds) {
  // No driver is armed and no control is given: with a one-second timeout the call must close the
  // note by itself and return, leaving no modal widget active.
  MSGTOOLTIP(nullptr, QStringLiteral("Guardado"), QString(), QColor(255, 255, 0), 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
