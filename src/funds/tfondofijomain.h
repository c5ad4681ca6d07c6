#pragma once

#include <memory>
#include <string>

#include <QString>

#include "shell/app_velkosoftware.h"

namespace kit {
class XImageList;
class XMenu;
}  // namespace kit

// The product's main window: the framework's frame with the product's start-up handler, menu
// bar, tool bar and exit.
//
// UseDataBases, the frame's OnAppInit handler, runs while the splash is up:
//   1. "Enlazando Datos..." in the splash. Without a connected data source it stops here (the
//      frame's connection check then ends the run).
//   2. The first start. When the data folder lists no table and is not the home folder's own
//      "Datos" (IsHomeDataFolder), a yes/no question with "&No" as default, naming the folder
//      and its INI entry, asks whether to install there (the splash hidden while it is up);
//      "No" ends the start (RefuseStart: "No se instalaron las tablas en la carpeta de datos
//      «...». El programa no puede iniciar.") before anything of the installation (tables,
//      dictionary, formats) is written, into the data folder or elsewhere. Then the
//      dictionary shipped beside the program is copied into the drivers folder when none is
//      there (any case), the shipped formats are installed, and, when the data folder listed
//      no table, the installation runs unattended (VDBFInstall mode 1 with lAuto).
//   3. The splash's progress bar shows 0 of the CARGADBFS tables.
//   4. With [UpdateSys] Reindex on, the normalisation and then the reindexing run unattended
//      ("Finalizando Actualización...."); the entry is written ".F." into the application INI
//      only when both finished every table.
//   5. Each table opens shared and becomes AppData:oDBF<alias>, appended to AppData:oDBF. One
//      that does not open shows "Error al Enlazar!..." + file in the splash; in multi-branch
//      mode an information box follows and the table is given up; otherwise the normalisation
//      window opens on it and the table is tried again unless the user cancelled that window
//      without normalising the table.
//      The progress advances once per table opened or given up.
//   6. "Listo." in the splash; AppData:lConected becomes .T.
//   7. The company fields of Params are deciphered into the EMPRESA_ members (see
//      CompanyFields); an error goes to the debug output and leaves the INI's values.
//
// BarMenu builds the menu bar ("&Salir", "&Catálogo", "&Diario", "&Reportes", "&Utilerías",
// "Ventanas"); ButtonBar the tool bar ("&Fondo Fijo", "S&istema" with its drop-down
// SubMenuSistema, "&Salir") and the update notice. Every entry that opens the company parameters
// asks for right 131 (the menu's and the drop-down's are disabled without it, the window itself
// refuses to open). The application's rights entries (OnItemsFromUser) list under "Otros
// Controles" the rights that windows check and no menu entry or button of the rights tree
// carries: 131, 132, 133, 229 and 230.
class TFondoFijoMain : public App_VelkoSoftware {
 public:
  TFondoFijoMain();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void FormInitialize() override;
  void UseDataBases() override;
  void BarMenu() override;
  void ButtonBar() override;
  // The system button's drop-down; its items are enabled, each time it opens, while connected
  // and the user holds their rights (131, 132, 133, 3, 3, 3); the calculator always.
  std::shared_ptr<kit::XMenu> SubMenuSistema();
  // "&Diario" > "&Fondo Fijo" and the tool-bar button: the fund window, once; a shared table it
  // clones that is not open gives the stop box of TFondosFijos::MissingTable instead.
  void FondosFijos();
  // Asks "¿ Desea salir de la Aplicación ?" when CONFIG_Salir is on, then closes the frame.
  void Salir();

  // The dictionary the first start copies into the drivers folder; by default "share/
  // Instalar.Velko" beside the program.
  void set_shipped_dictionary(std::string path) { shipped_dictionary_ = std::move(path); }

  // The steps of UseDataBases, by their number above.
  void CompanyFields();
  void UpdateNotice();

 private:
  void AddMenus();
  std::shared_ptr<kit::XMenu> system_menu_;
  std::string shipped_dictionary_;
};

// ImageList(oList, lDisable): fills the tool bar's image list with 47 images of 32 x 32:
// "bHerramientas" at 3, "bSalir" at 5, "bFondoFijo32" at 47 and "bVelkoSoftware32" at every
// other position; with lDisable each is greyed. Answers the list.
kit::XImageList& ImageList(kit::XImageList& oList, bool lDisable);

// The update notice's text: the entry [Update] Alert of `descriptor` (read as DATAFROMINI reads
// it) with each "|" made a line break and three line breaks before and after; "Hay una nueva
// versión disponible." when the entry is missing, not text, empty or blank, or cannot be read.
// Code page 1252.
std::string UpdateAlertText(const std::string& descriptor);

