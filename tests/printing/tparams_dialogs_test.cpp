// The format and printer parameter dialogs, offscreen, on real INI files in a temporary home:
// the levels they open at, what a save writes and loads, the grid's edits and refusals, the
// printer cell's button, a failed write. The screenshots go to <build>/screenshots/ (under
// xvfb-run with QT_QPA_PLATFORM=xcb they show what a user sees).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/key_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/env.h"
#include "platform/xbase/convert.h"
#include "printing/params_rows.h"
#include "printing/tparamsformatos.h"
#include "printing/tparamslpt.h"
#include "reports/print_test_support.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tarraybrowse.h"
#include "screen/grids/tgridedit.h"
#include "shell/vuser.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// The file is opened in binary mode so the CRLF line ends come back byte for byte. A file that
// cannot be opened gives an empty string, since the iterators then meet at once.
std::string DialogFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and writes exactly `bytes`. An empty text still creates the file, which is all the
// format scripts in SetUp need.
void WriteDialogFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each row's cells as text, joined by "|".
std::vector<std::string> RowTexts(const XArrayBrowse::Rows& rows) {
  std::vector<std::string> texts;
  for (const auto& row : rows) {
    std::string text;
    // Each cell is followed by "|", so two rows compare equal only if every cell's text form does.
    for (const Value& cell : row) text += xbase::TextForm(cell) + "|";
    texts.push_back(text);
  }
  return texts;
}

std::string SettingTextOf(const char* member) {
  const Value value = OptionalSetting(member);
  // A setting that is missing or not text is shown inside angle brackets, so it can never equal an
  // expected plain text.
  return value.is_text() ? value.text() : "<" + xbase::TextForm(value) + ">";
}

// The texts of a message box.
QString BoxTexts(QWidget* box) {
  QString text;
  // All QLabel texts of the box are joined with no separator; tests only check that the result
  // contains an expected part.
  for (const QLabel* label : box->findChildren<QLabel*>()) text += label->text();
  return text;
}

void SaveDialogShot(QWidget* window, const char* name) {
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(window->grab().save(QString::fromStdString((folder / name).string()), "PNG")) << name;
}

// Refuses every rename: a save cannot put its new text in place.
class RefusingRenameEnv : public os::EnvWrapper {
 public:
  // Every call except RenameFile goes to the default environment, so a save can still read and
  // write files but fails at its rename step.
  RefusingRenameEnv() : os::EnvWrapper(os::Env::Default()) {}
  os::Status RenameFile(const std::string& from, const std::string&) override {
    return os::Status::Error(os::ErrorKind::kAccess, 13, from, "rename");
  }
};

class ParamsDialogsTest : public ::testing::Test {
 protected:
  // printers_ is built from home_.path(), which works because home_ is declared, and therefore
  // constructed, before printers_.
  ParamsDialogsTest()
      : printers_(std::make_unique<testing_support::FilePrinters>(
            home_.path(), QStringList{QStringLiteral("HP-Oficina"), QStringLiteral("Epson-Caja")})) {}

  void SetUp() override {
    // Three empty scripts go into Formatos, one with an upper-case ".V". Two user files go into
    // Usuarios, and the settings point at both folders with a trailing "/". The default login is
    // "ana" at level 5, which the button test treats as a supervisor.
    ResetAppData();
    for (const char* folder : {"Usuarios", "Formatos"}) std::filesystem::create_directory(home_.File(folder));
    for (const char* script : {"Vale.v", "Recibo.V", "Ana.v"}) WriteDialogFile(home_.File(std::string("Formatos/") + script), "");
    for (const char* user : {"ana.AcV", "pedro.AcV"}) WriteDialogFile(home_.File(std::string("Usuarios/") + user), "x");
    AppData().AddData("cFileIni", Value::Text(General()));
    AppData().AddData("DIR_Usuarios", Value::Text(home_.File("Usuarios") + "/"));
    AppData().AddData("DIR_Formatos", Value::Text(home_.File("Formatos") + "/"));
    AppData().AddData("DIR_Sistema", Value::Text(home_.path().string() + "/"));
    AppData().AddData("lFondoFijo", Value::Logical(true));
    LogIn("ana", 5);
  }
  void TearDown() override {
    // Every dialog opened through Open is closed before the app data is reset, so no dialog
    // outlives the settings it was built from.
    for (auto& dialog : open_) dialog->Close(true);
    open_.clear();
    ResetAppData();
  }

  static void LogIn(const std::string& name, int level) {
    // A fresh VUser replaces TAppUser each time, so a test can log in again with another name or
    // level.
    auto user = std::make_shared<VUser>();
    user->Reset(name);
    user->Set("nLevel", Value::Integer(level));
    AppData().AddData("TAppUser", Value::FromObject(user));
  }
  std::string General() const { return home_.File("FondoFijoV.Ini"); }
  // The user's level lives in Usuarios/<name>.cfg; "pedro" has no such file unless a test writes
  // one.
  std::string UserFile(const char* name = "ana") const { return home_.File(std::string("Usuarios/") + name + ".cfg"); }

  template <class Dialog>
  std::shared_ptr<Dialog> Open(os::Env* env = os::Env::Default()) {
    // New, Show and processEvents come in this order so the dialog is on screen with its grid
    // filled before the test touches it. The dialog is also kept in open_ for TearDown.
    auto dialog = std::make_shared<Dialog>(env);
    dialog->New();
    dialog->Show();
    QApplication::processEvents();
    open_.push_back(dialog);
    return dialog;
  }

  // "Impresoras" (`printers`) or "Formátos de Impresión", shown, with its grid.
  std::pair<std::shared_ptr<TForm>, TArrayBrowse*> OpenDialog(bool printers, os::Env* env = os::Env::Default()) {
    // Both dialogs keep their grid in a member named oAPrinters, so callers can treat them alike.
    if (printers) {
      auto lpt = Open<TParamsLPT>(env);
      return {lpt, lpt->oAPrinters.get()};
    }
    auto formats = Open<TParamsFormatos>(env);
    return {formats, formats->oAPrinters.get()};
  }

  // Starts a row edit on `row` and puts `texts` (column number to text) into its editors.
  static void EditRow(TArrayBrowse& grid, uint64_t row, const std::vector<std::pair<int, QString>>& texts) {
    (void)grid.KeyNo(row);
    ASSERT_TRUE(grid.Edit(true));
    for (const auto& [column, text] : texts) {
      // Column numbers are 1-based as in the grid's own API, while aCols() is 0-based.
      TGridEdit* editor = grid.EditorOf(grid.aCols()[size_t(column - 1)].get());
      ASSERT_NE(editor, nullptr) << column;
      editor->setText(text);
    }
    // Ending the edit as Enter does is what applies the texts. If an editor refuses its text, the
    // edit stays open with nEditMode 1, as the printer-cell test checks.
    grid.CancelEdit(false, kit::VK_RETURN);
  }

  // Makes row `row` current and starts its row edit with Enter, as the user does; answers the
  // editor that has the focus.
  static TGridEdit* OpenRowEdit(TArrayBrowse& grid, uint64_t row) {
    // The grid's window must be active for the key click and the focus change to reach the view.
    // The answer is null if the focus does not end up in a TGridEdit.
    QApplication::setActiveWindow(grid.view()->window());
    grid.Goto(row);
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_Return);
    return dynamic_cast<TGridEdit*>(QApplication::focusWidget());
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder home_;
  testing_support::FilePrintersInPlace printers_;
  // Dialogs opened by Open, closed in TearDown.
  std::vector<std::shared_ptr<TForm>> open_;
};

TEST_F(ParamsDialogsTest, FormatsOpenAtTheGeneralLevelAndSaveThere) {
  LogIn("pedro", 1);  // no .cfg file: the general level
  // The setting holds two names separated by ";", while the file names a third. The grid must show
  // the setting's first name.
  AppData().AddData("FORMS_FondoFijo", Value::Text("Vale.v;Recibo.V"));
  WriteDialogFile(General(), "[DIR]\r\nDatos=Datos\\\r\n[FORMS]\r\nFondoFijo=Otro.v\r\n");
  auto dialog = Open<TParamsFormatos>();
  EXPECT_TRUE(dialog->oCBxGeneral->checked());
  EXPECT_FALSE(dialog->oCBxUsuario->checked());
  EXPECT_EQ(dialog->oUsuario->selected_text(), QStringLiteral("pedro"));
  // The settings, not the file, and only the first item.
  ASSERT_EQ(dialog->oAPrinters->aArrayData.size(), 1u);
  EXPECT_EQ(dialog->oAPrinters->aArrayData[0][1].text(), "Vale.v");
  const auto& choices = dialog->oAPrinters->aCols()[1]->aEditList;
  // The formats column offers every script in the Formatos folder, in this order, whatever the
  // case of its extension.
  EXPECT_EQ(choices, (std::vector<QString>{QStringLiteral("Ana.v"), QStringLiteral("Recibo.V"), QStringLiteral("Vale.v")}));

  EditRow(*dialog->oAPrinters, 1, {{2, QStringLiteral("Recibo.V")}});
  EXPECT_TRUE(dialog->lAnyChanged);
  // Save hides the dialog and rewrites only the FondoFijo value. The [DIR] section and the CRLF
  // line ends stay as they were, and no file is created for pedro.
  dialog->Save();
  EXPECT_FALSE(dialog->widget()->isVisible());
  EXPECT_EQ(DialogFileBytes(General()), "[DIR]\r\nDatos=Datos\\\r\n[FORMS]\r\nFondoFijo=Recibo.V\r\n");
  EXPECT_EQ(SettingTextOf("FORMS_FondoFijo"), "Recibo.V");
  EXPECT_FALSE(std::filesystem::exists(UserFile("pedro")));
}

TEST_F(ParamsDialogsTest, FormatsOpenAtTheUsersLevelWhichStaysInForceEvenUnsaved) {
  // The [Vistas] section is there to check that a save keeps sections the dialog does not edit.
  WriteDialogFile(UserFile(), "[FORMS]\r\nFondoFijo=Ana.v\r\n[Vistas]\r\nx=0&1\r\n");
  WriteDialogFile(General(), "[FORMS]\r\nFondoFijo=Vale.v\r\n");
  {
    auto dialog = Open<TParamsFormatos>();
    EXPECT_TRUE(dialog->oCBxUsuario->checked());
    EXPECT_FALSE(dialog->oCBxGeneral->checked());
    EXPECT_EQ(dialog->oAPrinters->aArrayData[0][1].text(), "Ana.v");
    // BtnCancelarClick is the "&Cerrar" button.
    dialog->BtnCancelarClick();
  }
  // "&Cerrar" wrote nothing, and the user's format is the one in force.
  EXPECT_EQ(DialogFileBytes(UserFile()), "[FORMS]\r\nFondoFijo=Ana.v\r\n[Vistas]\r\nx=0&1\r\n");
  EXPECT_EQ(DialogFileBytes(General()), "[FORMS]\r\nFondoFijo=Vale.v\r\n");
  EXPECT_EQ(SettingTextOf("FORMS_FondoFijo"), "Ana.v");

  // A save at the user level writes only the user's file; the settings get the general values,
  // then the user's.
  auto dialog = Open<TParamsFormatos>();
  EditRow(*dialog->oAPrinters, 1, {{2, QStringLiteral("Recibo.V")}});
  dialog->Save();
  EXPECT_EQ(DialogFileBytes(UserFile()), "[FORMS]\r\nFondoFijo=Recibo.V\r\n[Vistas]\r\nx=0&1\r\n");
  EXPECT_EQ(DialogFileBytes(General()), "[FORMS]\r\nFondoFijo=Vale.v\r\n");
  EXPECT_EQ(SettingTextOf("FORMS_FondoFijo"), "Recibo.V");

  // Unchecking the user's level brings the general level back, loaded and shown.
  auto again = Open<TParamsFormatos>();
  // The handler is called explicitly after the box is set; the test does not rely on SetChecked to
  // call it.
  again->oCBxUsuario->SetChecked(false);
  again->CBxUsuarioChange();
  EXPECT_TRUE(again->oCBxGeneral->checked());
  EXPECT_EQ(again->oAPrinters->aArrayData[0][1].text(), "Vale.v");
  EXPECT_EQ(SettingTextOf("FORMS_FondoFijo"), "Vale.v");
}

TEST_F(ParamsDialogsTest, ABranchLevelOpensFromItsFileAndAnUnusableNameHasNoLevel) {
  LogIn("pedro", 1);
  AppData().AddData("lMultiAlmacenes", Value::Logical(true));
  // The branch code carries a trailing space, yet the branch file used is "01.cfg".
  AppData().AddData("cAlmacen", Value::Text("01 "));
  WriteDialogFile(home_.File("01.cfg"), "[LPT]\r\nFondoFijo=Epson-Caja;No;4;Si\r\n");
  auto dialog = Open<TParamsLPT>();
  EXPECT_TRUE(dialog->oCBxAlmacen->checked());
  EXPECT_FALSE(dialog->oCBxGeneral->checked());
  EXPECT_TRUE(dialog->oCBxGeneral->widget()->isVisible());
  EXPECT_EQ(dialog->oAPrinters->aArrayData[0][1].text(), "Epson-Caja");
  // AnyChanged marks the dialog changed without any edit, so the Save below rewrites the branch
  // file.
  dialog->AnyChanged();
  dialog->Save();
  // rfind(..., 0) == 0 checks that the file starts with this text. The existing row is kept and a
  // Cortes row is added with the default printer, preview "S\xED", 1 copy.
  EXPECT_EQ(DialogFileBytes(home_.File("01.cfg")).rfind("[LPT]\r\nFondoFijo=Epson-Caja;No;4;Si\r\nCortes=Default;S\xED;1;Si\r\n", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(General()));

  // A branch code that is no plain file name: no branch level, nothing outside the folder.
  AppData().AddData("cAlmacen", Value::Text("../01"));
  auto other = Open<TParamsLPT>();
  EXPECT_FALSE(other->oCBxAlmacen->checked());
  EXPECT_FALSE(other->oCBxAlmacen->enabled());
  EXPECT_TRUE(other->oCBxGeneral->checked());
}

TEST_F(ParamsDialogsTest, AFailedWriteSaysSoKeepsTheDialogAndLeavesTheFile) {
  LogIn("pedro", 1);
  const std::string before = "[FORMS]\r\nFondoFijo=Vale.v\r\n[LPT]\r\nFondoFijo=HP-Oficina;No;2;Si\r\n";
  WriteDialogFile(General(), before);
  RefusingRenameEnv refusing;
  for (const bool printers : {false, true}) {
    SCOPED_TRACE(printers ? "TParamsLPT" : "TParamsFormatos");
    // The dialog's env is the refusing one, so its save fails at the rename.
    auto [dialog, grid] = OpenDialog(printers, &refusing);
    EditRow(*grid, 1, {{2, printers ? QStringLiteral("Epson-Caja") : QStringLiteral("Recibo.V")}});
    QStringList shown;
    {
      // Each message box that appears has its label texts recorded and is dismissed with Esc, so
      // Save returns instead of waiting on the box.
      testing_support::BoxDriver boxes([&](QWidget* box) {
        shown << BoxTexts(box);
        testing_support::PressEsc(box);
      });
      dialog->Send("Save", {});
    }
    // Exactly one box, naming the general file's path followed by a colon.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("No se pudieron grabar los parámetros en ") +
                                  QString::fromStdString(General()) + QStringLiteral(":")))
        << shown[0].toStdString();
    // After the failure the dialog stays open, the grid keeps the edit, and the file is byte for
    // byte as before.
    EXPECT_TRUE(dialog->widget()->isVisible());
    EXPECT_EQ(grid->aArrayData[0][1].text(), printers ? "Epson-Caja" : "Recibo.V");
    EXPECT_EQ(DialogFileBytes(General()), before);
  }
}

TEST_F(ParamsDialogsTest, PrintersLoadTheGeneralLevelFirstAndSaveRowsAndFonts) {
  LogIn("pedro", 1);
  // The [Otra] section must survive the save that follows.
  WriteDialogFile(General(),
                  "[LPT]\r\nFondoFijo=HP-Oficina;No;12;Si\r\nCortes=Epson-Caja;No;3;Si\r\n[Otra]\r\nx=1\r\n");
  // This stale setting is replaced on opening by the general file's line.
  AppData().AddData("LPT_FondoFijo", Value::Text("Viejo;S\xED;1"));
  AppData().AddData("FUENTES_StdNombre", Value::Text("MS Sans Serif"));
  AppData().AddData("FUENTES_StdAlto", Value::Integer(9));
  auto dialog = Open<TParamsLPT>();
  EXPECT_EQ(SettingTextOf("LPT_FondoFijo"), "HP-Oficina;No;12;Si");
  const XArrayBrowse::Rows& rows = dialog->oAPrinters->aArrayData;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1].text(), "HP-Oficina");
  EXPECT_EQ(rows[0][2].text(), "No");
  EXPECT_EQ(rows[0][3].number(), 12);
  EXPECT_EQ(rows[0][4].text(), "FondoFijo");
  EXPECT_EQ(rows[1][0].text(), "Corte");
  EXPECT_EQ(rows[1][3].number(), 1);  // the report row starts with one copy
  EXPECT_EQ(dialog->oCBxFontStd->selected_text(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(dialog->oStdHeight->value(), 9);
  // With no width in the settings, the body width spin box falls back to 8.
  EXPECT_EQ(dialog->oBodyWidth->value(), 8);  // the fallback

  // Moving the grid's cursor marks the dialog changed.
  dialog->lAnyChanged = false;
  // A Down key on the view moves the cursor, which alone sets lAnyChanged.
  QTest::keyClick(dialog->oAPrinters->view(), Qt::Key_Down);
  EXPECT_TRUE(dialog->lAnyChanged);
  dialog->Save();
  // The Cortes copies were 3 in the file but show as 1, and 1 is written back. A blank line and a
  // [FUENTES] section are appended, holding the font values shown in the dialog.
  EXPECT_EQ(DialogFileBytes(General()),
            "[LPT]\r\nFondoFijo=HP-Oficina;No;12;Si\r\nCortes=Epson-Caja;No;1;Si\r\n[Otra]\r\nx=1\r\n"
            "\r\n[FUENTES]\r\nTituloNombre=Arial\r\nTituloAlto=12\r\nStdNombre=MS Sans Serif\r\nStdAlto=9\r\n"
            "StdAncho=10\r\nPartNombre=Courier\r\nPartAlto=10\r\nPartAncho=8\r\nBldNombre=Arial\r\nBldAlto=10\r\n");
}

TEST_F(ParamsDialogsTest, PrinterCellsRefuseWhatAnAssignmentCannotCarryAndSeveralRowsTakeOneEdit) {
  LogIn("pedro", 1);
  auto dialog = Open<TParamsLPT>();
  TArrayBrowse& grid = *dialog->oAPrinters;
  struct Case {
    const char* name;
    uint64_t row;
    QString printer;
    bool refused;
  };
  const Case cases[] = {
      {"semicolon", 1, QStringLiteral("HP;Sí"), true},
      {"several on the voucher row", 1, QStringLiteral("HP-Oficina,Epson-Caja"), true},
      {"outside code page 1252", 1, QStringLiteral("Caja \u4E2D"), true},
      {"several on the report row", 2, QStringLiteral("HP-Oficina,Epson-Caja"), false},
      {"one printer", 1, QStringLiteral("Epson-Caja"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditRow(grid, c.row, {{2, c.printer}});
    // A refused printer keeps the row edit open (nEditMode 1) and shows InvalidPrinterText as the
    // editor's tooltip; Escape then drops the edit.
    EXPECT_EQ(grid.nEditMode, c.refused ? 1 : 0);
    if (c.refused) {
      TGridEdit* editor = grid.EditorOf(grid.aCols()[1].get());
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->toolTip(), printing::InvalidPrinterText());
      grid.CancelEdit(true, kit::VK_ESCAPE);
    } else {
      // An accepted printer is stored in code page 1252; a comma-separated list is accepted only
      // on the report row.
      EXPECT_EQ(grid.aArrayData[c.row - 1][1].text(), kit::ToCp1252(c.printer));
    }
  }
  // The code column has no editor in a row edit.
  (void)grid.KeyNo(1);
  ASSERT_TRUE(grid.Edit(true));
  // Column 4 (copies) has an editor, while column 5 (the code) has none.
  EXPECT_NE(grid.EditorOf(grid.aCols()[3].get()), nullptr);
  EXPECT_EQ(grid.EditorOf(grid.aCols()[4].get()), nullptr);
  grid.CancelEdit(true, kit::VK_ESCAPE);
  // Copies: 1 to 99 whatever is typed.
  for (const auto& [typed, copies] : std::vector<std::pair<QString, int>>{{"0", 1}, {"", 1}, {"7", 7}, {"x", 1}}) {
    EditRow(grid, 1, {{4, typed}});
    EXPECT_EQ(grid.aArrayData[0][3].number(), copies) << typed.toStdString();
  }
  // Both rows marked: one edit gives them the same printer, preview and copies.
  grid.aSelected = {1, 2};
  EditRow(grid, 1, {{2, QStringLiteral("HP-Oficina")}, {3, QStringLiteral("No")}, {4, QStringLiteral("5")}});
  for (const auto& row : grid.aArrayData) {
    EXPECT_EQ(row[1].text(), "HP-Oficina");
    EXPECT_EQ(row[2].text(), "No");
    EXPECT_EQ(row[3].number(), 5);
  }
  EXPECT_EQ(grid.aArrayData[1][4].text(), "");  // the codes stay
  EXPECT_EQ(grid.aArrayData[0][4].text(), "FondoFijo");
}

TEST_F(ParamsDialogsTest, ThePrinterCellsButtonAnswersSupervisorsOnly) {
  WriteDialogFile(General(), "[LPT]\r\nFondoFijo=HP-Oficina;No;1;Si\r\n");
  struct Case {
    const char* name;
    int level;
    uint64_t row;
    QString shown;  // the cell after the click
  };
  // Level 4 clicks the button without any box appearing; level 5 gets the list. The list allows
  // multiple selection only on row 2, the report row.
  const Case cases[] = {
      {"owner", 4, 1, QStringLiteral("HP-Oficina")},
      {"supervisor who cancels", 5, 1, QStringLiteral("HP-Oficina")},
      {"supervisor, one printer", 5, 1, QStringLiteral("Epson-Caja")},
      {"supervisor, several printers", 5, 2, QStringLiteral("Default,Epson-Caja")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogIn("pedro", c.level);
    auto dialog = Open<TParamsLPT>();
    TArrayBrowse& grid = *dialog->oAPrinters;
    TGridEdit* editor = OpenRowEdit(grid, c.row);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor, grid.EditorOf(grid.aCols()[1].get()));  // the row edit starts on the printer
    bool multi = false;
    // A box without a list is simply closed. In the list, Epson-Caja is selected and made current,
    // and Default is also selected when several may be chosen. The case name decides between
    // "&Cancelar" and "&Aceptar".
    testing_support::BoxDriver boxes([&](QWidget* box) {
      auto* list = box->findChild<QListWidget*>();
      if (list == nullptr) {
        box->close();
        return;
      }
      multi = list->selectionMode() != QAbstractItemView::SingleSelection;
      for (int index = 0; index < list->count(); ++index) {
        const QString text = list->item(index)->text();
        list->item(index)->setSelected(text == QStringLiteral("Epson-Caja") || (multi && text == QStringLiteral("Default")));
        if (text == QStringLiteral("Epson-Caja")) list->setCurrentRow(index);
      }
      testing_support::Click(box, QString::fromUtf8(c.name).contains(QStringLiteral("cancel")) ? QStringLiteral("&Cancelar")
                                                                                              : QStringLiteral("&Aceptar"));
    });
    const QList<QToolButton*> buttons = editor->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 1);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // Only a supervisor sees a box, and exactly one.
    EXPECT_EQ(boxes.shown(), c.level == 5 ? 1 : 0);
    EXPECT_EQ(multi, c.row == 2);
    EXPECT_EQ(editor->text(), c.shown);
    // Enter ends the row edit, after which the cell holds the editor's text in code page 1252.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid.nEditMode, 0);
    EXPECT_EQ(kit::FromCp1252(grid.aArrayData[c.row - 1][1].text()), c.shown);
  }
}

// The lists the columns declare: "V.Previa" steps and drops "Sí" and "No", "Formato" the scripts
// of the formats folder.
TEST_F(ParamsDialogsTest, ListCellsOfferTheirEntries) {
  LogIn("pedro", 1);
  WriteDialogFile(General(), "[LPT]\r\nFondoFijo=HP-Oficina;S\xED;1;Si\r\n");
  struct Case {
    const char* name;
    bool printers;
    int tabs;  // Tab presses from the row edit's first cell
    std::vector<QString> entries;
    QString chosen;
  };
  const Case cases[] = {
      {"V.Previa", true, 1, {QStringLiteral("Sí"), QStringLiteral("No")}, QStringLiteral("No")},
      {"Formato", false, 0, {QStringLiteral("Ana.v"), QStringLiteral("Recibo.V"), QStringLiteral("Vale.v")},
       QStringLiteral("Recibo.V")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [dialog, grid] = OpenDialog(c.printers);
    ASSERT_NE(OpenRowEdit(*grid, 1), nullptr);
    // Each Tab moves the focus to the next cell editor. On the printers grid, one Tab from the
    // printer cell reaches "V.Previa".
    for (int i = 0; i < c.tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* editor = dynamic_cast<TGridEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // List cells are read-only: the value can only be taken from the list.
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_EQ(editor->list(), c.entries);
    // Down steps through the list; F4 drops it and a click on an entry takes it.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_TRUE(std::find(c.entries.begin(), c.entries.end(), editor->text()) != c.entries.end()) << editor->text().toStdString();
    QTest::keyClick(editor, Qt::Key_F4);
    ASSERT_NE(editor->dropped_list(), nullptr);
    QStringList dropped;
    QAction* wanted = nullptr;
    for (QAction* action : editor->dropped_list()->actions()) {
      dropped << action->text();
      if (action->text() == c.chosen) wanted = action;
    }
    EXPECT_EQ(dropped, QStringList(c.entries.begin(), c.entries.end()));
    ASSERT_NE(wanted, nullptr);
    // The dropped menu is activated before the click so that the click reaches it.
    editor->dropped_list()->activateWindow();
    QTest::mouseClick(editor->dropped_list(), Qt::LeftButton, {}, editor->dropped_list()->actionGeometry(wanted).center());
    QApplication::processEvents();
    EXPECT_EQ(editor->text(), c.chosen);
    QTest::keyClick(editor, Qt::Key_Return);
    // "V.Previa" is the third column of the printers grid, "Formato" the second of the formats
    // grid.
    EXPECT_EQ(kit::FromCp1252(grid->aArrayData[0][size_t(c.printers ? 2 : 1)].text()), c.chosen);
  }
}

// Esc closes both dialogs as "&Cerrar" does, from the grid or any other control; in a cell edit
// it first gives the edit up.
TEST_F(ParamsDialogsTest, EscClosesBothDialogs) {
  LogIn("pedro", 1);
  for (const bool printers : {false, true}) {
    for (const bool editing : {false, true}) {
      SCOPED_TRACE(std::string(printers ? "TParamsLPT" : "TParamsFormatos") + (editing ? ", editing" : ""));
      auto [dialog, grid] = OpenDialog(printers);
      const std::vector<std::string> before = RowTexts(grid->aArrayData);
      if (editing) {
        ASSERT_NE(OpenRowEdit(*grid, 1), nullptr);
        // Down changes the cell and Esc then gives the edit up; the dialog must still be open
        // afterwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(grid->nEditMode, 0);
        EXPECT_TRUE(dialog->widget()->isVisible());
      } else {
        grid->view()->setFocus();
      }
      // A second Esc, or the first one outside an edit, closes the dialog. The rows compare
      // unchanged, so the value stepped to with Down was discarded.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      EXPECT_FALSE(dialog->widget()->isVisible());
      EXPECT_EQ(RowTexts(grid->aArrayData), before);
    }
  }
  // From a check box.
  auto formats = Open<TParamsFormatos>();
  // Esc from a control other than the grid closes the dialog too.
  formats->oCBxUsuario->widget()->setFocus();
  QTest::keyClick(formats->oCBxUsuario->widget(), Qt::Key_Escape);
  EXPECT_FALSE(formats->widget()->isVisible());
}

// Both dialogs as the user sees them (both pages of "Impresoras").
TEST_F(ParamsDialogsTest, Screenshots) {
  AppData().AddData("lCFDPagos", Value::Logical(true));
  // The printer setting gives the first row preview "S\xED" and 2 copies for the screenshot.
  AppData().AddData("LPT_FondoFijo", Value::Text("HP-Oficina;S\xED;2;Si"));
  AppData().AddData("FORMS_FondoFijo", Value::Text("Vale.v"));
  auto formats = Open<TParamsFormatos>();
  SaveDialogShot(formats->widget(), "tparamsformatos.png");
  formats->Close(true);
  auto printers = Open<TParamsLPT>();
  SaveDialogShot(printers->widget(), "tparamslpt.png");
  // A row being edited: the printer cell's button and the preview's list arrow.
  ASSERT_NE(OpenRowEdit(*printers->oAPrinters, 1), nullptr);
  SaveDialogShot(printers->widget(), "tparamslpt_edit.png");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // Index 1 is the second page of the tab control, the fonts page.
  printers->oFolder1->SetCurrentIndex(1);
  QApplication::processEvents();
  SaveDialogShot(printers->widget(), "tparamslpt_fuentes.png");
}

}  // namespace
