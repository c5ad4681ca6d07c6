#pragma once

#include <memory>
#include <span>
#include <vector>

#include <QString>

#include "platform/os/env.h"
#include "platform/xbase/value.h"
#include "printing/params_level_controls.h"
#include "printing/params_rows.h"
#include "screen/forms/tform.h"
#include "screen/grids/xarraybrowse.h"

class QSpinBox;
namespace kit {
class XBanner;
class XImage;
class XLabel;
class XPanel;
}  // namespace kit
class TArrayBrowse;
class TCheckBox;
class TComboBox;
class TGlassBtn;
class TGroupBox;
class TTabCtrl;
class TTabItem;

// "Impresoras": per kind of document the printer, the preview and the copies (page
// "Impresoras"), and the four fonts of printed documents (page "Fuentes"), at the general level
// (the application INI), a branch's or a user's (their ".cfg" files).
//
// The dialog opens at the general level, loading its LPT section into the settings, then
// switches to the branch's or the logged-in user's level when their files exist; each switch
// loads that level's LPT section, in force for the run even unsaved. Moving the grid's cursor
// marks the dialog changed. "&Grabar" writes, when changed, every row's LPT entry
// (printer;Sí|No;copies;Si) and the ten FUENTES entries into the checked level's file in one
// change; a branch or user save then loads that level's LPT section. A failed write says so and
// keeps the dialog open with its edits. "&Cerrar" writes nothing.
//
// The printer cell's button opens the printer choice for supervisors only. A typed printer that
// an assignment cannot carry is refused ("Nombre de impresora no válido."); copies are kept
// within 1 to 99; the column "Imp./Grab." only shows the kind's code.
//
// xbase members: aPrinters (the rows: caption, printer, preview, copies, code, entry, several),
// lAnyChanged; the handlers by name.
class TParamsLPT : public TForm {
  // First, so that the level controls' names below can refer to it.
  ParamsLevelControls levels_;

 public:
  // `env` is borrowed for the level files; it must outlive the dialog.
  explicit TParamsLPT(os::Env* env = os::Env::Default());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  // The single-row post-edits of columns 2, 3 and 4: the row keeps the printer, "Sí" or "No",
  // and copies within 1 to 99.
  void APrintersImpresoraPostEdit();
  void APrintersVistaPrePostEdit();
  void PrinterInfoShow(int position);
  void FormInitialize();
  // After an edit not abandoned: the single-row post-edits, then every other marked row gets
  // the printer, preview and copies of the edited one.
  void APrintersPostEdit(std::span<const xbase::Value> args);
  void APrintersChange();
  void FormCreate();
  void FormClose() {}
  void AnyChanged() { lAnyChanged = true; }
  // The button of a printer cell holding `text`: for a supervisor, the printer choice; the
  // answer (nil to leave the cell) becomes the cell's text and the row's printer.
  xbase::Value APrintersColumn2BtnClick(const QString& text);
  void APrintersCopiasPostEdit();
  void AlmacenCreate() { levels_.AlmacenCreate(); }
  void UsuarioCreate() { levels_.UsuarioCreate(); }
  void AlmacenChange() { levels_.CBxAlmacenChange(); }
  void CBxAlmacenChange() { levels_.CBxAlmacenChange(); }
  void CBxUsuarioChange() { levels_.CBxUsuarioChange(); }
  bool AlmacenCheckState() const { return levels_.AlmacenCheckState(); }
  bool UsuarioCheckState() const { return levels_.UsuarioCheckState(); }
  void UsuarioChange() { levels_.CBxUsuarioChange(); }
  // The rows and the fonts from the settings, into the grid and the "Fuentes" page.
  void GetIni();
  // Writes the rows' LPT entries and the FUENTES entries into `ini` in one change. False, with
  // the message shown, when the write failed.
  bool SetIni(kit::IniFile& ini);
  void CBxGeneralChange() { levels_.CBxGeneralChange(); }
  // Nothing: the column is read-only.
  void APrintersColumn5PostEdit() {}
  void Save();
  void BtnCancelarClick();

  // The fonts the "Fuentes" page holds.
  printing::DocumentFonts fonts() const;

  std::shared_ptr<TArrayBrowse> oAPrinters;
  std::shared_ptr<kit::XImage> oImage1;
  std::shared_ptr<TTabCtrl> oFolder1;
  std::shared_ptr<TTabItem> oFolderPage1;
  std::shared_ptr<TTabItem> oFolderPage2;
  std::shared_ptr<TGroupBox> oGroupBox7;  // "Encabezados"
  std::shared_ptr<TComboBox> oCBxFontTitulo;
  QSpinBox* oTituloSize = nullptr;  // each size with its up-down
  std::shared_ptr<TGroupBox> oGroupBox8;  // "Estandar (Normal)"
  std::shared_ptr<TComboBox> oCBxFontStd;
  QSpinBox* oStdHeight = nullptr;
  QSpinBox* oStdWidth = nullptr;
  std::shared_ptr<TGroupBox> oGroupBox9;  // "Titulos"
  std::shared_ptr<TComboBox> oCBxFontBold;
  QSpinBox* oBoldSize = nullptr;
  std::shared_ptr<TGroupBox> oGroupBox10;  // "Partidas:"
  std::shared_ptr<TComboBox> oCBxFontBody;
  QSpinBox* oBodyHeight = nullptr;
  QSpinBox* oBodyWidth = nullptr;
  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<TCheckBox>& oCBxAlmacen;
  std::shared_ptr<TCheckBox>& oCBxGeneral;
  std::shared_ptr<TCheckBox>& oCBxUsuario;
  std::shared_ptr<TComboBox>& oAlmacen;
  std::shared_ptr<TComboBox>& oUsuario;
  std::shared_ptr<kit::XPanel> oPanel1;
  std::shared_ptr<TGlassBtn> oBtnGrabar;
  std::shared_ptr<TGlassBtn> oBtnCancelar;

  XArrayBrowse::Rows aPrinters;
  bool lAnyChanged = false;

  ParamsLevelControls& levels() { return levels_; }

 private:
  void CreatePrintersPage();
  void CreateFontsPage();
  void ShowFonts(const printing::DocumentFonts& fonts);

  std::vector<std::shared_ptr<kit::XLabel>> labels_;
};
