/*
 * Drives the TConceptos browse window over a concept table shared through AppData, together with
 * the "lFondoFijo" flag. LogIn publishes a user of a given level, and Open builds, shows and
 * focuses the window and then runs OptionsChecks, so menu items reflect that level. AddNew and
 * Edit block while their modal dialog is open. Tests therefore queue a zero-delay timer first, and
 * its callback finds the active modal widget and works its controls by object name. Stored reads
 * one field of every concept back through a fresh dataset, rendering logical values as ".T." or
 * ".F." so that every field fits a vector of strings.
 */
#include "funds/tconceptos.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "concept_tables.h"
#include "funds/fondofijo.h"
#include "funds/tconcepedit.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/grid/x_header.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/vuser.h"
#include "support/cut_texts.h"
#include "support/grid_clicks.h"
#include "support/menu_items.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using funds_testing::Concept;
using testing_support::ItemNamed;
using xbase::Value;

class TConceptosTest : public ::testing::Test {
 protected:
  TConceptosTest() {
    // Functions are registered and the table and flag published before any test opens a window.
    funds::RegisterFundsFunctions();
    shared_ = tables_.Open();
    AppData().AddData("oDBFConceptos", Value::FromObject(shared_));
    AppData().AddData("lFondoFijo", Value::Logical(true));
  }
  ~TConceptosTest() override {
    if (window_) (void)window_->Close(true);
    // Clears the entry set by the constructor, after the window, if any, is closed.
    AppData().AddData("oDBFConceptos", Value());
  }

  static void LogIn(int level) {
    auto user = std::make_shared<VUser>();
    // The level decides editing rights: level 1 loses edit and delete, while level 3 keeps them.
    user->Set("nLevel", Value::Integer(level));
    AppData().AddData("TAppUser", Value::FromObject(user));
  }

  TConceptos& Open() {
    window_ = std::make_shared<TConceptos>();
    window_->New();
    window_->Show();
    // Events are processed after Show and again after the focus change, so OptionsChecks runs on a
    // laid-out window with the grid focused.
    QApplication::processEvents();
    window_->oDBBrowse1->widget()->setFocus();
    QApplication::processEvents();
    window_->OptionsChecks();
    return *window_;
  }

  // The fund concepts with the given field, in key order, as stored.
  std::vector<std::string> Stored(const char* field) {
    auto reader = tables_.Open();
    std::vector<std::string> values;
    for (reader->engine().GoTop(); !reader->engine().Eof(); reader->engine().Skip(1)) {
      const Value value = reader->engine().FieldGet(field);
      // For example, MODIFICA true comes back as ".T.", and text fields keep their stored padding.
      values.push_back(value.is_logical() ? (value.logical() ? ".T." : ".F.") : value.text());
    }
    return values;
  }

  testing_support::QtApplication app_;
  funds_testing::ConceptTables tables_;
  std::shared_ptr<TDBFDataSet> shared_;
  std::shared_ptr<TConceptos> window_;
};

TEST_F(TConceptosTest, ListsTheFundConceptsUnderOneTabWithTheirImages) {
  LogIn(5);
  // Fields are key, description, kind, status, product and public. "20" carries product "C" and
  // stays out of the tab.
  tables_.Add(*shared_, {"10", "PAPELERIA", "E", "S", "H", true});
  tables_.Add(*shared_, {"01", "REPOSICION", "I"});
  tables_.Add(*shared_, {"20", "OTRO PRODUCTO", "E", "A", "C"});
  TConceptos& window = Open();
  EXPECT_EQ(window.caption(), QStringLiteral("Conceptos"));
  ASSERT_EQ(window.oTabIndexs->count(), 1);
  EXPECT_EQ(window.oTabIndexs->item(0)->text(), QStringLiteral("Fondo Fijo"));
  EXPECT_EQ(window.oDataSet->engine().KeyCount(), 2u);  // "20" is of another product
  EXPECT_NE(window.oDataSet.get(), shared_.get());      // the window's own clone
  EXPECT_EQ(window.ListaMovtos(), (std::vector<std::string>{"Ingreso", "Egreso"}));

  const auto& columns = window.oDBBrowse1->aCols();
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_EQ(columns[3]->cHeader, QStringLiteral("F.Pago"));
  EXPECT_FALSE(columns[3]->lVisible);
  // The "F.Pago" column is hidden on tab 1 and shown on tab 2.
  window.Folder1Change(2);  // the charge kind's tab would show it
  EXPECT_TRUE(columns[3]->lVisible);
  window.Folder1Change(1);
  EXPECT_FALSE(columns[3]->lVisible);

  window.oDataSet->Seek(Value::Text("10"), false);
  // Column 4 maps the status to an image ("S" gives 3, "01" gives 1). Column 5 gives 4 for a
  // public concept and 5 otherwise.
  EXPECT_EQ(window.DBBrowse1Column4GetData(), 3);  // "S"
  EXPECT_EQ(window.DBBrowse1Column5GetData(), 4);  // public
  window.oDataSet->Seek(Value::Text("01"), false);
  EXPECT_EQ(window.DBBrowse1Column4GetData(), 1);
  EXPECT_EQ(window.DBBrowse1Column5GetData(), 5);
}

// A click on a column title orders the rows the tab shows and no others: another product's
// concept and a deleted one stay out, whichever column and direction.
TEST_F(TConceptosTest, AHeaderClickReordersOnlyTheRowsTheTabShows) {
  LogIn(5);
  tables_.Add(*shared_, {"10", "PAPELERIA", "E"});
  tables_.Add(*shared_, {"01", "REPOSICION", "I"});
  tables_.Add(*shared_, {"20", "OTRO PRODUCTO", "E", "A", "C"});
  // The trailing true adds this row as deleted.
  tables_.Add(*shared_, {"05", "BORRADO", "E"}, true);
  TConceptos& window = Open();
  QTableView* view = window.oDBBrowse1->view();
  // The rows first show in key order, and the deleted and other-product rows are absent.
  ASSERT_EQ(testing_support::ColumnTexts(view, QStringLiteral("Clave")), (std::vector<std::string>{"01", "10"}));
  // "Tipo" is clicked twice so both sort directions are tried.
  for (const char* title : {"Tipo", "Tipo", "Descripción del Movimiento"}) {
    SCOPED_TRACE(title);
    testing_support::ClickColumnTitle(view, QString::fromUtf8(title));
    std::vector<std::string> shown = testing_support::ColumnTexts(view, QStringLiteral("Clave"));
    // Sorting the shown keys compares which rows appear, whatever their order.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"01", "10"}));
  }
  // The last click sorted by description: "PAPELERIA" before "REPOSICION".
  EXPECT_EQ(testing_support::ColumnTexts(view, QStringLiteral("Clave")), (std::vector<std::string>{"10", "01"}));
}

TEST_F(TConceptosTest, AddAndEditGoThroughTheConceptDialogAndTheFramework) {
  LogIn(5);
  tables_.Add(*shared_, {"01", "REPOSICION", "I"});
  TConceptos& window = Open();
  QString caption;
  // The timer fires once the dialog's modal loop runs inside AddNew, which returns only after the
  // dialog closes.
  QTimer::singleShot(0, [&] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    caption = dialog->windowTitle();
    auto* key = dialog->findChild<QLineEdit*>(QStringLiteral("oClave"));
    auto* description = dialog->findChild<QLineEdit*>(QStringLiteral("oDescrip"));
    key->setFocus();
    QTest::keyClicks(key, QStringLiteral("10"));
    description->setFocus();
    QTest::keyClicks(description, QStringLiteral("papeleria"));
    auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("oCBxMovto"));
    kind->setFocus();
    // One step down moves the list from "Ingreso" to "Egreso".
    QTest::keyClick(kind, Qt::Key_Down);  // "Egreso", as the user picks it
    dialog->findChild<QPushButton*>(QStringLiteral("oButtGraba"))->click();
  });
  window.AddNew();
  EXPECT_EQ(caption, QStringLiteral("Concepto  - Fondo Fijo (Nuevo)"));
  EXPECT_EQ(Stored("CLAVE"), (std::vector<std::string>{"01", "10"}));
  EXPECT_EQ(Stored("DESCRIP")[1], "PAPELERIA           ");
  EXPECT_EQ(Stored("MOVTO"), (std::vector<std::string>{"I", "E"}));
  EXPECT_EQ(Stored("TIPO")[1], "H");
  // New concepts are stored with TIPO "H" and MODIFICA true.
  EXPECT_EQ(Stored("MODIFICA")[1], ".T.");

  window.oDataSet->Seek(Value::Text("01"), false);
  QTimer::singleShot(0, [&] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    caption = dialog->windowTitle();
    auto* key = dialog->findChild<QLineEdit*>(QStringLiteral("oClave"));
    key->setFocus();
    key->selectAll();
    QTest::keyClicks(key, QStringLiteral("10"));
    // Accepts every box except the dialog; the driver lives only inside this callback.
    testing_support::BoxDriver boxes([](QWidget* box) { testing_support::Click(box, QStringLiteral("&Aceptar")); },
                                     [dialog](QWidget* box) { return box == dialog; });
    dialog->findChild<QPushButton*>(QStringLiteral("oButtGraba"))->click();  // "10" is taken
    EXPECT_EQ(boxes.shown(), 1);
    dialog->findChild<QPushButton*>(QStringLiteral("oBtnSalir"))->click();
  });
  window.Edit();
  EXPECT_EQ(caption, QStringLiteral("Concepto  - Fondo Fijo (Editando)"));
  // The refused edit followed by "Cancelar" leaves the keys unchanged.
  EXPECT_EQ(Stored("CLAVE"), (std::vector<std::string>{"01", "10"}));
}

// "Nuevo" after "Nuevo": each new concept starts as an income of status "Activo", whatever the
// concept the grid stood on.
TEST_F(TConceptosTest, EachNewConceptStartsFromTheDefaultsNotFromThePreviousConcept) {
  LogIn(5);
  // The grid starts on an "E"/"S" concept, so a dialog that copied the current row would open as
  // an expense that is suspended.
  tables_.Add(*shared_, {"01", "REPOSICION", "E", "S"});
  TConceptos& window = Open();
  // Adds a concept by the keyboard; `expense` picks "Egreso" and "Suspendido", else the lists
  // stay as they open.
  auto add = [&](const QString& key, bool expense) {
    QTimer::singleShot(0, [&] {
      auto* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("oClave"));
      edit->setFocus();
      QTest::keyClicks(edit, key);
      auto* description = dialog->findChild<QLineEdit*>(QStringLiteral("oDescrip"));
      description->setFocus();
      QTest::keyClicks(description, QStringLiteral("gasto ") + key);
      if (expense) {
        auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("oCBxMovto"));
        kind->setFocus();
        QTest::keyClick(kind, Qt::Key_Down);
        for (auto* radio : dialog->findChildren<QRadioButton*>()) {
          if (radio->text() == QStringLiteral("Suspendido")) radio->click();
        }
      }
      dialog->findChild<QPushButton*>(QStringLiteral("oButtGraba"))->click();
    });
    window.AddNew();
  };
  add(QStringLiteral("10"), false);
  add(QStringLiteral("11"), true);
  add(QStringLiteral("12"), false);
  add(QStringLiteral("13"), false);
  EXPECT_EQ(Stored("CLAVE"), (std::vector<std::string>{"01", "10", "11", "12", "13"}));
  // Only "11" picked "Egreso" and "Suspendido"; "12" and "13" go back to "I" and "A" although they
  // follow it.
  EXPECT_EQ(Stored("MOVTO"), (std::vector<std::string>{"E", "I", "E", "I", "I"}));
  EXPECT_EQ(Stored("STATUS"), (std::vector<std::string>{"S", "A", "S", "A", "A"}));
}

// What the current row of the grid shows, its cells joined by "|".
QString CurrentRowText(TConceptos& window) {
  QTableView* table = window.oDBBrowse1->view();
  // Falls back to row 0 when the view has no current index.
  const int row = table->currentIndex().isValid() ? table->currentIndex().row() : 0;
  QStringList cells;
  for (int column = 0; column < table->model()->columnCount(); ++column) {
    // Trimmed because stored texts are padded to their field width.
    cells << table->model()->data(table->model()->index(row, column)).toString().trimmed();
  }
  return cells.join(QLatin1Char('|'));
}

// "&Cancelar" on a new concept: the grid shows the current concept again at once; "Filtrar"
// shows its row of filter cells at once and takes it away again.
TEST_F(TConceptosTest, CancellingANewConceptAndFiltrarShowAtOnce) {
  LogIn(5);
  tables_.Add(*shared_, {"01", "REPOSICION", "I"});
  TConceptos& window = Open();
  ASSERT_TRUE(CurrentRowText(window).contains(QStringLiteral("REPOSICION"))) << CurrentRowText(window).toStdString();
  QTimer::singleShot(0, [&] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("oBtnSalir"));  // "Cancelar"
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  window.AddNew();
  // Checked right after AddNew returns, with no event processing in between.
  EXPECT_TRUE(CurrentRowText(window).contains(QStringLiteral("REPOSICION"))) << CurrentRowText(window).toStdString();
  EXPECT_EQ(Stored("CLAVE"), (std::vector<std::string>{"01"}));

  kit::XHeader* header = window.oDBBrowse1->header();
  ASSERT_NE(header, nullptr);
  // The header height with titles only, before the filter row is added.
  const int titles = header->height();
  window.Filter();  // "Filtrar", without any repaint in between
  // The filter row adds height, and its cell is already visible with a real height.
  EXPECT_GT(header->height(), titles);
  ASSERT_NE(header->FilterCell(1), nullptr);
  EXPECT_TRUE(header->FilterCell(1)->isVisible());
  EXPECT_GT(header->FilterCell(1)->height(), 0);
  window.Filter();
  // A second Filter removes the row: the height returns and the cell is gone.
  EXPECT_EQ(header->height(), titles);
  EXPECT_EQ(header->FilterCell(1), nullptr);
}

// Enter in a filter cell filters and the typing goes on in the bar: no concept opens for editing.
TEST_F(TConceptosTest, EnterInAFilterCellFiltersAndStaysInTheBar) {
  LogIn(5);
  tables_.Add(*shared_, {"01", "REPOSICION", "I"});
  tables_.Add(*shared_, {"10", "PAPELERIA", "E"});
  TConceptos& window = Open();
  // Clicking the menu item's button turns the filter bar on.
  QTest::mouseClick(window.oMnntoFilterItem->button(), Qt::LeftButton);
  ASSERT_TRUE(window.oDBBrowse1->lFilterBar);
  QLineEdit* cell = window.oDBBrowse1->header()->FilterCell(4);  // "Descripción del Movimiento"
  ASSERT_NE(cell, nullptr);
  cell->setFocus();
  // Closes any box and counts it, so zero boxes means no concept dialog opened.
  testing_support::BoxDriver boxes([](QWidget* box) { box->close(); });
  QTest::keyClicks(cell, QStringLiteral("PAPEL"));
  QTest::keyClick(cell, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(boxes.shown(), 0);
  // Only "PAPELERIA" matches "PAPEL".
  EXPECT_EQ(window.oDBBrowse1->nLen, 1u);
  EXPECT_TRUE(CurrentRowText(window).contains(QStringLiteral("PAPELERIA"))) << CurrentRowText(window).toStdString();
  EXPECT_EQ(QApplication::focusWidget(), cell);
  // Enter again, the text unchanged: still nothing opens.
  QTest::keyClick(cell, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(boxes.shown(), 0);
  EXPECT_EQ(QApplication::focusWidget(), cell);
}

TEST_F(TConceptosTest, AGeneralUserCannotEditOrDeleteByOptionKeyOrDoubleClick) {
  tables_.Add(*shared_, {"01", "REPOSICION", "I"});
  // `may` is false only for level 1. New, print and Excel stay enabled at both levels, while edit,
  // delete and the grid's event handlers follow `may`.
  for (const int level : {1, 3}) {
    SCOPED_TRACE(level);
    LogIn(level);
    TConceptos& window = Open();
    const bool may = level != 1;
    EXPECT_EQ(window.oMnntoEditItem->enabled(), may);
    EXPECT_EQ(window.oMnntoCancelItem->enabled(), may);
    EXPECT_TRUE(window.oMnntoNewItem->enabled());
    EXPECT_TRUE(window.oMnntoQPrintItem->enabled());
    EXPECT_TRUE(window.oMnntoQExcelItem->enabled());
    for (const char* event : {"OnDblClick", "OnKeyDown", "OnContextMenu"}) {
      EXPECT_EQ(window.oDBBrowse1->IsEventAssigned(event), may) << event;
    }
    (void)window_->Close(true);
    window_.reset();
  }
}

TEST_F(TConceptosTest, ConceptoPublicoIsOfferedOnActiveConceptsAndSetsEverySelectedRow) {
  LogIn(5);
  tables_.Add(*shared_, {"01", "REPOSICION", "I"});
  tables_.Add(*shared_, {"10", "PAPELERIA"});
  tables_.Add(*shared_, {"11", "TRANSPORTE"});
  tables_.Add(*shared_, {"12", "BAJA", "E", "B"});
  TConceptos& window = Open();
  window.oDataSet->Seek(Value::Text("12"), false);
  // "12" has status "B", and its context menu offers no "Control" item.
  EXPECT_EQ(ItemNamed(*window.ContextMenu(), QStringLiteral("Control")), nullptr);

  window.oDataSet->Seek(Value::Text("01"), false);
  // With this selection, one click sets PUBLICO on the first three concepts in key order, while
  // "12" stays ".F.".
  window.oDBBrowse1->aSelected = {1, 2, 3};
  auto menu = window.ContextMenu();
  kit::XMenuItem* control = ItemNamed(*menu, QStringLiteral("Control"));
  ASSERT_NE(control, nullptr);
  kit::XMenuItem* publico = ItemNamed(control->submenu(), QStringLiteral("Concepto Público"));
  ASSERT_NE(publico, nullptr);
  EXPECT_FALSE(publico->checked());
  publico->Click();
  EXPECT_TRUE(publico->checked());
  EXPECT_EQ(Stored("PUBLICO"), (std::vector<std::string>{".T.", ".T.", ".T.", ".F."}));

  // With the selection emptied, the click acts on the current row alone and turns "10" back off.
  window.oDBBrowse1->aSelected = {};
  window.oDataSet->Seek(Value::Text("10"), false);
  const auto menu_again = window.ContextMenu();
  kit::XMenuItem* again =
      ItemNamed(ItemNamed(*menu_again, QStringLiteral("Control"))->submenu(), QStringLiteral("Concepto Público"));
  EXPECT_TRUE(again->checked());  // from the stored PUBLICO
  again->Click();
  EXPECT_EQ(Stored("PUBLICO"), (std::vector<std::string>{".T.", ".F.", ".T.", ".F."}));
}

TEST_F(TConceptosTest, WithoutTheConceptsTableTheWindowDoesNotOpen) {
  // With the shared table closed, OpenConceptos shows one box that carries both messages, and the
  // window does not open.
  shared_->Close();
  QString said;
  testing_support::BoxDriver boxes([&](QWidget* box) {
    for (auto* label : box->findChildren<QLabel*>()) said += label->text();
    testing_support::Click(box, QStringLiteral("&Aceptar"));
  });
  funds::OpenConceptos(nullptr);
  EXPECT_EQ(boxes.shown(), 1);
  EXPECT_TRUE(said.contains(QStringLiteral("No se pudo abrir la tabla Concepto.")) &&
              said.contains(QStringLiteral("Use Normalización de Datos.")))
      << said.toStdString();
}

// The window with the concept dialog open over it, as a user sees them:
// build-test/screenshots/conceptos.png (under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(TConceptosTest, ScreenshotOfTheWindowWithTheDialogOpen) {
  LogIn(5);
  tables_.Add(*shared_, {"01", "REPOSICION", "I"});
  tables_.Add(*shared_, {"10", "PAPELERIA", "E", "A", "H", true});
  tables_.Add(*shared_, {"11", "TRANSPORTE", "E", "S"});
  TConceptos& window = Open();
  // A fixed size keeps the screenshot the same from run to run.
  window.widget()->resize(1000, 620);
  QImage shot;
  QTest::keyClick(window.oDBBrowse1->view(), Qt::Key_Down);  // the user goes down to "10"
  QApplication::processEvents();
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    // Empty lists mean no label text is cut short in either the dialog or the window.
    EXPECT_EQ(testing_support::CutTexts(dialog), std::vector<std::string>());
    EXPECT_EQ(testing_support::CutTexts(window.widget()), std::vector<std::string>());
    QPixmap canvas = window.widget()->grab();
    QPainter painter(&canvas);
    const QPoint offset = dialog->mapToGlobal(QPoint(0, 0)) - window.widget()->mapToGlobal(QPoint(0, 0));
    // If the dialog lies left of or above the window, a fixed point is used so the pasted dialog
    // stays inside the canvas.
    const QPoint inside = offset.x() >= 0 && offset.y() >= 0 ? offset : QPoint(270, 140);
    painter.drawPixmap(inside, dialog->grab());
    painter.end();
    shot = canvas.toImage();
    dialog->findChild<QPushButton*>(QStringLiteral("oBtnSalir"))->click();
  });
  window.Edit();
  ASSERT_FALSE(shot.isNull());
  // FONDO_BINARY_DIR comes from the build, and the folder is created when missing.
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(shot.save(QString::fromStdString((folder / "conceptos.png").string())));
}

}  // namespace
