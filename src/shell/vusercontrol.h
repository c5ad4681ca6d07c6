#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "screen/forms/tform.h"
#include "shell/rights_tree.h"

class TCheckBox;
class TComboBox;
class TEdit;
class TGlassBtn;
class TGroupBox;
class TTabCtrl;
class TTabItem;
class TTreeView;
class VUser;
namespace kit {
class XBanner;
class XLabel;
}  // namespace kit

// "Control de Accesos": the modal window in which a supervisor creates, changes and deletes the
// users. Client 688 x 435: the banner "Control de Usuarios"; the group "Usuario:" with the user
// list ("Nuevo" and one item per user file), the new user's name, the password and its
// confirmation (masked, 12 characters), "Ver Clave" and the level list; "Eliminar Usuario";
// "&Grabar"; and the folder with the rights tree ("Control de Procesos", built from the main
// window's menu bar, tool bar and application entries, see rights_tree.h) and the branch and
// salesman lists ("Relacion de Datos", shown only in their modes).
//
// A chosen user is read exclusively and released at once; a user whose file a station holds
// (the logged-in user included) can be seen, not changed. A new user made a supervisor starts
// with every right of the tree ticked. Saving sets each right a node carries to its tick; the
// rights no node carries stay as the user's file held them (none for a new user), except for a
// supervisor saved at a lower level, who loses them (shell::RightsFromChecks). No stored password is ever read back
// into an edit: a user saved with the password edit empty keeps his password. Saving and
// deleting refuse what would leave the system without a supervisor, a held file, a new user
// with the name of an existing one, and say when the file could not be written or erased.
//
// xbase members: aOptions (the rights entries in tree order), lChanged, lKeyChanged, lUserOpen,
// oUser (the VUser being edited), aVendedores, bVendedores. Every handler below is also a
// method by name.
class VUserControl : public TForm {
 public:
  VUserControl();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  void FormInitialize() { DataInitialize(); }
  void DataInitialize();
  // The rights tree from the main form's rights entries (nothing without a main form).
  void TreeCreate();
  void AlmacenesCreate();
  void VendedorCreate();

  void Combobox2Change();
  void Combobox2Exit();
  void NombreExit();
  void ClaveChange();
  bool ReClaveExit();
  void Checkbox1Change();
  void CBxLevelChange();
  void BtnSelecAllClick();
  void BtnSelecNoneClick();
  // A node the user checked or unchecked (checking one checks its folders up to the top).
  void TreeCheckStateChanged(size_t node, bool checked);
  void AlmacenesChange();
  void VendedorChange();
  // Answers whether the user was saved.
  bool BtnGrabarClick();
  // Answers whether the user was deleted.
  bool GBtnBorrarClick();

  bool UserOCheckState() const;
  bool ReClaveCheckState() const;
  bool Checkbox1CheckState() const;
  bool NombreCheckState() const;
  bool BtnGrabarCheckState() const;

  std::shared_ptr<VUser> user() const;
  const std::vector<shell::RightsNode>& nodes() const { return nodes_; }
  // The check of every node, in pre-order.
  std::vector<bool> TreeChecks() const;

  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<TGroupBox> oPanel2;
  std::shared_ptr<TComboBox> oCombobox2;
  std::shared_ptr<kit::XLabel> oLabel6;
  std::shared_ptr<TEdit> oNombre;
  std::shared_ptr<kit::XLabel> oLabel3;
  std::shared_ptr<TEdit> oClave;
  std::shared_ptr<kit::XLabel> oLabel5;
  std::shared_ptr<TEdit> oReClave;
  std::shared_ptr<TCheckBox> oCheckbox1;
  std::shared_ptr<kit::XLabel> oLabel1;
  std::shared_ptr<TComboBox> oCBxLevel;
  std::shared_ptr<TGlassBtn> oGBtnBorrar;
  std::shared_ptr<TTabCtrl> oFolder1;
  std::shared_ptr<TTabItem> oFolderPage1;
  std::shared_ptr<TTabItem> oFolderPage2;
  std::shared_ptr<TGroupBox> oPanel4;
  std::shared_ptr<TGlassBtn> oBtnSelecAll;
  std::shared_ptr<TGlassBtn> oBtnSelecNone;
  std::shared_ptr<TTreeView> oTree;
  std::shared_ptr<kit::XLabel> oLabel7;
  std::shared_ptr<TComboBox> oAlmacenes;
  std::shared_ptr<kit::XLabel> oLabel8;
  std::shared_ptr<TComboBox> oVendedor;
  std::shared_ptr<TGlassBtn> oBtnGrabar;

 private:
  bool Flag(const char* member) const;
  void SetFlag(const char* member, bool value);
  void NewUser();
  void ApplyChecks(const std::vector<bool>& checks);
  void SelectListText(TComboBox& list, const std::string& text);
  std::string ChosenName() const;
  bool ChosenIsNew() const;
  // The refusal of a save, or "" (the focus goes where the user must correct).
  QString SaveProblem(const std::string& name, const std::string& password);

  std::vector<shell::RightsNode> nodes_;
  bool applying_checks_ = false;
  QPointer<QWidget> last_focus_;  // the control of this window that had the focus last
};

// "Control de &Usuarios": the window, modal over `parent`, for a logged-in user (AppData:TAppUser)
// whose file holds the supervisor level now (not the level read at his log-in); anyone else gets
// "Solo un usuario Supervisor puede administrar los usuarios.". "Ver Clave" follows the same
// stored level.
void OpenUserControl(const std::shared_ptr<kit::XControl>& parent);
