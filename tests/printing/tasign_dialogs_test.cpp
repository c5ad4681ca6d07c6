// The printer and format choice dialogs, offscreen against a catalogue of file printers and a
// temporary formats folder. The screenshots go to <build>/screenshots/ (under xvfb-run with
// QT_QPA_PLATFORM=xcb they show what a user sees).
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/qt_text.h"
#include "printing/print_choices.h"
#include "printing/printing_test_support.h"
#include "printing/tasignformat.h"
#include "printing/tasignprinter.h"
#include "reports/print_test_support.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tlistbox.h"
#include "screen/controls/tmaskedit.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/shown_texts.h"
#include "support/temp_folder.h"

namespace {

using testing_support::BoxDriver;

// qobject_cast gives nullptr when the widget is not a QListWidget, so callers check the result.
QListWidget* ListOf(const TListBox& list) { return qobject_cast<QListWidget*>(list.widget()); }

// Reads the selection through the TListBox, in list order, not through the Qt widget.
QStringList SelectedTexts(const TListBox& list) {
  QStringList texts;
  for (int index = 0; index < int(list.items().size()); ++index) {
    if (list.IsSelected(index)) texts << list.items()[index];
  }
  return texts;
}

// Checks a shown choice dialog as the user sees it, `selected` marked in its list.
void CheckShownAndSave(QWidget* window, const TListBox& list, const QString& title, const QString& selected,
                       const QStringList& expected, const char* name) {
  testing_support::ExpectSeenAsShown(window, name, title, expected);
  QListWidget* shown = ListOf(list);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  QStringList marked;
  for (QListWidgetItem* item : shown->selectedItems()) marked << item->text();
  // The Qt widget must mark exactly one entry; asserting it here also keeps first() on the next
  // line from running on an empty list.
  ASSERT_EQ(marked, QStringList{selected});
  // The marked entry lies at least partly inside the viewport, so the list has been scrolled to
  // show it.
  EXPECT_TRUE(shown->viewport()->rect().intersects(shown->visualItemRect(shown->selectedItems().first())));
}

// The catalogue has four file printers in the temporary folder; "a;b" holds ';', the separator of
// the assignment text.
class TAsignPrinterTest : public ::testing::Test {
 protected:
  // `extra` adds printers after the four; the keys fixture uses it.
  explicit TAsignPrinterTest(QStringList extra = {})
      : printers_(std::make_unique<testing_support::FilePrinters>(
            folder_.path(), QStringList{QStringLiteral("HP-Oficina"), QStringLiteral("Epson-Caja"),
                                        QStringLiteral("PDF-Archivo"), QStringLiteral("a;b")} + extra)) {}
  void TearDown() override {
    if (dialog_) dialog_->Close(true);
  }

  // The assignment is set before New because the dialog opens on what it names; a dialog left by
  // an earlier case is closed first.
  TAsignPrinter& Open(const std::string& assignment) {
    if (dialog_) dialog_->Close(true);
    dialog_ = std::make_shared<TAsignPrinter>();
    dialog_->cPrinter = assignment;
    dialog_->New();
    return *dialog_;
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  testing_support::FilePrintersInPlace printers_;
  std::shared_ptr<TAsignPrinter> dialog_;
};

TEST_F(TAsignPrinterTest, OpensOnTheAssignmentsPrinterPreviewAndCopies) {
  struct Case {
    const char* name;
    std::string assignment;
    QString selected;  // "" for none
    bool preview;
    int copies;
  };
  // An assignment reads "printer;preview;copies". For example, "epson" selects Epson-Caja by a
  // prefix in any case. Only the first of two comma-joined printers is taken. Copies are held to
  // 1..99, so 150 gives 99 and 0 gives 1. In "a;b;1" the name is "a", and the only entry it
  // prefixes, "a;b", cannot be chosen.
  const Case cases[] = {
      {"default, direct", "Default;No;3", "Default", false, 3},
      {"preview", "Epson-Caja;S\xED;12", "Epson-Caja", true, 12},
      {"a prefix in other case", "epson", "Epson-Caja", false, 1},
      {"two printers: the first only", "HP-Oficina,Epson-Caja;S\xED;4", "HP-Oficina", false, 1},
      {"unknown printer", "Canon-Bodega;S\xED;2", "", true, 2},
      {"empty", "", "Default", false, 1},
      {"Sí in UTF-8", "PDF-Archivo;S\xC3\xAD;2", "PDF-Archivo", true, 2},
      {"trailing blanks, copies past 99", "PDF-Archivo  ;No;150", "PDF-Archivo", false, 99},
      {"zero copies", "HP-Oficina;No;0", "HP-Oficina", false, 1},
      {"a name the assignment cut", "a;b;1", "", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAsignPrinter& dialog = Open(c.assignment);
    // Default comes first and the file printers follow, with "a;b" last.
    EXPECT_EQ(dialog.oLBPrinters->items(),
              (QStringList{"Default", "Epson-Caja", "HP-Oficina", "PDF-Archivo", "a;b"}));
    EXPECT_EQ(SelectedTexts(*dialog.oLBPrinters), c.selected.isEmpty() ? QStringList() : QStringList{c.selected});
    EXPECT_EQ(dialog.oLBPrinters->current_text(), c.selected);
    EXPECT_EQ(dialog.oCBxPreview->checked(), c.preview);
    EXPECT_EQ(dialog.copies(), c.copies);
    // Aceptar is enabled exactly when something is selected.
    EXPECT_EQ(dialog.oBtnOk->enabled(), !c.selected.isEmpty());
  }
}

TEST_F(TAsignPrinterTest, NoPrintersInstalledLeavesDefaultAlone) {
  // Replaces the fixture's catalogue with an empty one while `none` lives; Default stays listed
  // but unselected, since Epson-Caja is not found.
  testing_support::FilePrintersInPlace none(std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{}));
  TAsignPrinter& dialog = Open("Epson-Caja;S\xED;1");
  EXPECT_EQ(dialog.oLBPrinters->items(), QStringList{"Default"});
  EXPECT_TRUE(SelectedTexts(*dialog.oLBPrinters).isEmpty());
}

TEST_F(TAsignPrinterTest, TheSelectionJoinsOnEveryCloseAndIsClearedAfterIt) {
  struct Case {
    const char* button;
    int result;
  };
  const Case cases[] = {{"&Aceptar", kit::kResultOk}, {"&Cancelar", kit::kResultCancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    TAsignPrinter& dialog = Open("PDF-Archivo;No;1");
    // The list allows several choices, so this adds Epson-Caja to the PDF-Archivo the assignment
    // selected.
    dialog.oLBPrinters->SetSelected(1, true);  // Epson-Caja, before PDF-Archivo in the list
    int result = 0;
    {
      // The driver clicks the button once the modal box is up; the inner block ends the driver
      // before the checks.
      BoxDriver driver([&](QWidget* box) { testing_support::Click(box, QString::fromUtf8(c.button)); });
      result = dialog.ShowModal();
    }
    EXPECT_EQ(result, c.result);
    // The selection is joined with ',' in list order, for Cancel as well as for Aceptar.
    EXPECT_EQ(dialog.cPrinterSel, "Epson-Caja,PDF-Archivo");
    EXPECT_TRUE(SelectedTexts(*dialog.oLBPrinters).isEmpty());
    EXPECT_EQ(dialog.Get("cPrinterSel").text(), "Epson-Caja,PDF-Archivo");
  }
}

TEST_F(TAsignPrinterTest, AcceptWaitsForAChoiceAndTheUncarriableNameCannotBeChosen) {
  TAsignPrinter& dialog = Open("Canon");
  dialog.Show();
  QApplication::processEvents();
  QListWidget* list = ListOf(*dialog.oLBPrinters);
  EXPECT_FALSE(dialog.oBtnOk->enabled());

  // A click on "a;b" neither selects it nor enables "&Aceptar"; it shows why.
  const QRect shut = list->visualItemRect(list->item(4));
  // Item 4 is "a;b".
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shut.center());
  EXPECT_FALSE(dialog.oLBPrinters->IsSelected(4));
  EXPECT_FALSE(dialog.oBtnOk->enabled());
  EXPECT_EQ(list->item(4)->toolTip(), printing::UnusableNameTip());
  // A selection made from code is refused too.
  dialog.oLBPrinters->SetSelected(4, true);
  EXPECT_FALSE(dialog.oLBPrinters->IsSelected(4));

  // A click on a printer toggles it and "&Aceptar" follows.
  const QRect hp = list->visualItemRect(list->item(2));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, hp.center());
  EXPECT_EQ(SelectedTexts(*dialog.oLBPrinters), QStringList{"HP-Oficina"});
  EXPECT_TRUE(dialog.oBtnOk->enabled());
  // A second click clears the choice and disables Aceptar again.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, hp.center());
  EXPECT_FALSE(dialog.oBtnOk->enabled());

  // Empty or zero copies read as one.
  dialog.oCopies->SetText(QString());
  EXPECT_EQ(dialog.copies(), 1);
  dialog.oCopies->SetText(QStringLiteral("7"));
  EXPECT_EQ(dialog.copies(), 7);
}

TEST_F(TAsignPrinterTest, DoubleClickChoosesThePrinterAndAccepts) {
  // Also when the entry was selected before: the first click of the double click toggles it off.
  for (const char* assignment : {"Canon", "HP-Oficina"}) {
    SCOPED_TRACE(assignment);
    TAsignPrinter& dialog = Open(assignment);
    int result = 0;
    {
      // After three tries the box is closed, so a double click that fails cannot leave the modal
      // loop running.
      int tries = 0;
      BoxDriver driver([&](QWidget* box) {
        if (++tries > 3) return box->close(), void();
        QListWidget* list = ListOf(*dialog.oLBPrinters);
        const QPoint hp = list->visualItemRect(list->item(2)).center();
        // Item 2 is HP-Oficina: a click, then a double click on the same point.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, hp);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, hp);
      });
      result = dialog.ShowModal();
    }
    EXPECT_EQ(result, kit::kResultOk);
    EXPECT_EQ(dialog.cPrinterSel, "HP-Oficina");
    EXPECT_EQ(dialog.oLBPrinters->current_text(), QStringLiteral("HP-Oficina"));
  }
}

class TAsignPrinterKeysTest : public TAsignPrinterTest {
 protected:
  // "Tickets" starts with T, so a plain T would jump to it by type-ahead unless the handler takes
  // the key.
  TAsignPrinterKeysTest() : TAsignPrinterTest({QStringLiteral("Tickets")}) {}
};

TEST_F(TAsignPrinterKeysTest, ControlTSelectsEveryChoosableEntryControlNNone) {
  TAsignPrinter& dialog = Open("Epson-Caja;No;1");
  dialog.Show();
  QApplication::processEvents();
  QListWidget* list = ListOf(*dialog.oLBPrinters);
  list->setFocus();
  const QStringList every{"Default", "Epson-Caja", "HP-Oficina", "PDF-Archivo", "Tickets"};

  // Ctrl+T selects every entry except "a;b", which cannot be chosen.
  QTest::keyClick(list, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(SelectedTexts(*dialog.oLBPrinters), every);
  EXPECT_TRUE(dialog.oBtnOk->enabled());
  QTest::keyClick(list, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);  // Shift held: nothing
  EXPECT_EQ(SelectedTexts(*dialog.oLBPrinters), every);
  QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(SelectedTexts(*dialog.oLBPrinters).isEmpty());
  EXPECT_FALSE(dialog.oBtnOk->enabled());

  // A plain T is taken by the handler: no type-ahead to "Tickets". Other letters still search.
  QTest::keyClick(list, Qt::Key_T);
  // Current stays at the assignment's Epson-Caja instead of moving to "Tickets".
  EXPECT_EQ(dialog.oLBPrinters->current_text(), QStringLiteral("Epson-Caja"));
  QTest::keyClick(list, Qt::Key_P);
  EXPECT_EQ(dialog.oLBPrinters->current_text(), QStringLiteral("PDF-Archivo"));

  // The handler answers as the list's key event wants it.
  const xbase::Value t[] = {dialog.SelfValue(), xbase::Value::Integer('T'), xbase::Value::Integer(0)};
  EXPECT_EQ(dialog.Send("LBPrintersaKeyDown", t).number(), 0);
  const xbase::Value x[] = {dialog.SelfValue(), xbase::Value::Integer('X'), xbase::Value::Integer(2)};
  EXPECT_TRUE(dialog.Send("LBPrintersaKeyDown", x).is_nil());
}

TEST_F(TAsignPrinterTest, SingleSelectionKeepsTheEntryForTheCaller) {
  TAsignPrinter& dialog = Open("Epson-Caja;S\xED;2");
  // Turning off multiple selection makes the list hold a single entry in cText.
  dialog.oLBPrinters->Set("lMultipleSel", xbase::Value::Logical(false));
  int result = 0;
  {
    BoxDriver driver([&](QWidget* box) { testing_support::Click(box, QStringLiteral("&Aceptar")); });
    result = dialog.ShowModal();
  }
  EXPECT_EQ(result, kit::kResultOk);
  EXPECT_EQ(dialog.oLBPrinters->Get("cText").text(), "Epson-Caja");
  EXPECT_EQ(dialog.cPrinterSel, "Epson-Caja");
}

TEST_F(TAsignPrinterTest, Screenshot) {
  TAsignPrinter& dialog = Open("Epson-Caja;S\xED;2");
  dialog.Show();
  QApplication::processEvents();
  EXPECT_TRUE(dialog.oCBxPreview->widget()->isVisible());
  EXPECT_TRUE(dialog.oCBxPreview->checked());
  // "2" is the copies field, filled from the assignment.
  CheckShownAndSave(dialog.widget(), *dialog.oLBPrinters, QStringLiteral("Seleccionar Impresora"), QStringLiteral("Epson-Caja"),
                    {QStringLiteral("HP-Oficina"), QStringLiteral("PDF-Archivo"), QStringLiteral("2"),
                     QStringLiteral("Aceptar")},
                    "TAsignPrinter.png");
}

// --- Formats ---

class TAsignFormatTest : public ::testing::Test {
 protected:
  // Writes formats that differ in case, a non-.v file, a name holding ';', a folder named d.v and
  // a link to fuera.v, which lies outside the formats folder.
  TAsignFormatTest() {
    const std::filesystem::path formats = folders_.Formats();
    for (const char* name : {"B.V", "a.v", "ComprobanteFondoFijo.v", "c.txt", "x;y.v"}) {
      folders_.WriteFormat(name, "Texto(1)\r\n");
    }
    std::filesystem::create_directory(formats / "d.v");
    folders_.Write(folders_.Root() + "/fuera.v", "Texto(2)\r\n");
    std::filesystem::create_symlink(std::filesystem::path(folders_.Root()) / "fuera.v", formats / "enlace.v");
  }
  void TearDown() override {
    if (dialog_) dialog_->Close(true);
  }

  TAsignFormat& Open(const std::string& assignment) {
    if (dialog_) dialog_->Close(true);
    dialog_ = std::make_shared<TAsignFormat>();
    dialog_->cFileFormat = assignment;
    dialog_->New();
    return *dialog_;
  }

  testing_support::QtApplication app_;
  printing_test::ScriptFolders folders_;
  std::shared_ptr<TAsignFormat> dialog_;
};

TEST_F(TAsignFormatTest, ListsTheScriptsOfTheFolderAndOpensOnTheAssignment) {
  struct Case {
    const char* assignment;
    QString selected;
  };
  // Matching ignores case and takes a prefix; trailing blanks and anything after ';' are cut from
  // the assignment.
  const Case cases[] = {
      {"comprob", "ComprobanteFondoFijo.v"},
      {"ComprobanteFondoFijo.v  ;otro", "ComprobanteFondoFijo.v"},
      {"b.v", "B.V"},
      {"Borrado.v", ""},  // a file that no longer exists
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    TAsignFormat& dialog = Open(c.assignment);
    // Only three entries are listed, in case-insensitive order: c.txt is not a .v file, d.v is a
    // folder, "x;y.v" holds ';' and enlace.v is a link.
    EXPECT_EQ(dialog.oLBFormats->items(), (QStringList{"a.v", "B.V", "ComprobanteFondoFijo.v"}));
    EXPECT_FALSE(dialog.oLBFormats->multi_select());
    EXPECT_EQ(dialog.oLBFormats->current_text(), c.selected);
    EXPECT_EQ(dialog.oBtnOk->enabled(), !c.selected.isEmpty());
  }
  const std::vector<std::string> debug = folders_.DebugLines();
  const auto mentions = [&](const char* text) {
    return std::any_of(debug.begin(), debug.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  // The skipped ';' name and the link are written to the debug output.
  EXPECT_TRUE(mentions("x;y.v"));
  EXPECT_TRUE(mentions("enlace.v"));
}

TEST_F(TAsignFormatTest, AcceptedChoiceIsReadFromTheList) {
  TAsignFormat& dialog = Open("a.v");
  int result = 0;
  {
    BoxDriver driver([&](QWidget* box) {
      QListWidget* list = ListOf(*dialog.oLBFormats);
      // Item 2 is ComprobanteFondoFijo.v, clicked before Aceptar.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
      testing_support::Click(box, QStringLiteral("&Aceptar"));
    });
    result = dialog.ShowModal();
  }
  EXPECT_EQ(result, kit::kResultOk);
  EXPECT_EQ(dialog.oLBFormats->Get("cText").text(), "ComprobanteFondoFijo.v");
}

TEST_F(TAsignFormatTest, AMissingFolderGivesAnEmptyList) {
  // Points DIR_Formatos at a folder that does not exist, replacing the fixture's setting.
  AppData().AddData("DIR_Formatos", xbase::Value::Text(folders_.Root() + "/NoExiste/"));
  TAsignFormat& dialog = Open("a.v");
  EXPECT_TRUE(dialog.oLBFormats->items().isEmpty());
  EXPECT_FALSE(dialog.oBtnOk->enabled());
  // FormatChoices also returns an empty list for the missing folder.
  EXPECT_TRUE(printing::FormatChoices(folders_.Root() + "/NoExiste").empty());
}

TEST_F(TAsignFormatTest, Screenshot) {
  TAsignFormat& dialog = Open("ComprobanteFondoFijo.v");
  dialog.Show();
  QApplication::processEvents();
  CheckShownAndSave(dialog.widget(), *dialog.oLBFormats, QStringLiteral("Seleccionar Formato de Impresi\u00f3n"),
                    QStringLiteral("ComprobanteFondoFijo.v"),
                    {QStringLiteral("a.v"), QStringLiteral("B.V"), QStringLiteral("Aceptar")}, "TAsignFormat.png");
}

}  // namespace
