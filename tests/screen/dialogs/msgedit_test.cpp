/*
 * Tests the MSGEDIT and MSGDATE input dialogs under a Mexican Spanish locale. Each test arms a
 * BoxDriver whose callback finds the editor the dialog built for the value's type, retypes it with
 * QTest key events, then accepts, cancels or presses Esc. Once the call returns, the test checks
 * both the boolean answer and whether the by-reference value changed. Registry tests call the
 * registered entries with a raw argument vector to check default texts and which arguments are
 * written back. A last test saves screenshots of both dialogs.
 */
#include "screen/dialogs/msgedit.h"

#include <filesystem>
#include <functional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/registry.h"
#include "screen/dialogs/vmessage.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using testing_support::BoxDriver;
using testing_support::Button;
using testing_support::Click;
using testing_support::PressEsc;
using testing_support::ShowsLabel;
using xbase::Value;

// Clearing first makes the keys replace the whole text rather than land at the cursor; keyClicks
// sends them one at a time, so any limit the editor applies sees each key.
void Retype(QLineEdit* line, const QString& keys) {
  line->clear();
  QTest::keyClicks(line, keys);
}

xbase::Date Day(int year, int month, int day) { return xbase::MakeDate(year, month, day); }

// The kit's captions in Spanish, as the system's users see them.
class MsgEditTest : public ::testing::Test {
 protected:
  // saved_locale_ takes the previous default before this body changes it, and the destructor
  // restores it for the tests that follow.
  MsgEditTest() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico)); }
  ~MsgEditTest() override { QLocale::setDefault(saved_locale_); }
  QLocale saved_locale_;
  testing_support::QtApplication app_;
};

TEST_F(MsgEditTest, TextTakesAtMostItsLengthAndUpperCaseUnderTheUpperPicture) {
  struct Case {
    const char* name;
    const char* value;
    const char* picture;
    QString typed;
    const char* expected;
  };
  // The @! picture upper-cases what is typed and the three-letter value caps its length, so xyzw
  // becomes XYZ; with no picture two letters stay as typed; an empty value sets no cap, so all
  // forty letters survive.
  const Case cases[] = {
      {"three letters, upper", "ABC", "@!", QStringLiteral("xyzw"), "XYZ"},
      {"three letters", "ABC", "", QStringLiteral("xy"), "xy"},
      {"empty takes any length", "", "@!", QStringLiteral("a").repeated(40), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
  };
  for (const Case& c : cases) {
    QString shown;
    BoxDriver driver([&](QWidget* box) {
      auto* line = box->findChild<QLineEdit*>();
      ASSERT_NE(line, nullptr);
      shown = line->text();
      Retype(line, c.typed);
      Click(box, QStringLiteral("&Aceptar"));
    });
    Value value = Value::Text(c.value);
    // A true answer means the dialog was accepted, and the edited text has been written back into
    // value.
    EXPECT_TRUE(MSGEDIT(QStringLiteral("Clave"), QStringLiteral("Introduzca un valor"), value, QString(), false,
                        false, QString::fromLatin1(c.picture)))
        << c.name;
    // Before retyping, the line edit showed the value exactly as passed in.
    EXPECT_EQ(shown, QString::fromLatin1(c.value)) << c.name;
    ASSERT_TRUE(value.is_text()) << c.name;
    EXPECT_EQ(value.text(), c.expected) << c.name;
  }
}

TEST_F(MsgEditTest, EachTypeHasItsEditorAndAnswersTheEditedValue) {
  struct Case {
    const char* name;
    Value value;
    bool password;
    std::function<void(QWidget*)> edit;
    std::function<void(const Value&)> check;
  };
  // Each case pairs an action on the editor with a check of the value that comes back, since every
  // type gets a different widget.
  const std::vector<Case> cases = {
      {"number through its picture", Value::Number(12.5, 2), false,
       [](QWidget* box) {
         auto* line = box->findChild<QLineEdit*>();
         // The number shows its two decimals with a comma separator and sits right-aligned;
         // trimming keeps padding around it out of the comparison.
         EXPECT_EQ(line->text().trimmed(), QStringLiteral("12,50"));
         EXPECT_TRUE(line->alignment() & Qt::AlignRight);
         // The trailing x does not reach the result, which comes back as 1234.5.
         Retype(line, QStringLiteral("1234.5x"));
       },
       [](const Value& v) {
         ASSERT_TRUE(v.is_number());
         EXPECT_DOUBLE_EQ(v.number(), 1234.5);
       }},
      {"date", Value::FromDate(Day(2026, 3, 15)), false,
       [](QWidget* box) {
         auto* line = box->findChild<QLineEdit*>();
         // Dates display and are typed as day/month/year.
         EXPECT_EQ(line->text(), QStringLiteral("15/03/2026"));
         Retype(line, QStringLiteral("01/04/2026"));
       },
       [](const Value& v) {
         ASSERT_TRUE(v.is_date());
         EXPECT_EQ(v.date(), Day(2026, 4, 1));
       }},
      {"logical", Value::Logical(false), false,
       [](QWidget* box) {
         auto* check = box->findChild<QCheckBox*>();
         EXPECT_FALSE(check->isChecked());
         // A logical value edits through a check box, and one click turns false into true.
         check->click();
       },
       [](const Value& v) {
         ASSERT_TRUE(v.is_logical());
         EXPECT_TRUE(v.logical());
       }},
      {"list", Value::NewArray(), false,
       [](QWidget* box) {
         // The array, filled with Uno, Dos and Tres in the loop below, shows as a combo on its
         // first item; two Down keys reach Tres, whose text and not its index comes back.
         auto* combo = box->findChild<QComboBox*>();
         EXPECT_EQ(combo->currentText(), QStringLiteral("Uno"));
         QTest::keyClick(combo, Qt::Key_Down);
         QTest::keyClick(combo, Qt::Key_Down);
       },
       [](const Value& v) {
         ASSERT_TRUE(v.is_text());
         EXPECT_EQ(v.text(), "Tres");
       }},
      {"password", Value::Text("viejo"), true,
       [](QWidget* box) {
         auto* line = box->findChild<QLineEdit*>();
         // The password flag masks the old text, and retyping replaces it entirely.
         EXPECT_EQ(line->echoMode(), QLineEdit::Password);
         Retype(line, QStringLiteral("secreto"));
       },
       [](const Value& v) {
         ASSERT_TRUE(v.is_text());
         EXPECT_EQ(v.text(), "secreto");
       }},
  };
  for (const Case& c : cases) {
    Value value = c.value;
    // Items are pushed onto this copy because the cases vector is const.
    if (value.is_array()) {
      for (const char* item : {"Uno", "Dos", "Tres"}) value.array().push_back(Value::Text(item));
    }
    BoxDriver driver([&](QWidget* box) {
      c.edit(box);
      Click(box, QStringLiteral("&Aceptar"));
    });
    // The fifth argument is the case's password flag.
    EXPECT_TRUE(MSGEDIT(QStringLiteral("Dato"), QStringLiteral("Introduzca un valor"), value, QString(), c.password))
        << c.name;
    c.check(value);
  }
}

TEST_F(MsgEditTest, EnterInTheEditAccepts) {
  // Return pressed in the line edit accepts the dialog with no button click.
  BoxDriver driver([](QWidget* box) {
    auto* line = box->findChild<QLineEdit*>();
    Retype(line, QStringLiteral("250"));
    QTest::keyClick(line, Qt::Key_Return);
  });
  Value value = Value::Number(0, 2);
  EXPECT_TRUE(MSGEDIT(QStringLiteral("Importe"), QStringLiteral("Introduzca un valor"), value));
  // The typed 250 comes back as a number, the type the value had going in.
  EXPECT_DOUBLE_EQ(value.number(), 250);
}

TEST_F(MsgEditTest, CancelEscAndTheCloseBoxKeepTheValue) {
  // Cancel, Esc and closing the window are tried in turn; each must answer false and leave ABC
  // untouched although XY was typed.
  const std::function<void(QWidget*)> ways[] = {
      [](QWidget* box) { Click(box, QStringLiteral("&Cancelar")); },
      [](QWidget* box) { PressEsc(box); },
      [](QWidget* box) { box->close(); },
  };
  for (const auto& way : ways) {
    BoxDriver driver([&](QWidget* box) {
      Retype(box->findChild<QLineEdit*>(), QStringLiteral("XY"));
      way(box);
    });
    Value value = Value::Text("ABC");
    EXPECT_FALSE(MSGEDIT(QString(), QStringLiteral("Introduzca un valor"), value));
    EXPECT_EQ(value.text(), "ABC");
  }

  // With true as the sixth argument the dialog shows a single button, and Esc still refuses the
  // edit.
  int buttons = 0;
  BoxDriver driver([&](QWidget* box) {
    buttons = static_cast<int>(box->findChildren<QPushButton*>().size());
    PressEsc(box);
  });
  Value value = Value::Integer(3);
  EXPECT_FALSE(MSGEDIT(QString(), QStringLiteral("Introduzca un valor"), value, QString(), false, true));
  EXPECT_EQ(buttons, 1);
}

TEST_F(MsgEditTest, AnUneditableTypeIsRefusedWithItsTypeLetter) {
  // A nil value and a hash have no editor; the call shows a message box instead, answers false,
  // and the banner names the type by its TypeLetter.
  for (Value value : {Value(), Value::NewHash()}) {
    QString text;
    BoxDriver driver([&](QWidget* box) {
      text = box->findChild<QLabel*>(QStringLiteral("banner"))->text();
      Click(box, QStringLiteral("&Aceptar"));
    });
    EXPECT_FALSE(MSGEDIT(QString(), QStringLiteral("Introduzca un valor"), value));
    // Only the refusal box appears; no edit dialog follows it.
    EXPECT_EQ(driver.shown(), 1);
    EXPECT_EQ(text, QStringLiteral("No se puede editar un valor de tipo %1\n").arg(QChar::fromLatin1(value.TypeLetter())));
  }
}

TEST_F(MsgEditTest, RegisteredEditWritesItsReferenceAndTakesTheDefaults) {
  RegisterMessageFunctions();
  // The entry comes from the full registry, while the safe registry must not carry MSGEDIT at all.
  const xbase::FunctionEntry* entry = xbase::FullRegistry().Find("MSGEDIT");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(xbase::SafeRegistry().Has("MSGEDIT"));
  QString title;
  bool default_text = false;
  BoxDriver driver([&](QWidget* box) {
    title = box->windowTitle();
    default_text = ShowsLabel(box, QStringLiteral("Introduzca un valor"));
    Retype(box->findChild<QLineEdit*>(), QStringLiteral("7"));
    Click(box, QStringLiteral("&Aceptar"));
  });
  // Nil first and second arguments leave title and prompt to their defaults, and the third is the
  // value to edit.
  std::vector<Value> args{Value(), Value(), Value::Integer(5)};
  Value result;
  xbase::Call call("MSGEDIT", args, result, nullptr, nullptr);
  entry->function(call);
  // Bit 2 of by_reference flags the third argument, the one the call writes back into args.
  EXPECT_TRUE(entry->by_reference & (1u << 2));
  EXPECT_EQ(title, QStringLiteral("¡ATENCIÓN!"));
  EXPECT_TRUE(default_text);
  ASSERT_TRUE(result.is_logical());
  EXPECT_TRUE(result.logical());
  // The value went in as Integer 5 and comes back as a number equal to the typed 7.
  ASSERT_TRUE(args[2].is_number());
  EXPECT_DOUBLE_EQ(args[2].number(), 7);
}

TEST_F(MsgEditTest, DateRangeAcceptsBothDatesInAnyOrderWithTheDefaultTexts) {
  RegisterMessageFunctions();
  const xbase::FunctionEntry* entry = xbase::FullRegistry().Find("MSGDATE");
  ASSERT_NE(entry, nullptr);
  // Both dates, the third and fourth arguments, are flagged as written back.
  EXPECT_EQ(entry->by_reference, (1u << 2) | (1u << 3));
  QString title, banner;
  bool labels = false;
  BoxDriver driver([&](QWidget* box) {
    title = box->windowTitle();
    banner = box->findChild<QLabel*>(QStringLiteral("banner"))->text();
    // Nil title and banner arguments fall back to Introduzca fechas and Límites de fechas, and the
    // two fields carry DESDE: and HASTA: labels.
    labels = ShowsLabel(box, QStringLiteral("DESDE:")) && ShowsLabel(box, QStringLiteral("HASTA:"));
    const auto lines = box->findChildren<QLineEdit*>();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), QStringLiteral("01/01/2026"));
    Retype(lines[0], QStringLiteral("31/12/2026"));
    Retype(lines[1], QStringLiteral("01/02/2026"));
    // The date dialog's buttons carry no ampersand, unlike MSGEDIT's.
    Click(box, QStringLiteral("Aceptar"));
  });
  std::vector<Value> args{Value(), Value(), Value::FromDate(Day(2026, 1, 1)), Value::FromDate(Day(2026, 1, 31))};
  Value result;
  xbase::Call call("MSGDATE", args, result, nullptr, nullptr);
  entry->function(call);
  EXPECT_EQ(title, QStringLiteral("Introduzca fechas"));
  EXPECT_EQ(banner, QStringLiteral("Límites de fechas"));
  EXPECT_TRUE(labels);
  EXPECT_TRUE(result.is_logical() && result.logical());
  // The start now falls after the end and both are kept as typed; the dialog neither swaps nor
  // rejects them.
  EXPECT_EQ(args[2].date(), Day(2026, 12, 31));
  EXPECT_EQ(args[3].date(), Day(2026, 2, 1));
}

TEST_F(MsgEditTest, DateRangeCancelledKeepsBothDates) {
  const std::function<void(QWidget*)> ways[] = {
      [](QWidget* box) { Click(box, QStringLiteral("Cancelar")); },
      [](QWidget* box) { PressEsc(box); },
  };
  for (const auto& way : ways) {
    BoxDriver driver([&](QWidget* box) {
      // Only the first field changes before cancelling, and both dates must come back as they
      // were.
      Retype(box->findChildren<QLineEdit*>().front(), QStringLiteral("05/05/2026"));
      way(box);
    });
    xbase::Date from = Day(2026, 1, 1), to = Day(2026, 1, 31);
    EXPECT_FALSE(MSGDATE(QStringLiteral("Límites de fechas"), QStringLiteral("Introduzca fechas"), from, to));
    EXPECT_EQ(from, Day(2026, 1, 1));
    EXPECT_EQ(to, Day(2026, 1, 31));
  }
  bool has_cancel = true;
  BoxDriver driver([&](QWidget* box) {
    has_cancel = Button(box, QStringLiteral("Cancelar")) != nullptr;
    Click(box, QStringLiteral("Aceptar"));
  });
  xbase::Date from, to;
  // True as the eighth argument drops the Cancel button; two empty dates accepted without edits
  // stay empty.
  EXPECT_TRUE(MSGDATE(QStringLiteral("Periodo"), QStringLiteral("Fechas"), from, to, QStringLiteral("DESDE:"),
                      QStringLiteral("HASTA:"), QString(), true));
  EXPECT_FALSE(has_cancel);
  EXPECT_TRUE(from.empty() && to.empty());
}

}  // namespace

namespace {

TEST_F(MsgEditTest, ScreenshotsOfTheEditAndDateDialogsWithTheirButtonPictures) {
  // The screenshots folder under FONDO_BINARY_DIR is created if missing, since save would fail
  // without it.
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  // shoot makes one callback per file name and captures folder by reference, which stays valid
  // because both drivers end inside this test.
  auto shoot = [&](const char* file) {
    return [&folder, file](QWidget* box) {
      // Both accept captions are tried, since MSGEDIT uses &Aceptar and MSGDATE Aceptar; every
      // button found must carry an icon.
      for (const QString& caption : {QStringLiteral("&Aceptar"), QStringLiteral("Aceptar"), QStringLiteral("Cancelar")}) {
        if (QPushButton* button = Button(box, caption)) {
          EXPECT_FALSE(button->icon().isNull()) << caption.toStdString();
        }
      }
      // A whole date fits its box beside the calendar button.
      for (auto* line : box->findChildren<QLineEdit*>()) {
        EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()) + 20, line->width()) << line->text().toStdString();
      }
      // grab renders the box while it is shown, and Esc then closes it so the call below returns.
      EXPECT_TRUE(box->grab().save(QString::fromStdString((folder / file).string())));
      PressEsc(box);
    };
  };
  {
    // Each driver sits in its own block, so it is gone before the next dialog opens.
    BoxDriver driver(shoot("msgedit.png"));
    Value value = Value::Text("ABC");
    MSGEDIT(QStringLiteral("Clave"), QStringLiteral("Introduzca un valor"), value);
  }
  {
    BoxDriver driver(shoot("msgdate.png"));
    xbase::Date from = Day(2026, 12, 1), to = Day(2026, 12, 15);
    MSGDATE(QStringLiteral("Periodo"), QStringLiteral("Fechas"), from, to);
  }
}

}  // namespace
