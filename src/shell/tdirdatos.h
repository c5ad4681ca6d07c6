#pragma once

#include <memory>
#include <string>

#include <QString>

#include "screen/forms/tform.h"

namespace kit {
class IniFile;
class XBanner;
class XBevel;
class XBrowseForFolderDlg;
class XLabel;
}  // namespace kit
class TEditBtn;
class TGlassBtn;

// The folder settings form "Datos": the seven folder entries of section DIR of the application
// INI (kDirEntries), each in an edit with a folder button. Typing in the system folder rewrites
// the five folders below it; choosing a server makes the system folder the server's
// "\FondoFijo". "&Aceptar" writes the seven entries back, each ending in "\", into the INI the
// program reads at start (the home folder's), leaving the rest of the file as it was; the
// changes take effect at the next start. A folder may be anywhere (SettingsFolder); only a name
// that the INI's code page cannot hold is refused.
//
// Nothing in the program opens it yet; a caller makes it, calls New and ShowModal.
class TDirDatos : public TForm {
 public:
  TDirDatos();
  ~TDirDatos() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  // The folder button of `oSender`: the folder dialog, starting at the edit's folder; the folder
  // chosen becomes the edit's text as SettingsFolder writes it (for the server, then ServerChange).
  void FolderClick(TEditBtn& oSender);
  // The system folder becomes the server + "\FondoFijo"; SistemaChange follows.
  void ServerChange();
  // The data, formats, drivers, users and images folders become the system folder + "\Datos",
  // "\Formatos", "\Drivers", "\Usuarios" and "\Imagenes".
  void SistemaChange();
  // Writes the seven entries and closes with result 1; with a folder outside the home folder it
  // says so and writes nothing, and with a failed write it says so and stays open.
  void BtnAceptarClick();
  // oIni over the home folder's application INI; each edit receives its entry.
  void FormInitialize();

  // The INI the form reads and writes (valid after FormInitialize).
  const std::string& ini_path() const;

  std::shared_ptr<kit::XLabel> oLabel1;
  std::shared_ptr<TEditBtn> oServer;
  std::shared_ptr<kit::XLabel> oLabel2;
  std::shared_ptr<TEditBtn> oDatos;
  std::shared_ptr<kit::XLabel> oLabel3;
  std::shared_ptr<TEditBtn> oFormatos;
  std::shared_ptr<kit::XLabel> oLabel4;
  std::shared_ptr<TEditBtn> oDrivers;
  std::shared_ptr<kit::XLabel> oLabel5;
  std::shared_ptr<TEditBtn> oUsuarios;
  std::shared_ptr<kit::XBevel> oBevel1;
  std::shared_ptr<TGlassBtn> oBtnAceptar;
  std::shared_ptr<TGlassBtn> oBtnBmp2;
  std::shared_ptr<kit::XBrowseForFolderDlg> oBrowseForFolderDlg;
  std::shared_ptr<TEditBtn> oSistema;
  std::shared_ptr<kit::XLabel> oLabel7;
  std::shared_ptr<kit::XLabel> oLabel8;
  std::shared_ptr<TEditBtn> oImagenes;
  std::shared_ptr<kit::XBanner> oBanner1;
  std::unique_ptr<kit::IniFile> oIni;

 private:
  // The edit of each entry of kDirEntries, in that order.
  std::shared_ptr<TEditBtn> EditOf(size_t entry) const;
  std::shared_ptr<TEditBtn> MakeFolderEdit(std::shared_ptr<kit::XLabel>& label, const QString& caption, int top,
                                           int width, const QString& picture);
};
