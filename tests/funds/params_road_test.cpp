// The format and printer parameters as the product uses them: what the dialogs save at the
// general level is what the next start reads, and a user's saved format prints the next voucher.
#include <memory>
#include <string>

#include <QApplication>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "funds/fondofijo.h"
#include "funds/fund_period.h"
#include "funds/initsystem.h"
#include "funds_test_support.h"
#include "helpers/vappdata.h"
#include "platform/xbase/convert.h"
#include "printing/tparamsformatos.h"
#include "printing/tparamslpt.h"
#include "screen/controls/tcheckbox.h"
#include "screen/grids/tarraybrowse.h"
#include "screen/grids/tgridedit.h"
#include "support/logged_user.h"
#include "support/qt_application.h"

namespace {

using funds_testing::ProductHome;
using funds_testing::ReadFile;
using funds_testing::WriteFile;
using xbase::Value;

// A fresh start of the program on the home: the defaults, then the application INI.
void StartAgain() {
  // The order matters: defaults first, then product settings, then INITSYSTEM reads the INI named
  // by cFileIni, so values from the file override the defaults. lFondoFijo is set last.
  ResetAppData();
  funds::CreateTAppData();
  funds::SetProductSettings();
  INITSYSTEM(AppData().Get("cFileIni"));
  AppData().AddData("lFondoFijo", Value::Logical(true));
}

// Moves to row 1 and opens its editor on the 1-based column; column 2 becomes aCols index 1.
// Ending the edit with Return keeps the typed text.
template <class Dialog>
void EditFirstRow(Dialog& dialog, int column, const QString& text) {
  TArrayBrowse& grid = *dialog.oAPrinters;
  (void)grid.KeyNo(1);
  ASSERT_TRUE(grid.Edit(true));
  TGridEdit* editor = grid.EditorOf(grid.aCols()[size_t(column - 1)].get());
  ASSERT_NE(editor, nullptr);
  editor->setText(text);
  grid.CancelEdit(false, kit::VK_RETURN);
}

class ParamsRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written before the first start, so DIR_Formatos is read already then, and the later start
    // must still find it.
    WriteFile(home_.File("FondoFijoV.Ini"), "[DIR]\r\nFormatos=Formatos\\\r\n");
    StartAgain();
    testing_support::LogInAs("ana");
  }

  testing_support::QtApplication app_;
  ProductHome home_;
};

TEST_F(ParamsRoadTest, AGeneralSaveIsWhatTheNextStartReads) {
  {
    auto printers = std::make_shared<TParamsLPT>();
    printers->New();
    EditFirstRow(*printers, 2, QStringLiteral("Caja-Epson"));
    printers->oStdHeight->setValue(14);
    // Save writes the settings, and Close(true) then closes the dialog. Only StartAgain's fresh
    // reading is checked.
    printers->Save();
    printers->Close(true);
    auto formats = std::make_shared<TParamsFormatos>();
    formats->New();
    EditFirstRow(*formats, 2, QStringLiteral("Vale.v"));
    formats->Save();
    formats->Close(true);
  }
  StartAgain();
  // The printer name typed in the grid comes first, followed by the values the new row held by
  // default.
  EXPECT_EQ(AppData().Get("LPT_FondoFijo").text(), "Caja-Epson;S\xED;1;Si");
  EXPECT_EQ(AppData().Get("FORMS_FondoFijo").text(), "Vale.v");
  EXPECT_EQ(xbase::TextForm(AppData().Get("FUENTES_StdAlto")), "14");
  EXPECT_EQ(AppData().Get("DIR_Formatos").text(), "Formatos\\");
  EXPECT_EQ(funds::ReadVoucherPrinter(OptionalSetting("LPT_FondoFijo")).printer, "Caja-Epson");
}

TEST_F(ParamsRoadTest, AUsersSaveChangesOnlyTheirFileAndTheirNextVoucher) {
  const std::string general = ReadFile(home_.File("FondoFijoV.Ini"));
  WriteFile(home_.File("Usuarios/ana.AcV"), "x");
  // Ana already has a file holding an older format. The user box starts checked, so the save goes
  // to her file alone.
  WriteFile(home_.File("Usuarios/ana.cfg"), "[FORMS]\r\nFondoFijo=Viejo.v\r\n");
  auto formats = std::make_shared<TParamsFormatos>();
  formats->New();
  ASSERT_TRUE(formats->oCBxUsuario->checked());
  EditFirstRow(*formats, 2, QStringLiteral("Ana.v"));
  formats->Save();
  formats->Close(true);
  EXPECT_EQ(ReadFile(home_.File("Usuarios/ana.cfg")), "[FORMS]\r\nFondoFijo=Ana.v\r\n");
  // The general INI must stay byte for byte what it was before the user's save.
  EXPECT_EQ(ReadFile(home_.File("FondoFijoV.Ini")), general);
  EXPECT_EQ(funds::VoucherScript(OptionalSetting("FORMS_FondoFijo")), "Ana.v");
}

}  // namespace
