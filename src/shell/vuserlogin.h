#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen/forms/tform.h"

class TComboBox;
class TEdit;
class TGlassBtn;
class VUser;
namespace kit {
class XBanner;
class XBevel;
class XImage;
}  // namespace kit

// The log-in window: the user picks his name among the user files and types his password. A
// frameless modal dialog, client 582 x 414: a picture header, the banner "Iniciar Sesión", a
// navy panel with the names and the masked password, and the buttons "&Ingresar" (the default;
// enabled while the password is not empty) and "&Salir".
//
// "&Ingresar" reads the user's file exclusively (shell/login_rules.h), closes it again in every
// case and either ends the window with 1 (after raising the main form's OnPostUser with oUser)
// or says why not and stays. A refused password is answered after a pause that doubles with each
// refusal (1, 2, 4, then 8 seconds), during which the window repaints but takes no input and
// cannot be closed. "&Salir" and Esc end it with 2.
//
// xbase members: oUser (the VUser being logged in), aUsers (the names offered).
class VUserLogIn : public TForm {
 public:
  // Waits `milliseconds` while the window repaints; tests pass one that records and returns.
  using Pause = std::function<void(int milliseconds)>;

  explicit VUserLogIn(Pause pause = {});
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  // Lists the user files: when there is none, says "No se Encontraron Usuarios" and the window
  // must not be shown (no_users()).
  void FormInitialize();
  // Answers whether the log-in succeeded (then the window has ended with 1).
  bool ButtIngresarClick();
  void ButtSalirClick();
  bool BtnIngresarCheckState() const;
  void Combobox1Change();
  void Combobox1Exit();
  void ClaveChange();

  bool no_users() const { return no_users_; }
  std::shared_ptr<VUser> user() const;
  TComboBox& names() const { return *oCombobox1; }
  TEdit& password() const { return *oClave; }
  TGlassBtn& enter_button() const { return *oBtnIngresar; }
  TGlassBtn& exit_button() const { return *oBtnSalir; }

 private:
  void Wait(int milliseconds);

  std::shared_ptr<TGlassBtn> oBtnIngresar;
  std::shared_ptr<TGlassBtn> oBtnSalir;
  std::shared_ptr<kit::XBevel> oBevel1;
  std::shared_ptr<kit::XBevel> oBevel2;
  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<kit::XBevel> oBevel3;
  std::shared_ptr<TComboBox> oCombobox1;
  std::shared_ptr<TEdit> oClave;
  std::shared_ptr<kit::XBevel> oBevel4;
  std::shared_ptr<kit::XImage> oImage1;
  std::shared_ptr<kit::XImage> oImage2;

  Pause pause_;
  bool pausing_ = false;
  bool no_users_ = false;
  int refusals_ = 0;
};

// Shows the log-in over `parent`: 1 after a successful log-in, with the user in `logged`; 2
// after "&Salir" or Esc, or when there is no user file (the message said so).
int ShowUserLogIn(const std::shared_ptr<kit::XControl>& parent, std::shared_ptr<VUser>& logged,
                  VUserLogIn::Pause pause = {});
