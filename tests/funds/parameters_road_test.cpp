// The company parameters through the program's own start on an empty home folder with a folder
// of catalogue files: the supervisor opens "Parámetros" from the menu, types the name, the tax id
// and the postal code, looks the address up, picks a colonia and saves; the company panel shows
// the name. After the program ends an independent reader finds Params, the INI holds the
// sections, and the next start's settings carry them.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

void WriteText(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fields of Params's first record as python3-dbf reads them: name -> the stored bytes.
std::map<std::string, std::string> ParamsAsPythonReadsIt(const std::filesystem::path& folder) {
  const std::string script = (folder / "leer.py").string();
  WriteText(script,
            "import dbf\n"
            "t = dbf.Table('" + (folder / "Datos" / "Params.dbf").string() + "', codepage='cp437')\n"
            "t.open()\n"
            "r = t[0]\n"
            "for name in dbf.field_names(t):\n"
            "    print(name.upper(), str(r[name]).encode('cp437').hex())\n");
  const std::string output = (folder / "leer.out").string();
  EXPECT_EQ(std::system(("/usr/bin/python3 " + script + " > " + output + " 2>&1").c_str()), 0) << ReadText(output);
  std::map<std::string, std::string> fields;
  std::istringstream lines(ReadText(output));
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

void TypeInto(QWidget* window, const char* name, const QString& keys) {
  auto* edit = window->findChild<QLineEdit*>(QLatin1String(name));
  ASSERT_NE(edit, nullptr) << name;
  edit->setFocus(Qt::TabFocusReason);
  edit->selectAll();
  QTest::keyClicks(edit, keys);
}

TEST(ParametersRoadTest, TheSupervisorSavesTheCompanyAndTheNextStartCarriesIt) {
  testing_support::QtApplication app;
  funds_testing::FirstStart start;
  std::filesystem::create_directories(start.home() / "SAT");
  WriteText(start.home() / "SAT" / "catCodigoPostal.txt", "clave,estado,municipio,localidad\r\n44160,JAL,039,01\r\n");
  WriteText(start.home() / "SAT" / "catEstados.txt", "estado,nombre,pais\r\nJAL,Jalisco,MEX\r\n");
  WriteText(start.home() / "SAT" / "catMunicipio.txt", "clave,descripcion,estado\r\n039,Guadalajara,JAL\r\n");
  WriteText(start.home() / "SAT" / "catLocalidad.txt", "clave,descripcion,estado\r\n01,Guadalajara,JAL\r\n");
  WriteText(start.home() / "SAT" / "catColonias.txt",
            "colonia,nombre,codpostal\r\n0001,Americana,44160\r\n0002,\"Lafayette, Secci\xF3n\",44160\r\n");

  std::vector<std::string> said;
  QString looked_up_state, country, panel;
  bool acted = false;
  bool walking = false;
  testing_support::BoxDriver user(
      [&](QWidget* box) {
        if (box->windowTitle() == QStringLiteral("Parámetros")) {
          if (acted) return;
          acted = true;
          TypeInto(box, "oEmpresa", QStringLiteral("Papelería Tláloc"));
          TypeInto(box, "oRFC", QStringLiteral("ptl010101ab1"));
          TypeInto(box, "oCPostal", QStringLiteral("44160"));
          box->findChild<QPushButton*>(QStringLiteral("oBtnCodPostal"))->click();
          looked_up_state = box->findChild<QComboBox*>(QStringLiteral("oEstado"))->currentText();
          country = box->findChild<QComboBox*>(QStringLiteral("oPais"))->currentText();
          auto* colonias = box->findChild<QComboBox*>(QStringLiteral("oColonia"));
          const int index = colonias->findText(QStringLiteral("Lafayette, Sección"));
          colonias->setCurrentIndex(index);
          emit colonias->activated(index);
          box->findChild<QPushButton*>(QStringLiteral("oBtnGrabar"))->click();
          return;
        }
        said.push_back(kit::ToCp1252(testing_support::BoxText(box)));
        testing_support::Click(box, QStringLiteral("&Aceptar"));
      },
      [&](QWidget*) { return !walking; });
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    walker.stop();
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
  walker.start(0);
  std::string refusal;
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  EXPECT_TRUE(acted);
  EXPECT_EQ(looked_up_state, QStringLiteral("Jalisco"));
  EXPECT_EQ(country, QStringLiteral("México"));
  EXPECT_EQ(panel, QStringLiteral("Papelería Tláloc"));
  EXPECT_EQ(said, (std::vector<std::string>{"Este Proceso Bloquear\xE1 a los Dem\xE1s Usuarios Mientras se Encuentre en Uso",
                                            "Algunas modificaciones requieren que reinicie el programa."}));
  start.End();

  std::map<std::string, std::string> stored = ParamsAsPythonReadsIt(start.home());
  const Value key = Value::Text(std::string(kDefaultCompanyKey));
  auto clear = [&](const char* name) { return ReadCipheredField(Value::Text(stored[name]), key); };
  EXPECT_EQ(clear("EMPRESA"), "Papeler\xEDa Tl\xE1loc");
  EXPECT_EQ(clear("RFC"), "PTL010101AB1");
  EXPECT_EQ(clear("CODPOSTAL"), "44160");
  EXPECT_EQ(clear("COLONIA"), "Lafayette, Secci\xF3n");
  EXPECT_EQ(clear("ESTADO"), "Jalisco");
  EXPECT_EQ(clear("PAIS"), "M\xE9xico");
  EXPECT_EQ(stored["ID_COLONIA"], "0002");
  const std::string ini = ReadText(start.home() / "FondoFijoV.Ini");
  EXPECT_NE(ini.find("[EMPRESA]\r\nNombre=Papeler\xEDa Tl\xE1loc\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[DESKTOP]\r\nimage=\r\nposition=Normal\r\n"), std::string::npos) << ini;

  // The next start's settings carry what was saved.
  start.Restart();
  QTimer leaver;
  QObject::connect(&leaver, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    leaver.stop();
    main->menu_bar_object()->items()[0]->action()->trigger();
  });
  leaver.start(0);
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  EXPECT_EQ(AppData().Get("EMPRESA_Nombre").text(), "Papeler\xEDa Tl\xE1loc");
  EXPECT_EQ(AppData().Get("EMPRESA_RFC").text(), "PTL010101AB1");
  EXPECT_EQ(AppData().Get("EMPRESA_Colonia").text(), "Lafayette, Secci\xF3n");
  EXPECT_EQ(AppData().Get("DESKTOP_Position").text(), "Normal");
}

}  // namespace
