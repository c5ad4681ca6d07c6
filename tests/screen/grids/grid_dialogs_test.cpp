// The grid font (Ctrl+F12) and column view (Ctrl+F11) dialogs over a list window on a real table.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/browse_views.h"
#include "screen/forms/tform.h"
#include "screen/grids/tbrwconfig.h"
#include "screen/grids/tbrwviews.h"
#include "screen/grids/tdbbrowse.h"
#include "support/logged_user.h"
#include "support/modal_boxes.h"
#include "support/movement_tables.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Reads the whole file as raw bytes, so tests can compare a file before and after a step byte for
// byte. A file that cannot be opened reads as an empty string.
std::string BytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What Python's configparser reads for one entry of a file.
std::string ConfigParserReads(const std::filesystem::path& file, const char* section, const char* entry) {
  // The file path is passed in single quotes and the section and entry as further arguments to
  // Python. Interpolation is off, so a value is read exactly as written. The file is decoded as
  // latin-1. With 2>&1, Python's error text for a missing section or entry comes back as the
  // answer, so it fails any comparison instead of looking like an empty value.
  const std::string command = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
                              "c.read(sys.argv[1], encoding='latin-1'); print(c.get(sys.argv[2], sys.argv[3]))\" '" +
                              file.string() + "' " + section + " " + entry + " 2>&1";
  // Stays empty if popen fails, so every expected value mismatches.
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // Closes the pipe only when popen succeeded; the read loop above has already drained Python's
    // output.
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // The answer has print's line ending removed by the loop above, so a printed "12\n" comes back
  // as "12".
  return out;
}

class GridDialogsTest : public ::testing::Test {
 protected:
  // The working folder is switched to the temporary home before anything else. The relative
  // folders set below, such as "Usuarios\\" and the empty system folder, then resolve inside it
  // rather than in the runner's folder.
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(home_.path());  // the home folder, as at start
    // User files such as Usuarios/Ana.cfg are written here, so the folder must exist before any
    // dialog saves for the user.
    std::filesystem::create_directory(home_.path() / "Usuarios");
    testing_support::MovementTableOptions options;
    options.memo = true;
    // A table that cannot be built stops SetUp here, so no test runs over a missing table.
    ASSERT_NO_FATAL_FAILURE(testing_support::MakeMovementTable(home_.File("Movs.dbf"), options));
    // Clears whatever an earlier test left in application data before this test's entries are
    // added.
    ResetAppData();
    InstallMessageBoxes();
    AppData().AddData("cFileIni", Value::Text("FondoFijoV.Ini"));
    AppData().AddData("DIR_Usuarios", Value::Text("Usuarios\\"));
    // Left empty on purpose: the third test step of the first test relies on this to find the
    // application INI in the home folder and not at the filesystem root.
    AppData().AddData("DIR_Sistema", Value::Text(""));
    AppData().AddData("DIR_Datos", Value::Text("Datos\\"));
    // From here on, saves "for the user" go to Usuarios/Ana.cfg.
    testing_support::LogInAs("Ana");
  }
  // Windows are closed first, then application data is cleared, and the working folder saved in
  // SetUp is put back last.
  void TearDown() override {
    for (auto& window : windows_) window->Close(true);
    ResetAppData();
    std::filesystem::current_path(saved_);
  }

  // A list window "Catálogo [Prueba]" with a grid over the table's four fields.
  TDBBrowse& OpenList() {
    auto window = std::make_shared<TForm>();
    window->New();
    window->SetCaption(QStringLiteral("Catálogo [Prueba]"));
    window->SetClientSize(720, 420);
    // Each call builds its own data source and dataset over the same Movs table, so two list
    // windows share no record pointer.
    auto dataset = std::make_shared<TDBFDataSet>(std::make_shared<TCdxDataSource>(home_.path().string()), "Movs");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(dataset->Open().ok());
    auto grid = kit::CreateControl<TDBBrowse>(*window);
    grid->SetBounds(0, 0, 720, 420);
    grid->SetDataSet(dataset);
    window->Show();
    // Lets the window show and lay out before any key is sent to its grid.
    QApplication::processEvents();
    // Both vectors keep the window and grid alive, so the reference returned below stays valid
    // until the fixture is destroyed.
    windows_.push_back(window);
    grids_.push_back(grid);
    return *grid;
  }
  // Builds one character per column, '1' for shown and '0' for hidden. For example, four columns
  // with only the second hidden give "1011".
  static std::string Visible(const TDBBrowse& grid) {
    std::string mask;
    for (const auto& column : grid.aCols()) mask += column->lVisible ? '1' : '0';
    return mask;
  }

  // Sends the key to the grid; `act` drives the dialog it opens (once), other boxes are answered
  // "&Aceptar" and kept in `said`.
  void PressOnGrid(TDBBrowse& grid, Qt::Key key, const std::function<void(QWidget*)>& act) {
    // Makes sure `act` runs on only the first window titled "Vistas". Later windows with that
    // title are left alone by the callback.
    bool acted = false;
    // Any window not titled "Vistas" is taken as a message box: its text is appended to `said`,
    // and it is answered "&Aceptar".
    testing_support::BoxDriver driver([&](QWidget* box) {
      if (box->windowTitle() != QStringLiteral("Vistas")) {
        said.push_back(testing_support::BoxText(box).toStdString());
        return testing_support::Click(box, QStringLiteral("&Aceptar"));
      }
      if (acted) return;
      acted = true;
      // From the dialog's own loop: the boxes it opens are driven again.
      QTimer::singleShot(0, box, [box, act] { act(box); });
    });
    // The key goes to the grid's view with Ctrl held. The check below confirms a dialog titled
    // "Vistas" did appear.
    QTest::keyClick(grid.view(), key, Qt::ControlModifier);
    EXPECT_TRUE(acted);
  }
  // Sets the first line edit of the dialog, which is where the view name is typed.
  static void Type(QWidget* box, const QString& text) { box->findChild<QLineEdit*>()->setText(text); }
  // Clicks only when the state differs, so the box ends in the wanted state through a real click
  // and its signals fire as they would for a user.
  static void Tick(QWidget* box, bool on) {
    auto* check = box->findChild<QCheckBox*>();
    if (check->isChecked() != on) check->click();
  }
  // The enabled state of "&Grabar" is how these tests read whether the dialog accepts the typed
  // name.
  static bool CanSave(QWidget* box) { return testing_support::Button(box, QStringLiteral("&Grabar"))->isEnabled(); }

  // Members are destroyed in reverse order of declaration. The grids and windows therefore go
  // before the temporary folder and the application object they depend on.
  testing_support::QtApplication app_;
  testing_support::TempFolder home_;
  std::filesystem::path saved_;
  std::vector<std::shared_ptr<TForm>> windows_;
  std::vector<std::shared_ptr<TDBBrowse>> grids_;
  // Texts of every message box answered by PressOnGrid, in the order they appeared.
  std::vector<std::string> said;
};

TEST_F(GridDialogsTest, AViewSavedForTheUserHidesTheColumnInANewWindow) {
  TDBBrowse& first = OpenList();
  // Hides the second of the four columns, so the grid's mask becomes "1011".
  first.aCols()[1]->lVisible = false;
  first.UpdateColumns();
  PressOnGrid(first, Qt::Key_F11, [](QWidget* box) {
    EXPECT_TRUE(testing_support::ShowsLabel(box, QStringLiteral("Vistas Grabadas (Prueba)")));
    Type(box, QStringLiteral("Mia"));
    Tick(box, true);
    testing_support::Click(box, QStringLiteral("&Grabar"));
  });
  EXPECT_TRUE(said.empty());
  // Ticked means saved for the user, so the view lands in Usuarios/Ana.cfg under Vistas. The entry
  // joins the bracketed name from the caption with the view name, "Prueba_Mia". The value ends
  // with the mask after '&'.
  EXPECT_EQ(ConfigParserReads(home_.path() / "Usuarios" / "Ana.cfg", "Vistas", "Prueba_Mia"), "0&1011");

  TDBBrowse& second = OpenList();
  // A new window starts with every column shown. A saved view changes it only when chosen.
  EXPECT_EQ(Visible(second), "1111");
  PressOnGrid(second, Qt::Key_F11, [](QWidget* box) {
    auto* list = box->findChild<QListWidget*>();
    // An ASSERT failing inside the lambda returns only from the lambda; the dialog is then left
    // for the driver and the outer test.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Mia"));
    list->setCurrentRow(0);
    Tick(box, true);
    testing_support::Click(box, QStringLiteral("&Aplicar"));
  });
  // Applying "Mia" hides the second column again, as it was when saved.
  EXPECT_EQ(Visible(second), "1011");

  // Unticked, with an empty system folder, a view goes to the home folder's application INI.
  PressOnGrid(second, Qt::Key_F11, [](QWidget* box) {
    // The spaces around the name are dropped: the entry checked below is "Prueba_Todas".
    Type(box, QStringLiteral(" Todas "));
    Tick(box, false);
    testing_support::Click(box, QStringLiteral("&Grabar"));
  });
  EXPECT_EQ(ConfigParserReads(home_.path() / "FondoFijoV.Ini", "Vistas", "Prueba_Todas"), "0&1011");
  // The empty system folder must not turn the INI path into one at the filesystem root.
  EXPECT_FALSE(std::filesystem::exists("/FondoFijoV.Ini"));
}

TEST_F(GridDialogsTest, TheSavedFontReachesTheSettingsAndNothingElseOfTheUserFile) {
  const auto user_file = home_.path() / "Usuarios" / "Ana.cfg";
  // Plants a DIR section with CRLF line ends. The checks below confirm that saving the font
  // neither loads this value into application data nor loses it from the file.
  std::ofstream(user_file, std::ios::binary) << "[DIR]\r\nDatos=Planted\\\r\n";
  TDBBrowse& grid = OpenList();
  PressOnGrid(grid, Qt::Key_F12, [](QWidget* box) {
    box->findChild<QFontComboBox*>()->setCurrentFont(QFont(QStringLiteral("Liberation Sans")));
    box->findChild<QSpinBox*>()->setValue(12);
    testing_support::Click(box, QStringLiteral("&Grabar"));
  });
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(ConfigParserReads(user_file, "BROWSES", "FontSize"), "12");
  EXPECT_EQ(ConfigParserReads(user_file, "BROWSES", "FontName"), "Liberation Sans");
  // The saved size also reaches the running settings, not just the file.
  EXPECT_EQ(AppData().Get("BROWSES_FontSize").number(), 12);
  // Still the value from SetUp, not the "Planted\\" folder written into the user file.
  EXPECT_EQ(AppData().Get("DIR_Datos").text(), "Datos\\");
  EXPECT_EQ(grid.widget()->font().family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(grid.widget()->font().pointSize(), 12);

  // The dialog opens on the grid's own font; "&Esta Sesión" gives it to this grid only.
  PressOnGrid(grid, Qt::Key_F12, [](QWidget* box) {
    EXPECT_EQ(box->findChild<QFontComboBox*>()->currentFont().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(box->findChild<QSpinBox*>()->value(), 12);
    // Closes without saving, so the file keeps size 12.
    testing_support::Click(box, QStringLiteral("&Cerrar"));
  });
  // A second window is needed to show that "&Esta Sesión" touches only its own grid and not the
  // file.
  TDBBrowse& other = OpenList();
  PressOnGrid(other, Qt::Key_F12, [](QWidget* box) {
    box->findChild<QSpinBox*>()->setValue(14);
    testing_support::Click(box, QStringLiteral("&Esta Sesión"));
  });
  EXPECT_EQ(other.widget()->font().pointSize(), 14);
  // The file still holds the 12 saved earlier, so the session choice was not written.
  EXPECT_EQ(ConfigParserReads(user_file, "BROWSES", "FontSize"), "12");
}

// A grid drawn in a face this machine lacks, at a size too small to read: the dialog offers the
// family the grid is really drawn with and the smallest readable size, and Enter saves those.
TEST_F(GridDialogsTest, EnterSavesTheGridsDrawnFontNeverAMissingFaceOrAnUnreadableSize) {
  const auto user_file = home_.path() / "Usuarios" / "Ana.cfg";
  TDBBrowse& grid = OpenList();
  // A family name that is not installed, at size 6: the grid is then drawn in a substitute face.
  QFont requested(QStringLiteral("Fuente Que No Existe"));
  requested.setPointSize(6);
  grid.widget()->setFont(requested);
  // QFontInfo reports the family the font actually resolves to, which is the one the dialog is
  // expected to offer.
  const QString drawn = QFontInfo(requested).family();
  // Stops the test if the resolved family is not among the installed ones, since the expectations
  // below would mean nothing.
  ASSERT_TRUE(QFontDatabase::families().contains(drawn));
  PressOnGrid(grid, Qt::Key_F12, [&](QWidget* box) {
    EXPECT_EQ(box->findChild<QFontComboBox*>()->currentFont().family(), drawn);
    auto* size = box->findChild<QSpinBox*>();
    // Size 6 is raised to 7 when the dialog opens.
    EXPECT_EQ(size->value(), 7);
    size->setValue(3);
    // QSpinBox clamps a value below its minimum, so asking for 3 leaves 7.
    EXPECT_EQ(size->value(), 7);
    // Enter presses the dialog's default button. The checks that follow show it saved without any
    // message box.
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(ConfigParserReads(user_file, "BROWSES", "FontName"), drawn.toStdString());
  EXPECT_EQ(ConfigParserReads(user_file, "BROWSES", "FontSize"), "7");

  // Whoever asks, a face that is not installed or a size under 7 never reaches the file.
  const std::string before = BytesOf(user_file);
  for (const auto& [face, size] : {std::pair{QStringLiteral("Fuente Que No Existe"), 12.0}, std::pair{drawn, 6.0}}) {
    // SaveGridFont is called directly, not through the dialog. An answer holding a value is a
    // refusal, and the byte comparison below confirms neither call wrote anything.
    EXPECT_TRUE(SaveGridFont(face, size).has_value()) << face.toStdString() << " " << size;
  }
  EXPECT_EQ(BytesOf(user_file), before);
}

TEST_F(GridDialogsTest, NamesUsersAndFilesThatCannotBeUsedAreRefused) {
  TDBBrowse& grid = OpenList();
  PressOnGrid(grid, Qt::Key_F11, [](QWidget* box) {
    // An '=' or brackets would break the INI entry syntax, a line break would split the entry, and
    // blanks alone trim to nothing. Each of these names must leave "&Grabar" disabled.
    for (const QString& name : {QStringLiteral("a=b"), QStringLiteral("[x]"), QStringLiteral("a\nb"), QStringLiteral("  ")}) {
      Type(box, name);
      EXPECT_FALSE(CanSave(box)) << name.toStdString();
    }
    Type(box, QStringLiteral("Mia"));
    EXPECT_TRUE(CanSave(box));
    testing_support::Click(box, QStringLiteral("&Cerrar"));
  });

  // Saving "Mia" for the user: answers whether the dialog stayed open after "&Grabar".
  auto save_for_user = [&] {
    // Read before "&Cerrar" is clicked, so it tells whether the save itself kept the dialog open.
    bool still_open = false;
    PressOnGrid(grid, Qt::Key_F11, [&](QWidget* box) {
      Type(box, QStringLiteral("Mia"));
      Tick(box, true);
      testing_support::Click(box, QStringLiteral("&Grabar"));
      still_open = box->isVisible();
      testing_support::Click(box, QStringLiteral("&Cerrar"));
    });
    return still_open;
  };
  // A user whose name is a path: the box, and the dialog stays open.
  testing_support::LogInAs("../x");
  // Usuarios/../x.cfg would resolve to home/x.cfg; the check after the box confirms that file was
  // never created.
  EXPECT_TRUE(save_for_user());
  EXPECT_EQ(said, std::vector<std::string>{"No se puede usar el archivo del usuario: el nombre no es válido."});
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "x.cfg"));

  // A user file that another station holds open cannot be replaced: the box, the file as it was.
  testing_support::LogInAs("Ana");
  // Clears the earlier box so the count below covers only this save.
  said.clear();
  const auto user_file = home_.path() / "Usuarios" / "Ana.cfg";
  std::ofstream(user_file, std::ios::binary) << "[Vistas]\r\nPrueba_Vieja=0&0111\r\n";
  const std::string before = BytesOf(user_file);
  std::unique_ptr<os::File> holder;
  // Keeps the user file open through `holder` until the end of the test, while the dialog tries to
  // replace it.
  ASSERT_TRUE(os::Env::Default()->OpenFile(user_file.string(), os::OpenOptions{}, holder).ok());
  EXPECT_TRUE(save_for_user());
  ASSERT_EQ(said.size(), 1u);
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(said[0].rfind("No se pudo grabar en ", 0), 0u) << said[0];
  // The path and the reason are separated by CRLF in the box's text.
  EXPECT_NE(said[0].find("Ana.cfg:\r\nel archivo está en uso."), std::string::npos) << said[0];
  EXPECT_EQ(BytesOf(user_file), before);
}

TEST_F(GridDialogsTest, AViewForAnotherGridIsNotOfferedAndOneHidingEveryColumnIsNeitherSavedNorApplied) {
  const auto user_file = home_.path() / "Usuarios" / "Ana.cfg";
  // The grid has four columns. Only the views whose mask is four characters long, "Nada" and
  // "Mia", are expected to be offered. The five- and two-character ones are not.
  std::ofstream(user_file, std::ios::binary)
      << "[Vistas]\r\nPrueba_Nada=0&0000\r\nPrueba_Larga=0&10101\r\nPrueba_Corta=0&10\r\nPrueba_Mia=0&1011\r\n";
  TDBBrowse& grid = OpenList();
  auto apply = [&](const QString& view) {
    PressOnGrid(grid, Qt::Key_F11, [&](QWidget* box) {
      auto* list = box->findChild<QListWidget*>();
      QStringList offered;
      for (int row = 0; row < list->count(); ++row) offered << list->item(row)->text();
      // Offered in the order they stand in the file.
      EXPECT_EQ(offered, (QStringList{QStringLiteral("Nada"), QStringLiteral("Mia")}));
      list->setCurrentRow(int(offered.indexOf(view)));
      Tick(box, true);
      testing_support::Click(box, QStringLiteral("&Aplicar"));
    });
  };
  apply(QStringLiteral("Nada"));
  // Applying "Nada", whose mask hides everything, leaves all four columns shown.
  EXPECT_EQ(Visible(grid), "1111");

  // A grid that shows no column still answers Ctrl+F11; its mask cannot be saved.
  for (const auto& column : grid.aCols()) column->lVisible = false;
  grid.UpdateColumns();
  PressOnGrid(grid, Qt::Key_F11, [](QWidget* box) {
    Type(box, QStringLiteral("Vacia"));
    Tick(box, true);
    testing_support::Click(box, QStringLiteral("&Grabar"));
    // The refused save keeps the dialog open, and its message is checked after it closes.
    EXPECT_TRUE(box->isVisible());
    testing_support::Click(box, QStringLiteral("&Cerrar"));
  });
  EXPECT_EQ(said, std::vector<std::string>{"No se puede grabar una vista que oculta todas las columnas."});
  // No entry for the refused view was written.
  EXPECT_EQ(BytesOf(user_file).find("Vacia"), std::string::npos);
  apply(QStringLiteral("Mia"));
  // The grid, with every column hidden before, still takes a valid view afterwards.
  EXPECT_EQ(Visible(grid), "1011");
}

// Pictures of both dialogs over the list window, for a person to look at (run under xvfb-run
// for the desktop's look); they go to <build>/screenshots/.
TEST_F(GridDialogsTest, ShowsItsWindows) {
  TDBBrowse& grid = OpenList();
  // FONDO_BINARY_DIR comes from the build, so the pictures land in the build tree.
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  auto shoot = [&](const char* name) {
    // The name pointer is captured by value because this inner lambda runs after `shoot` has
    // returned.
    return [&, name](QWidget* box) {
      // The window's grab does not include the separate dialog. The dialog's own grab is painted
      // on top at its place relative to the window.
      QImage shot = windows_.back()->widget()->grab().toImage();
      QPainter painter(&shot);
      const QPoint at = windows_.back()->widget()->mapFromGlobal(box->mapToGlobal(QPoint(0, 0)));
      painter.drawImage(at, box->grab().toImage());
      painter.end();
      EXPECT_TRUE(shot.save(QString::fromStdString((folder / name).string())));
      // Closes the dialog so the key press that opened it can return.
      testing_support::Click(box, QStringLiteral("&Cerrar"));
    };
  };
  PressOnGrid(grid, Qt::Key_F12, shoot("TBrwConfig.png"));
  PressOnGrid(grid, Qt::Key_F11, shoot("TBrwViews.png"));
}

}  // namespace
