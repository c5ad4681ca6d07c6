#pragma once

#include <functional>
#include <memory>
#include <string>

#include "admin/company_parameters.h"
#include "screen/forms/tform.h"

class TButton;
class TComboBox;
class TDBFDataSet;
class TEdit;
class TGlassBtn;
class TGroupBox;
class TTabCtrl;
class TTabItem;
namespace kit {
class LockWaiter;
class XBanner;
class XImage;
class XLabel;
}  // namespace kit

// The company parameters window ("Parámetros"): the company's identity and address, kept
// enciphered in the one-record table Params, its names and contact data in the application INI's
// section EMPRESA, and the desktop picture in its section DESKTOP. The address combos show the
// tax authority's catalogues (names shown, codes bound); the postal-code look-up fills state,
// municipality, locality and colonias from the typed code.
//
// Only a user who holds right 131 opens the window and saves it (admin::ParametersMayChange):
// for anyone else New builds nothing and "Grabar" writes nothing, each after saying so.
//
// The window fills from what is stored when it opens: the Params record and the application
// INI as they are then, not the settings the start read. While open it holds the file lock on
// Params (tried for 5 seconds); without it the text edits and "Grabar" are disabled. "Grabar"
// checks the right, then every value, then saves the record and the INI's two sections as one
// change (admin::SaveCompanyParameters: the INI written beside, the record, the INI renamed into
// place), then sets the company members (AppData:EMPRESA_*) and the main window's company panel;
// a failure says what was not written. The INI is this station's: the other stations' INIs keep
// their own EMPRESA and DESKTOP entries until a save is made there.
class vParameters : public TForm {
 public:
  explicit vParameters(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Builds the window unless the user lacks right 131 (then refused() and nothing is shown).
  void New(const std::shared_ptr<kit::XControl>& parent = nullptr) override;
  bool refused() const { return refused_; }
  void CreateForm() override;
  // The window closed: Params closes with it, and so its lock ends.
  void Closed() override;

  // Events and handlers, by the names the layout binds.
  void FormCreate();
  void FormInitialize();
  void FormShow();
  bool btnGrabarClick();
  void BtnExaminarClick();
  void CbBxEstiloChange(int nIndex = 0);
  void BtnCancelClick() {}
  void WebDblClick();
  void ColoniaCreate();
  void LocalidadCreate();
  void CiudadCreate();
  void EstadoCreate();
  void PaisCreate();
  void ValidSpacios();
  void DBComboBox5Change();
  void DBComboBox1Change(int nIndex = 0);
  void BtnCodPostalClick();
  bool BtnCodPostalCheckState() const { return true; }
  void CPostalCreate() {}

  // Whether the window holds the file lock on Params.
  bool locked() const { return locked_; }
  // The values the controls hold now.
  admin::CompanyParameters Values() const;

  // Test hooks: the picture file dialog's answer ("" cancels), and how a web address is opened.
  void set_picture_chooser(std::function<std::string()> chooser) { picture_chooser_ = std::move(chooser); }
  void set_url_opener(std::function<bool(const std::string&)> opener) { url_opener_ = std::move(opener); }
  // How Params's lock retries wait (borrowed; set before New).
  void set_lock_waiter(kit::LockWaiter* waiter) { lock_waiter_ = waiter; }

  // Controls, by the names of the layout.
  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<TTabCtrl> oFolder1;
  std::shared_ptr<TTabItem> oFolderPage1, oFolderPage2;
  std::shared_ptr<TGroupBox> oGroupBox1;
  std::shared_ptr<TEdit> oEmpresa, oRazonSocial, oDireccion, oNumExterior, oNumInterior, oCPostal, oRFC, oCURP,
      oTelefonos, oeCorreo, oWeb, oRegimen, oRegPatron, oNombreImagen;
  std::shared_ptr<TComboBox> oColonia, oLocalidad, oCiudad, oEstado, oPais, oCBxRegimen, oCbBxEstilo;
  std::shared_ptr<TGlassBtn> oBtnCodPostal, oBtnGrabar, oBtnCerrar, oBtnExaminar;
  std::shared_ptr<TGroupBox> oGroupImagen;
  std::shared_ptr<kit::XImage> oImage1;
  std::shared_ptr<TDBFDataSet> oDBFParams;
  // The application INI written (helpers::SettingsFilePath: the one the start reads).
  std::string oIni;

 protected:
  // The catalogue entries of a combo: names shown, codes bound.
  static void FillCombo(TComboBox& combo, const xbase::Value& keys_and_names);

 private:
  void LoadValues(const admin::CompanyParameters& values);
  void ShowPicture();
  // Selects in `combo` the entry that begins with `text`, keeping `text` when none does.
  static void SelectStartingWith(TComboBox& combo, const std::string& text);

  bool locked_ = false;
  bool refused_ = false;
  std::function<std::string()> picture_chooser_;
  std::function<bool(const std::string&)> url_opener_;
  kit::LockWaiter* lock_waiter_ = nullptr;
};

// The product's company parameters window: the regime combo shown in place of the regime edit,
// the first page selected. lFolioSAT, lFacturaElectronica and lMultiAlmacenes are set from the
// settings on creation and read by nothing else here.
class TParametros : public vParameters {
 public:
  TParametros();
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void CreateForm() override;
};

namespace admin {

// The right that opens the company parameters and saves them.
inline constexpr int kRightParameters = 131;

// Whether the logged-in user holds right 131; when not (nobody logged in, or any error, counts
// as not), the stop box "No tiene derecho a modificar los parámetros." and false.
bool ParametersMayChange();

// The web address a double-click on the company's web field opens: http or https (the scheme
// added when missing); nullopt for anything else (another scheme, blanks inside, nothing).
std::optional<std::string> CompanyWebAddress(std::string_view typed);

}  // namespace admin
