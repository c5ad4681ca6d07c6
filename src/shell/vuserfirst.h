#pragma once

#include <memory>

#include "screen/forms/tform.h"

class TEdit;
class TGlassBtn;

// The dialog "Primer Usuario del Sistema", for an installation without any user file: the name
// ("Usuario:", SUPERVISOR unless changed) and the password typed twice ("Clave:", "Confirmar:",
// masked, 12 characters at most). "&Guardar" (enabled while the name and the password are not
// empty) saves the user at level 5 with every right, or says why not (shell/login_rules.h) and
// stays; "&Salir" and Esc save nothing.
class VUserFirst : public TForm {
 public:
  VUserFirst();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  bool BtnGuardarClick();
  bool BtnGuardarCheckState() const;

  TEdit& user_name() const { return *oUsuario; }
  TEdit& password() const { return *oClave; }
  TEdit& confirmation() const { return *oConfirmar; }
  TGlassBtn& save_button() const { return *oBtnGuardar; }

 private:
  std::shared_ptr<TEdit> oUsuario;
  std::shared_ptr<TEdit> oClave;
  std::shared_ptr<TEdit> oConfirmar;
  std::shared_ptr<TGlassBtn> oBtnGuardar;
  std::shared_ptr<TGlassBtn> oBtnSalir;
};

// VUSERFIRST(oParent): when the users folder holds no user file, shows the dialog over oParent.
// Answers true when a user file exists afterwards (saved here, or there already, in which case
// nothing is shown). A shown dialog counts as the run's offer (see UsersReadyForLogIn).
bool VUSERFIRST(const std::shared_ptr<kit::XControl>& parent = nullptr);

// The log-in's look at the users folder before the log-in window: true when it holds a user
// file. A folder that lists no user file gets the first-user dialog, once per run (not when the
// installation offered it already); when no user comes of it, "No se Encontraron Usuarios." and
// how to create one, and false. A folder that is missing or cannot be listed is not "no users":
// "No se puede leer la carpeta de usuarios:" and the folder, and false.
bool UsersReadyForLogIn(const std::shared_ptr<kit::XControl>& parent);

// Registers VUSERFIRST(oParent) in the full registry.
void RegisterFirstUserFunction();
