#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/kit/data/ini_file.h"
#include "platform/os/env.h"
#include "printing/params_levels.h"

class TCheckBox;
class TComboBox;
class TForm;

// The level controls that the format and printer parameter dialogs share: the boxes "Aplicar
// Cambios Globales", "Aplicar Cambios a Sucursal" and "Aplicar Cambios a Usuario", the branch and
// user lists, and the INI file of each level. The dialogs own one each and hand their methods of
// the same names (CBxGeneralChange, UsuarioCreate, ...) on to it.
//
// One box is checked at a time. Checking a box loads that level's section (`section`: FORMS or
// LPT) into the settings and runs `get_ini`, so that what the grid shows is what a save writes.
// Unchecking the user box brings the general level back (outside multi-branch mode). A level
// whose file cannot be named (a branch code or user name that is no plain file name, no
// application INI) has its box disabled.
class ParamsLevelControls {
 public:
  struct Layout {
    int box_left;
    int general_top;
    int branch_top;
    int user_top;
    int list_left;
    int branch_list_top;
    int user_list_top;
  };

  ParamsLevelControls(std::string section, os::Env* env);
  void SetHandlers(std::function<void()> get_ini, std::function<void()> any_changed);

  // Makes the boxes and lists on `form`, their events bound by name to `form`'s methods
  // (CBxGeneralChange, CBxAlmacenChange, CBxUsuarioChange, AlmacenChange, UsuarioChange,
  // AlmacenCheckState, UsuarioCheckState), and fills the user list (UsuarioCreate).
  void Create(TForm& form, const Layout& layout);

  // oIni becomes the general level's file.
  void FormCreate();
  void UsuarioCreate();
  void AlmacenCreate() {}
  bool AlmacenCheckState() const;
  bool UsuarioCheckState() const;
  void CBxGeneralChange();
  void CBxAlmacenChange();
  void CBxUsuarioChange();

  // The start of the dialog's levels: in multi-branch mode the current branch's file, when it
  // exists, checks the branch box (CBxAlmacenChange); otherwise the branch list and box and the
  // general box are hidden. Then the selected user's file, when it exists, checks the user box
  // (CBxUsuarioChange). A level without a usable file gets a debug line.
  void StartLevels();

  // The save of "&Grabar": `write` with the checked level's file and the level. True when it
  // wrote, or when no box is checked; false when it failed or the level has no file (said in a
  // stop box), and then the dialog stays open.
  bool WriteChecked(const std::function<bool(kit::IniFile&, printing::ParamsLevel)>& write) const;

  // The level whose box is checked, and its file (null for none).
  printing::ParamsLevel level() const;
  kit::IniFile* LevelFile(printing::ParamsLevel level) const;
  bool multi_branch() const;

  std::shared_ptr<TCheckBox> oCBxGeneral;
  std::shared_ptr<TCheckBox> oCBxAlmacen;
  std::shared_ptr<TComboBox> oAlmacen;
  std::shared_ptr<TCheckBox> oCBxUsuario;
  std::shared_ptr<TComboBox> oUsuario;
  std::unique_ptr<kit::IniFile> oIni;
  std::unique_ptr<kit::IniFile> oIniAlmacen;
  std::unique_ptr<kit::IniFile> oIniUsuario;

 private:
  std::optional<std::string> BranchFile() const;
  std::optional<std::string> UserFile() const;
  // Checks `box` alone among the three.
  void CheckAlone(TCheckBox& box);
  void Reevaluate();

  std::string section_;
  os::Env* env_;
  TForm* form_ = nullptr;
  std::function<void()> get_ini_;
  std::function<void()> any_changed_;
};
