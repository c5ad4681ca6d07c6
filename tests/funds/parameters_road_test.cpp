// The company parameters through the program's own start on an empty home folder with a folder
// of catalogue files: the supervisor opens "Parámetros" from the menu, types the name, the trade
// name, the tax id, the phones, the e-mail and the postal code, looks the address up, picks a
// colonia and saves; the company panel and the company members show the name at once. He opens
// the window again, finds what he saved, changes only the street and saves again. After the
// program ends an independent reader finds both saves in Params, the INI holds the sections, and
// the next start's settings carry them.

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

// Writes in binary so the CRLF line endings of the catalogue files reach the disk unchanged, and
// truncates any file already at the path.
void WriteRoadFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Reads the whole file in binary, so the INI's CRLF endings and single-byte letters come back
// exactly as stored.
std::string ReadRoadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fields of Params's first record as python3-dbf reads them: name -> the stored bytes.
std::map<std::string, std::string> ParamsAsPythonReadsIt(const std::filesystem::path& folder) {
  // The script lives in the home folder and reads Datos/Params.dbf with codepage cp437. It prints
  // each field name in upper case followed by the hex of its value encoded back to cp437, so the
  // C++ side compares raw bytes with no text conversion.
  const std::string script = (folder / "leer.py").string();
  WriteRoadFile(script,
            "import dbf\n"
            "t = dbf.Table('" + (folder / "Datos" / "Params.dbf").string() + "', codepage='cp437')\n"
            "t.open()\n"
            "r = t[0]\n"
            "for name in dbf.field_names(t):\n"
            "    print(name.upper(), str(r[name]).encode('cp437').hex())\n");
  const std::string output = (folder / "leer.out").string();
  // The shell sends both stdout and stderr into leer.out, so on a nonzero exit the failure message
  // shows the Python error. It is an EXPECT, so parsing still goes on over whatever was printed.
  EXPECT_EQ(std::system(("/usr/bin/python3 " + script + " > " + output + " 2>&1").c_str()), 0) << ReadRoadFile(output);
  std::map<std::string, std::string> fields;
  std::istringstream lines(ReadRoadFile(output));
  std::string name, hex;
  // Each line is "NAME hex". An empty field prints as "CURP " followed by the newline: the space
  // is consumed, the peek sees '\n', and hex stays empty, so fields["CURP"] becomes "".
  while (lines >> name) {
    hex.clear();
    if (lines.peek() == ' ') lines.get();
    if (lines.peek() != '\n') lines >> hex;
    std::string bytes;
    // Every two hex digits make one byte, so "4a" gives 0x4A. The condition i + 1 < size drops a
    // lone trailing digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    fields[name] = bytes;
  }
  return fields;
}

// ASSERT_NE inside this void helper returns only from the helper, so the test goes on to the next
// field after reporting the missing edit.
void TypeIntoParameter(QWidget* window, const char* name, const QString& keys) {
  auto* edit = window->findChild<QLineEdit*>(QLatin1String(name));
  ASSERT_NE(edit, nullptr) << name;
  // Focus and selectAll make the typed text replace the field's content instead of appending to
  // it, which matters when the window reopens with saved values.
  edit->setFocus(Qt::TabFocusReason);
  edit->selectAll();
  // The test keyboard types ASCII only; other letters are inserted as a paste does.
  bool ascii = true;
  // A single character of 128 or above sends the whole string through insert(), which also
  // replaces the selection.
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
  // Postal code 44160 maps to JAL, municipality 039 and locality 01. Both colonias share that
  // code, and the second name holds a quoted comma, so the lookup has to keep it as one field.
  WriteRoadFile(start.home() / "SAT" / "catCodigoPostal.txt", "clave,estado,municipio,localidad\r\n44160,JAL,039,01\r\n");
  WriteRoadFile(start.home() / "SAT" / "catEstados.txt", "estado,nombre,pais\r\nJAL,Jalisco,MEX\r\n");
  WriteRoadFile(start.home() / "SAT" / "catMunicipio.txt", "clave,descripcion,estado\r\n039,Guadalajara,JAL\r\n");
  WriteRoadFile(start.home() / "SAT" / "catLocalidad.txt", "clave,descripcion,estado\r\n01,Guadalajara,JAL\r\n");
  WriteRoadFile(start.home() / "SAT" / "catColonias.txt",
            "colonia,nombre,codpostal\r\n0001,Americana,44160\r\n0002,\"Lafayette, Secci\xF3n\",44160\r\n");

  // Collects the text of every box other than the Parámetros window, each one in Cp1252 bytes, in
  // the order the boxes appeared.
  std::vector<std::string> said;
  QString looked_up_state, country, panel;
  std::map<std::string, QString> shown_again;  // the second opening's fields
  std::map<std::string, std::string> members_after_first, members_after_second;
  // Counts the Parámetros openings handled: 0 fills the window, 1 checks it and edits the street,
  // and any later opening is left untouched.
  int round = 0;
  // True only while the walker triggers the menu item. The driver's second callback returns its
  // negation.
  bool walking = false;
  // Reads the seven company settings. A value that is not text becomes "(no es texto)", so a
  // missing setting fails the map comparison visibly.
  auto members = [] {
    std::map<std::string, std::string> values;
    for (const char* name : {"EMPRESA_Nombre", "EMPRESA_RazonSocial", "EMPRESA_Telefonos", "EMPRESA_eCorreo",
                             "EMPRESA_RFC", "EMPRESA_Direccion", "EMPRESA_CodigoPostal"}) {
      const Value value = OptionalSetting(name);
      values[name] = value.is_text() ? value.text() : "(no es texto)";
    }
    return values;
  };
  auto user = std::make_unique<testing_support::BoxDriver>(
      [&](QWidget* box) {
        if (box->windowTitle() == QStringLiteral("Parámetros")) {
          if (round == 0) {
            TypeIntoParameter(box, "oEmpresa", QStringLiteral("Papelería Tláloc"));
            TypeIntoParameter(box, "oRazonSocial", QStringLiteral("Tláloc Papeles"));
            TypeIntoParameter(box, "oRFC", QStringLiteral("ptl010101ab1"));
            TypeIntoParameter(box, "oTelefonos", QStringLiteral("3336150000"));
            TypeIntoParameter(box, "oeCorreo", QStringLiteral("ventas@tlaloc.mx"));
            TypeIntoParameter(box, "oCPostal", QStringLiteral("44160"));
            // The lookup fills state, country and colonias from the SAT catalogue files. They are
            // read right after the click.
            box->findChild<QPushButton*>(QStringLiteral("oBtnCodPostal"))->click();
            looked_up_state = box->findChild<QComboBox*>(QStringLiteral("oEstado"))->currentText();
            country = box->findChild<QComboBox*>(QStringLiteral("oPais"))->currentText();
            auto* colonias = box->findChild<QComboBox*>(QStringLiteral("oColonia"));
            const int index = colonias->findText(QStringLiteral("Lafayette, Sección"));
            // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a
            // user's pick would.
            colonias->setCurrentIndex(index);
            emit colonias->activated(index);
          } else if (round == 1) {
            // The fields are read before any typing, so they show only what the window loaded on
            // opening.
            for (const char* name : {"oEmpresa", "oRazonSocial", "oRFC", "oTelefonos", "oeCorreo", "oCPostal"}) {
              shown_again[name] = box->findChild<QLineEdit*>(QLatin1String(name))->text();
            }
            for (const char* name : {"oEstado", "oColonia"}) {
              shown_again[name] = box->findChild<QComboBox*>(QLatin1String(name))->currentText();
            }
            TypeIntoParameter(box, "oDireccion", QStringLiteral("Av. Vallarta 100"));
          } else {
            return;
          }
          // Incremented before the save is queued, so the boxes shown by the save belong to the
          // round just handled.
          ++round;
          // Clicked from the event loop, so that this driver answers the boxes the save shows.
          QPushButton* save = box->findChild<QPushButton*>(QStringLiteral("oBtnGrabar"));
          // With save as the context object, the queued click is dropped if the button is
          // destroyed first.
          QTimer::singleShot(0, save, [save] { save->click(); });
          return;
        }
        // Every other box is recorded and then accepted with &Aceptar.
        said.push_back(kit::ToCp1252(testing_support::BoxText(box)));
        testing_support::Click(box, QStringLiteral("&Aceptar"));
      },
      [&](QWidget*) { return !walking; });
  // Fires on every pass of the event loop until MainWindowUp() returns the window.
  auto walker = std::make_unique<QTimer>();
  QObject::connect(walker.get(), &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    // Stopped first, so the nested event loops of the modal windows opened below do not run this
    // lambda again.
    walker->stop();
    kit::XMenuItem* tools = ItemNamed(main->menu_bar_object()->items(), QStringLiteral("&Utilerías"));
    ASSERT_NE(tools, nullptr);
    kit::XMenuItem* system = ItemNamed(tools->submenu(), QStringLiteral("&Sistema"));
    ASSERT_NE(system, nullptr);
    kit::XMenuItem* parameters = ItemNamed(system->submenu(), QStringLiteral("Parámetros"));
    ASSERT_NE(parameters, nullptr);
    walking = true;
    parameters->action()->trigger();
    // Read after the first trigger returns, so the panel reflects the first save. StatusPanel(2)
    // gives the index into panels().
    panel = main->status_bar()->panels()[main->StatusPanel(2)].text;
    members_after_first = members();
    parameters->action()->trigger();
    members_after_second = members();
    walking = false;
    // Triggering this item ends the program, and RunMainWindow returns.
    main->menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
  });
  walker->start(0);
  std::string refusal;
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  // Exactly two rounds prove that both openings reached the driver and that no third opening was
  // handled.
  EXPECT_EQ(round, 2);
  EXPECT_EQ(looked_up_state, QStringLiteral("Jalisco"));
  EXPECT_EQ(country, QStringLiteral("México"));
  EXPECT_EQ(panel, QStringLiteral("Papelería Tláloc"));
  const std::vector<std::string> save_boxes = {
      "Este Proceso Bloquear\xE1 a los Dem\xE1s Usuarios Mientras se Encuentre en Uso",
      "Algunas modificaciones requieren que reinicie el programa."};
  // Each save shows the same two boxes, so the expected list holds them twice in that order.
  std::vector<std::string> both_saves = save_boxes;
  both_saves.insert(both_saves.end(), save_boxes.begin(), save_boxes.end());
  EXPECT_EQ(said, both_saves);
  // The second opening shows what the first saved, not the settings read at the start.
  EXPECT_EQ(shown_again, (std::map<std::string, QString>{{"oEmpresa", QStringLiteral("Papelería Tláloc")},
                                                         {"oRazonSocial", QStringLiteral("Tláloc Papeles")},
                                                         {"oRFC", QStringLiteral("PTL010101AB1")},
                                                         {"oTelefonos", QStringLiteral("3336150000")},
                                                         {"oeCorreo", QStringLiteral("ventas@tlaloc.mx")},
                                                         {"oCPostal", QStringLiteral("44160")},
                                                         {"oEstado", QStringLiteral("Jalisco")},
                                                         {"oColonia", QStringLiteral("Lafayette, Sección")}}));
  // The company members hold each save at once.
  std::map<std::string, std::string> first = {{"EMPRESA_Nombre", "Papeler\xED" "a Tl\xE1loc"},
                                              {"EMPRESA_RazonSocial", "Tl\xE1loc Papeles"},
                                              {"EMPRESA_Telefonos", "3336150000"},
                                              {"EMPRESA_eCorreo", "ventas@tlaloc.mx"},
                                              {"EMPRESA_RFC", "PTL010101AB1"},
                                              {"EMPRESA_Direccion", ""},
                                              {"EMPRESA_CodigoPostal", "44160"}};
  EXPECT_EQ(members_after_first, first);
  // The second save changed only the street, so it is the only member that differs.
  first["EMPRESA_Direccion"] = "Av. Vallarta 100";
  EXPECT_EQ(members_after_second, first);
  // The driver and the timer are released, and the program is ended, before Params is read by the
  // outside reader.
  user.reset();
  walker.reset();
  start.End();

  // Holds the raw cp437 bytes of each field, still ciphered.
  std::map<std::string, std::string> stored = ParamsAsPythonReadsIt(start.home());
  const Value key = Value::Text(std::string(kDefaultCompanyKey));
  // stored[name] inserts an empty string for a field the reader did not print, and that empty
  // value is then deciphered.
  auto clear = [&](const char* name) { return ReadCipheredField(Value::Text(stored[name]), key); };
  EXPECT_EQ(clear("EMPRESA"), "Papeler\xED" "a Tl\xE1loc");
  EXPECT_EQ(clear("DIRECCION"), "Av. Vallarta 100");
  EXPECT_EQ(clear("RFC"), "PTL010101AB1");
  EXPECT_EQ(clear("CODPOSTAL"), "44160");
  EXPECT_EQ(clear("COLONIA"), "Lafayette, Secci\xF3n");
  EXPECT_EQ(clear("ESTADO"), "Jalisco");
  EXPECT_EQ(clear("CIUDAD"), "Guadalajara");
  EXPECT_EQ(clear("PAIS"), "M\xE9xico");
  EXPECT_EQ(clear("CURP"), "");
  // ID_COLONIA is compared without deciphering. Trimming drops the field padding, and 0002 is the
  // second colonia in the catalogue.
  EXPECT_EQ(QString::fromLatin1(stored["ID_COLONIA"]).trimmed(), QStringLiteral("0002"));
  const std::string ini = ReadRoadFile(start.home() / "FondoFijoV.Ini");
  EXPECT_NE(ini.find("[EMPRESA]\r\nNombre=Papeler\xED" "a Tl\xE1loc\r\nRazonSocial=Tl\xE1loc Papeles\r\n"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("eCorreo=ventas@tlaloc.mx\r\n"), std::string::npos) << ini;
  // The phones are stored with "0&" ahead of the typed number.
  EXPECT_NE(ini.find("Telefonos=0&3336150000\r\n"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("EMPRESA INVALIDA"), std::string::npos) << ini;
  // The DESKTOP section is checked with its CRLF line breaks, in this exact order.
  EXPECT_NE(ini.find("[DESKTOP]\r\nimage=\r\nposition=Normal\r\n"), std::string::npos) << ini;

  // The next start's settings carry what was saved (the start's own reading of Params into
  // the same members is the main window's, tested with it).
  const std::filesystem::path previous = std::filesystem::current_path();
  // PrepareToolSettings reads from the current folder, so the home becomes current and the
  // previous folder is restored before the checks.
  std::filesystem::current_path(start.home());
  // Cleared first, so the values come only from this reading, and cleared again at the end so no
  // setting carries into other tests.
  ResetAppData();
  EXPECT_EQ(funds::PrepareToolSettings(), "");
  std::filesystem::current_path(previous);
  EXPECT_EQ(AppData().Get("EMPRESA_Nombre").text(), "Papeler\xED" "a Tl\xE1loc");
  EXPECT_EQ(AppData().Get("DESKTOP_Position").text(), "Normal");
  ResetAppData();
}

}  // namespace
