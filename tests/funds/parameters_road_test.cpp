// The company parameters through the program's own start on an empty home folder with a folder
// of catalogue files: the supervisor opens "Parámetros" from the menu, types the name, the tax id
// and the postal code, looks the address up, picks a colonia and saves; the company panel shows
// the name. After the program ends an independent reader finds Params, the INI holds the
// sections, and the next start's settings carry them.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "first_start.h"
#include "funds/startup.h"
#include "funds/tfondofijomain.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vencrypt.h"
#include "platform/kit/forms/x_menu.h"
#include "screen/forms/tstatusbar.h"
#include "support/menu_items.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using testing_support::ItemNamed;
using xbase::Value;

void WriteRoadFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadRoadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fields of Params's first record as python3-dbf reads them: name -> the stored bytes.
std::map<std::string, std::string> ParamsAsPythonReadsIt(const std::filesystem::path& folder) {
  const std::string script = (folder / "leer.py").string();
  WriteRoadFile(script,
            "import dbf\n"
            "t = dbf.Table('" + (folder / "Datos" / "Params.dbf").string() + "', codepage='cp437')\n"
            "t.open()\n"
            "r = t[0]\n"
            "for name in dbf.field_names(t):\n"
            "    print(name.upper(), str(r[name]).encode('cp437').hex())\n");
  const std::string output = (folder / "leer.out").string();
  EXPECT_EQ(std::system(("/usr/bin/python3 " + script + " > " + output + " 2>&1").c_str()), 0) << ReadRoadFile(output);
  std::map<std::string, std::string> fields;
  std::istringstream lines(ReadRoadFile(output));
  std::string name, hex;
  while (lines >> name) {
    hex.clear();
    if (lines.peek() == ' ') lines.get();
    if (lines.peek() != '\n') lines >> hex;
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    fields[name] = bytes;
  }
  return fields;
}

void TypeIntoParameter(QWidget* window, const char* name, const QString& keys) {
  auto* edit = window->findChild<QLineEdit*>(QLatin1String(name));
  ASSERT_NE(edit, nullptr) << name;
  edit->setFocus(Qt::TabFocusReason);
  edit->selectAll();
  // The test keyboard types ASCII only; other letters are inserted as a paste does.
  bool ascii = true;
  for (QChar c : keys) ascii = ascii && c.unicode() < 128;
  if (ascii) {
    QTest::keyClicks(edit, keys);
  } else {
    edit->insert(keys);
  }
}

TEST(ParametersRoadTest, TheSupervisorSavesTheCompanyAndTheNextStartCarriesIt) {
  auto app = std::make_unique<testing_support::QtApplication>();
  funds_testing::FirstStart start;
  std::filesystem::create_directories(start.home() / "SAT");
  WriteRoadFile(start.home() / "SAT" / "catCodigoPostal.txt", "clave,estado,municipio,localidad\r\n44160,JAL,039,01\r\n");
  WriteRoadFile(start.home() / "SAT" / "catEstados.txt", "estado,nombre,pais\r\nJAL,Jalisco,MEX\r\n");
  WriteRoadFile(start.home() / "SAT" / "catMunicipio.txt", "clave,descripcion,estado\r\n039,Guadalajara,JAL\r\n");
  WriteRoadFile(start.home() / "SAT" / "catLocalidad.txt", "clave,descripcion,estado\r\n01,Guadalajara,JAL\r\n");
  WriteRoadFile(start.home() / "SAT" / "catColonias.txt",
            "colonia,nombre,codpostal\r\n0001,Americana,44160\r\n0002,\"Lafayette, Secci\xF3n\",44160\r\n");

  std::vector<std::string> said;
  QString looked_up_state, country, panel;
  bool acted = false;
  bool walking = false;
  auto user = std::make_unique<testing_support::BoxDriver>(
      [&](QWidget* box) {
        if (box->windowTitle() == QStringLiteral("Parámetros")) {
          if (acted) return;
          acted = true;
          TypeIntoParameter(box, "oEmpresa", QStringLiteral("Papelería Tláloc"));
          TypeIntoParameter(box, "oRFC", QStringLiteral("ptl010101ab1"));
          TypeIntoParameter(box, "oCPostal", QStringLiteral("44160"));
          box->findChild<QPushButton*>(QStringLiteral("oBtnCodPostal"))->click();
          looked_up_state = box->findChild<QComboBox*>(QStringLiteral("oEstado"))->currentText();
          country = box->findChild<QComboBox*>(QStringLiteral("oPais"))->currentText();
          auto* colonias = box->findChild<QComboBox*>(QStringLiteral("oColonia"));
          const int index = colonias->findText(QStringLiteral("Lafayette, Sección"));
          colonias->setCurrentIndex(index);
          emit colonias->activated(index);
          // Clicked from the event loop, so that this driver answers the boxes the save shows.
          QPushButton* save = box->findChild<QPushButton*>(QStringLiteral("oBtnGrabar"));
          QTimer::singleShot(0, save, [save] { save->click(); });
          return;
        }
        said.push_back(kit::ToCp1252(testing_support::BoxText(box)));
        testing_support::Click(box, QStringLiteral("&Aceptar"));
      },
      [&](QWidget*) { return !walking; });
  auto walker = std::make_unique<QTimer>();
  QObject::connect(walker.get(), &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    walker->stop();
    kit::XMenuItem* tools = ItemNamed(main->menu_bar_object()->items(), QStringLiteral("&Utilerías"));
    ASSERT_NE(tools, nullptr);
    kit::XMenuItem* system = ItemNamed(tools->submenu(), QStringLiteral("&Sistema"));
    ASSERT_NE(system, nullptr);
    kit::XMenuItem* parameters = ItemNamed(system->submenu(), QStringLiteral("Parámetros"));
    ASSERT_NE(parameters, nullptr);
    walking = true;
    parameters->action()->trigger();
    walking = false;
    panel = main->status_bar()->panels()[main->StatusPanel(2)].text;
    main->menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
  });
  walker->start(0);
  std::string refusal;
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  EXPECT_TRUE(acted);
  EXPECT_EQ(looked_up_state, QStringLiteral("Jalisco"));
  EXPECT_EQ(country, QStringLiteral("México"));
  EXPECT_EQ(panel, QStringLiteral("Papelería Tláloc"));
  EXPECT_EQ(said, (std::vector<std::string>{"Este Proceso Bloquear\xE1 a los Dem\xE1s Usuarios Mientras se Encuentre en Uso",
                                            "Algunas modificaciones requieren que reinicie el programa."}));
  user.reset();
  walker.reset();
  start.End();

  std::map<std::string, std::string> stored = ParamsAsPythonReadsIt(start.home());
  const Value key = Value::Text(std::string(kDefaultCompanyKey));
  auto clear = [&](const char* name) { return ReadCipheredField(Value::Text(stored[name]), key); };
  EXPECT_EQ(clear("EMPRESA"), "Papeler\xED" "a Tl\xE1loc");
  EXPECT_EQ(clear("RFC"), "PTL010101AB1");
  EXPECT_EQ(clear("CODPOSTAL"), "44160");
  EXPECT_EQ(clear("COLONIA"), "Lafayette, Secci\xF3n");
  EXPECT_EQ(clear("ESTADO"), "Jalisco");
  EXPECT_EQ(clear("PAIS"), "M\xE9xico");
  EXPECT_EQ(QString::fromLatin1(stored["ID_COLONIA"]).trimmed(), QStringLiteral("0002"));
  const std::string ini = ReadRoadFile(start.home() / "FondoFijoV.Ini");
  EXPECT_NE(ini.find("[EMPRESA]\r\nNombre=Papeler\xED" "a Tl\xE1loc\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[DESKTOP]\r\nimage=\r\nposition=Normal\r\n"), std::string::npos) << ini;

  // The next start's settings carry what was saved (the start's own reading of Params into
  // the same members is the main window's, tested with it).
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(start.home());
  ResetAppData();
  EXPECT_EQ(funds::PrepareToolSettings(), "");
  std::filesystem::current_path(previous);
  EXPECT_EQ(AppData().Get("EMPRESA_Nombre").text(), "Papeler\xED" "a Tl\xE1loc");
  EXPECT_EQ(AppData().Get("DESKTOP_Position").text(), "Normal");
  ResetAppData();
}

}  // namespace
