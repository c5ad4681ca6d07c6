/*
 * Drives MSGARRAY, a modal list of an array's items, from BoxDriver callbacks that act on the box
 * while it is open. It answers the 1-based position of the chosen item in the caller's order, even
 * after a sort, or a number carried in the row. Cancel, Esc, an empty list or a non-array give 0.
 * Items that are arrays become rows of cells, and plain values become one-cell rows. A filter
 * checkbox below the grid filters rows by typed text, and the function is registered in the full
 * registry only.
 */
#include "screen/grids/msgarray.h"

#include <filesystem>
#include <functional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/registry.h"
#include "screen/dialogs/vmessage.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using testing_support::BoxDriver;
using testing_support::Click;
using testing_support::PressEsc;
using xbase::Value;

// Builds an array Value holding the given items in order.
Value List(std::vector<Value> items) {
  Value list = Value::NewArray();
  list.array().assign(items.begin(), items.end());
  return list;
}

Value Texts(std::initializer_list<const char*> texts) {
  std::vector<Value> items;
  for (const char* text : texts) items.push_back(Value::Text(text));
  return List(items);
}

QTableView* GridOf(QWidget* box) { return box->findChild<QTableView*>(); }

// Clicks 5 pixels into the section at half the header's height, so the click falls on the section
// and not on a border between sections.
void ClickHeader(QTableView* table, int section) {
  QHeaderView* header = table->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
}

// Cell text is trimmed, so padding in the display does not affect comparisons.
QString Shown(QTableView* table, int row, int column) {
  return table->model()->index(row, column).data().toString().trimmed();
}

class MsgArrayTest : public ::testing::Test {
 protected:
  // Members are initialized before the constructor body runs, so saved_locale_ holds the previous
  // default locale, which the destructor restores.
  MsgArrayTest() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico)); }
  ~MsgArrayTest() override { QLocale::setDefault(saved_locale_); }
  QLocale saved_locale_;
  testing_support::QtApplication app_;
};

TEST_F(MsgArrayTest, AnswersTheChosenTextsPositionEvenAfterAReSort) {
  const QString ok = kit::StandardCaption(kit::Caption::kOk);
  std::vector<QString> shown;
  bool header_visible = false;
  bool last_column_hidden = false;
  QString title;
  BoxDriver driver([&](QWidget* box) {
    title = box->windowTitle();
    QTableView* table = GridOf(box);
    header_visible = table->horizontalHeader()->isVisible();
    // The model has only the single column headed "Fruta".
    last_column_hidden = table->model()->columnCount() == 1;
    ClickHeader(table, 0);  // ascending: Manzana, Pera, Uva
    for (int row = 0; row < 3; ++row) shown.push_back(Shown(table, row, 0));
    QTest::keyClick(table, Qt::Key_Home);
    QTest::keyClick(table, Qt::Key_Down);  // Pera, given first
    Click(box, ok);
  });
  // "Pera" was given first, so the answer is 1 even though it showed as the second row after the
  // sort.
  EXPECT_EQ(MSGARRAY(Texts({"Pera", "Manzana", "Uva"}), {QStringLiteral("Fruta")}), 1);
  EXPECT_EQ(title, QStringLiteral("Listado del contenido de la tabla"));
  EXPECT_EQ(shown, (std::vector<QString>{"Manzana", "Pera", "Uva"}));
  EXPECT_TRUE(header_visible);
  EXPECT_TRUE(last_column_hidden);
}

TEST_F(MsgArrayTest, DoubleClickAnswersAndCancelOrEscAnswerZero) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    int answer;
  };
  const Case cases[] = {
      {"double click on the third row",
       [](QWidget* box) {
         QTableView* table = GridOf(box);
         QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                            table->visualRect(table->model()->index(2, 0)).center());
       },
       3},
      {"cancel", [](QWidget* box) { Click(box, kit::StandardCaption(kit::Caption::kCancel)); }, 0},
      {"esc", [](QWidget* box) { PressEsc(box); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxDriver driver(c.act);
    EXPECT_EQ(MSGARRAY(Texts({"a", "b", "c", "d"}), {}, QStringLiteral("Elija"), QStringLiteral("Lista"), true), c.answer);
    // The box appeared exactly once for each case.
    EXPECT_EQ(driver.shown(), 1);
  }
}

TEST_F(MsgArrayTest, NothingToShowIsAStopBoxAndZero) {
  struct Case {
    const char* name;
    Value items;
    QString text;
  };
  const Case cases[] = {
      {"empty list", List({}), QStringLiteral("No hay datos a mostrar...")},
      {"a number", Value::Integer(4), QStringLiteral("Imposible mostrar datos...\r\n\r\nTipo de datos N")},
      {"a text", Value::Text("x"), QStringLiteral("Imposible mostrar datos...\r\n\r\nTipo de datos C")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString shown;
    BoxDriver driver([&](QWidget* box) {
      for (auto* label : box->findChildren<QLabel*>()) {
        // A label is picked out by its first ten characters and then compared whole, after
        // trimming.
        if (label->text().startsWith(c.text.left(10))) shown = label->text();
      }
      Click(box, QStringLiteral("&Aceptar"));
    });
    EXPECT_EQ(MSGARRAY(c.items), 0);
    EXPECT_EQ(shown.trimmed(), c.text.trimmed());
  }
}

TEST_F(MsgArrayTest, MixedItemsBecomeRowsAndTheCallersNumbersAreAnswered) {
  std::vector<QString> cells;
  BoxDriver driver([&](QWidget* box) {
    QTableView* table = GridOf(box);
    // The plain text "c" becomes a one-cell row, so its second cell is empty.
    for (int row = 0; row < 3; ++row) cells.push_back(Shown(table, row, 0) + "|" + Shown(table, row, 1));
    QTest::keyClick(table, Qt::Key_Down);
    Click(box, kit::StandardCaption(kit::Caption::kOk));
  });
  const Value items = List({Texts({"a", "b"}), Value::Text("c"), Texts({"d"})});
  // Down from the first row chose "c", the second item.
  EXPECT_EQ(MSGARRAY(items), 2);
  EXPECT_EQ(cells, (std::vector<QString>{"a|b", "c|", "d|"}));

  // With lRecNo the rows end with the number to answer.
  BoxDriver chooser([&](QWidget* box) {
    QTest::keyClick(GridOf(box), Qt::Key_Down);
    Click(box, kit::StandardCaption(kit::Caption::kOk));
  });
  const Value numbered = List({List({Value::Text("x"), Value::Integer(7)}), List({Value::Text("y"), Value::Integer(9)})});
  // Down picks the second row, and the answer is the number that row ends with, 9, not its
  // position.
  EXPECT_EQ(MSGARRAY(numbered, {}, {}, QStringLiteral("t"), false, true, false, true), 9);
}

TEST_F(MsgArrayTest, TheFilterBoxAndButtonsStandUnderTheGridAndFilterByText) {
  QRect grid_box;
  QRect check_box;
  QSize client;
  int rows_filtered = -1;
  BoxDriver driver([&](QWidget* box) {
    QTableView* table = GridOf(box);
    grid_box = table->geometry();
    auto* check = box->findChild<QCheckBox*>();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("Permitir búsquedas por filtro"));
    check_box = check->geometry();
    client = box->size();
    check->click();
    // The filter cell is looked for in the header. If it is missing, rows_filtered stays -1 and
    // the check on it fails.
    auto* cell = table->horizontalHeader()->findChild<QLineEdit*>();
    if (cell != nullptr) {
      cell->setText(QStringLiteral("AN"));
      // Emitted by hand, as when a user leaves the cell, so the filter is applied.
      emit cell->editingFinished();
      rows_filtered = table->model()->rowCount();
    }
    // The picture is saved in the system's temp folder, for a person to look at.
    const std::string path = (std::filesystem::temp_directory_path() / "msgarray.png").string();
    EXPECT_TRUE(box->grab().save(QString::fromStdString(path)));
    Click(box, kit::StandardCaption(kit::Caption::kOk));
  });
  Value rows = List({});
  const char* names[] = {"Manzana", "Pera", "Naranja", "Uva", "Plátano"};
  const int amounts[] = {12, 7, 30, 5, 18};
  for (int i = 0; i < 5; ++i) {
    rows.array().push_back(List({kit::TextValue(QString::fromUtf8(names[i])), Value::Integer(amounts[i])}));
  }
  // OK without moving selects the first row, "Manzana", so the answer is 1.
  EXPECT_EQ(MSGARRAY(rows, {QStringLiteral("Fruta"), QStringLiteral("Cantidad")}, QStringLiteral("Elija una fruta"),
                     QStringLiteral("Frutas"), true, true, true),
            1);
  // The checkbox lies below the grid and within the box.
  EXPECT_GE(check_box.top(), grid_box.bottom());
  EXPECT_LE(check_box.bottom(), client.height());
  EXPECT_EQ(rows_filtered, 3);  // Manzana, Naranja, Plátano
}

TEST_F(MsgArrayTest, IsRegisteredInTheFullRegistryOnly) {
  // Both registration calls run before the check, so the absence from the safe registry is not
  // just a matter of registration never having happened.
  RegisterMessageFunctions();
  RegisterMsgArrayFunction();
  EXPECT_TRUE(xbase::FullRegistry().Has("MSGARRAY"));
  EXPECT_FALSE(xbase::SafeRegistry().Has("MSGARRAY"));
}

}  // namespace
