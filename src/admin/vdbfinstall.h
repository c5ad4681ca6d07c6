#pragma once

#include <memory>

#include <QString>

#include "screen/forms/tform.h"

class TCheckBox;
class TEditBtn;
class TGlassBtn;
class TMemo;
namespace kit {
class XBanner;
class XLabel;
class XPanel;
}  // namespace kit

// The installation window: installs the tables of the dictionary into a folder (mode 1),
// normalises the tables of a folder to it (2) or imports the tables of another folder into the
// data folder (3). Every shared table of AppData is closed while it is open and opened again
// when it closes. The action runs once per opening.
//
// The caller sets the mode and, for the unattended installation of a first start, lAuto, then
// shows it modally:
//   auto window = VDBFInstall::Make(1); window->lAuto = true; window->New(parent); window->ShowModal();
// With lAuto the window clears it, runs the action at once, and closes.
//
// Nothing is touched while other users are logged in: the interactive window disables its
// action and says so; the unattended one writes a debug line and closes.
//
// xbase members: nProcess, lAuto; method Parameters(nProcess), which answers the window.
// Events: OnProcess (oSender) and OnNormalize (oSender), raised by the DOS-edition conversions.
class VDBFInstall : public TForm {
 public:
  VDBFInstall();
  static std::shared_ptr<const xbase::ClassInfo> Class();
  static std::shared_ptr<VDBFInstall> Make(int process);

  VDBFInstall& Parameters(int process);
  int process() const;
  bool automatic() const;
  void set_automatic(bool automatic);

  // Builds the window unless the table work is refused (the right of the mode: installation and
  // import 132, normalisation 133; this station's own open windows: admin::TableWorkMayOpen); a
  // refused window stays unbuilt, its ShowModal answers at once and refused_entry() is true.
  void New(const std::shared_ptr<kit::XControl>& parent = nullptr) override;
  bool refused_entry() const { return refused_entry_; }
  void CreateForm() override;
  void Closed() override;

  // The action button: runs the process of the mode, once.
  void Button1Click();
  // The folder button: the folder dialog at the edit's folder.
  void EditBtn1BtnClick();

  // Appends text to the log (code page 1252).
  void Log(std::string_view text);
  QString LogText() const;
  // The folder of the edit, as the user wrote it.
  QString Folder() const;
  void SetFolder(const QString& folder);
  // Whether this opening runs unattended (lAuto was set when it was shown).
  bool was_automatic() const { return automatic_run_; }

  std::shared_ptr<TMemo> oMemo1;
  std::shared_ptr<TGlassBtn> oButton1;
  std::shared_ptr<TGlassBtn> oButton2;
  std::shared_ptr<TCheckBox> oCheckbox1;
  std::shared_ptr<TCheckBox> oZap;
  std::shared_ptr<TEditBtn> oEditBtn1;
  std::shared_ptr<kit::XLabel> oLabel1;
  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<kit::XPanel> oBevel1;
  std::shared_ptr<kit::XPanel> oBevel2;

 private:
  void FormShow();
  // Whether other users keep the action from running; says so once.
  bool Refused();
  bool done_ = false;
  bool refused_ = false;
  bool refused_entry_ = false;
  bool shown_ = false;
  bool automatic_run_ = false;
  bool closed_tables_ = false;
};

// _INSTALAR(oWindow): mode 1 on DBF tables into the folder of the window's edit. The dictionary
// is read and checked whole first ("Archivo de Normalización o Instalación no Existe" or the
// damage box, both titled "Error de Sistema", touch nothing). Tables that exist are replaced only
// after the one question (never unattended). Ends with "Instalación Finalizada", or with the
// list of the tables left uninstalled, and then VUSERFIRST(oWindow) (called by name) for the
// first supervisor of a new installation.
void _INSTALAR(VDBFInstall& oWindow);

// _DBUPDATE(oWindow): mode 2: every table of the dictionary in the folder of the window's edit is
// normalised (without refilling keys; with "Versión D.O.S." its text is converted from code page
// 850 as it is copied), then every declared index but Params's is rebuilt through a data source on
// that folder; ends with "Normalización de Datos Finalizada.". Without a sound dictionary only
// its box ("Error de Sistema", or the damaged line), and nothing is touched.
void _DBUPDATE(VDBFInstall& oWindow);

// _IMPORT(oWindow): mode 3 on DBF tables: every table of the dictionary that the data folder
// holds receives the records of the table of that name in the folder of the window's edit (see
// import_table.h), its own kept unless "Eliminar datos actuales" is ticked; with "Versión D.O.S."
// the rename blocks run first in the source folder, the imported texts are converted from code
// page 850 and the imported records of CuenxCob and Compras are fixed up, then OnProcess is
// raised. The indexes of the imported tables are rebuilt through a data source on the data
// folder. Ends with "Importación de Datos Finalizada.", or with the list of the tables left
// unimported. A missing dictionary ("Error de Sistema" / "Archivo de Estructuras no Existe."),
// the data folder itself as source ("No se puede Importar desde éste Orígen") or a source folder
// that does not exist stop the run before anything is touched.
void _IMPORT(VDBFInstall& oWindow);

// VERIFYDATAS(): on the back ends "DBFCDX" and "ADS", when the data folder holds no table, the
// installation window in mode 1, interactive. A data folder that cannot be listed is not empty.
void VERIFYDATAS();

namespace admin {
// Registers VERIFYDATAS and VDBFINSTALL(nProcess, lAuto, oParent) by name, in the full registry
// only (they create tables).
void RegisterInstallFunctions();
}  // namespace admin
