#pragma once

#include <memory>
#include <span>

#include "platform/os/env.h"
#include "platform/xbase/value.h"
#include "printing/params_level_controls.h"
#include "screen/forms/tform.h"
#include "screen/grids/xarraybrowse.h"

namespace kit {
class XBanner;
class XPanel;
}  // namespace kit
class TArrayBrowse;
class TCheckBox;
class TComboBox;
class TGlassBtn;

// "Formátos de Impresión": the print-format script of each kind of document, at the general
// level (the application INI), a branch's or a user's (their ".cfg" files).
//
// The dialog opens at the general level showing the formats in the settings, or at the user
// level when the logged-in user has a ".cfg" file. Each switch of level loads that level's FORMS
// section into the settings, which stay in force for the run even when nothing is saved.
// "&Grabar" writes, when the dialog was changed, every row's FORMS entry into the checked level's
// file in one change, then loads the general FORMS section (and the saved level's after it) into
// the settings, and closes; a failed write says so and keeps the dialog open with its edits.
// "&Cerrar" writes nothing.
//
// xbase members: aPrinters (the rows: caption, script, code, entry), lAnyChanged; the handlers
// by name.
class TParamsFormatos : public TForm {
  // First, so that the level controls' names below can refer to it.
  ParamsLevelControls levels_;

 public:
  // `env` is borrowed for the level files; it must outlive the dialog.
  explicit TParamsFormatos(os::Env* env = os::Env::Default());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  // The row's script becomes the name chosen in column 2.
  void APrintersImpresoraPostEdit();
  void FormInitialize();
  // After an edit not abandoned: the edited row's script, and every other marked row's.
  void APrintersPostEdit(std::span<const xbase::Value> args);
  void FormCreate();
  void CBxGeneralChange() { levels_.CBxGeneralChange(); }
  void CBxAlmacenChange() { levels_.CBxAlmacenChange(); }
  void AlmacenCreate() { levels_.AlmacenCreate(); }
  void AlmacenChange() { levels_.CBxAlmacenChange(); }
  bool AlmacenCheckState() const { return levels_.AlmacenCheckState(); }
  void CBxUsuarioChange() { levels_.CBxUsuarioChange(); }
  void UsuarioCreate() { levels_.UsuarioCreate(); }
  bool UsuarioCheckState() const { return levels_.UsuarioCheckState(); }
  void UsuarioChange() { levels_.CBxUsuarioChange(); }
  void AnyChanged() { lAnyChanged = true; }
  // Writes the rows' FORMS entries into `ini` (one change), then loads the general FORMS
  // section into the settings. False, with the message shown, when the write failed.
  bool Setini(kit::IniFile& ini);
  // The rows from the settings, into the grid.
  void Getini();
  void BtnCancelarClick();
  void Save();

  std::shared_ptr<TArrayBrowse> oAPrinters;
  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<TCheckBox>& oCBxGeneral;
  std::shared_ptr<TCheckBox>& oCBxAlmacen;
  std::shared_ptr<TComboBox>& oAlmacen;
  std::shared_ptr<TCheckBox>& oCBxUsuario;
  std::shared_ptr<TComboBox>& oUsuario;
  std::shared_ptr<kit::XPanel> oPanel1;
  std::shared_ptr<TGlassBtn> oBtnCancelar;
  std::shared_ptr<TGlassBtn> oBtnGrabar;

  XArrayBrowse::Rows aPrinters;
  bool lAnyChanged = false;

  ParamsLevelControls& levels() { return levels_; }
};
