// The company parameters window: opening, the address choices, the picture and the save.

#include "admin/vparameters.h"

#include "admin/catsat.h"
#include "admin/vnetwork.h"
#include "helpers/settings_files.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/data/csv_table.h"
#include "platform/kit/forms/x_image.h"
#include "platform/kit/forms/x_statusbar.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"
#include "screen/dialogs/vmessage.h"
#include "shell/app_velkosoftware.h"
#include "shell/frame_settings.h"
#include "shell/logged_user.h"

namespace {

using xbase::Value;

// Seconds FormInitialize waits for the lock on the parameters file.
constexpr int kParamsLockSeconds = 5;
// Compared exactly, case included, so "cfdv4.0" does not turn on the catalogues.
const char* const kCatalogueVersions[] = {"CFDV4.0", "CFDV3.3", "CFDV3", "CFDV3.2"};

// Whether the combos fill themselves from the catalogues when they are created.
bool CatalogueVersion() {
  // A missing setting, or one that is not text, leaves the combos unfilled.
  const Value version = OptionalSetting("CFD_VersionXML");
  if (!version.is_text()) return false;
  for (const char* known : kCatalogueVersions) {
    if (version.text() == known) return true;
  }
  return false;
}

std::string TextOf(const TEdit& edit) { return kit::ToCp1252(edit.text()); }
std::string TextOf(const TComboBox& combo) { return kit::ToCp1252(combo.edit_text()); }

// The code bound to the chosen entry, or nothing when none is chosen.
std::optional<std::string> ChosenCode(const TComboBox& combo) {
  // A non-text bound value, including one from having no selection, gives no code, so Values()
  // stores no id for that combo.
  const Value code = combo.SelectedBound();
  if (!code.is_text()) return std::nullopt;
  return code.text();
}

// A catalogue step of the window: a failure goes to the debug output and changes nothing more.
template <typename Step>
void CatalogueStep(const char* what, Step&& step) {
  // Parts of the step that ran before the failure stay done; for example, a combo may be filled
  // but have nothing selected.
  xbase::GuardedStep(std::forward<Step>(step),
                     [what](const xbase::ErrorRef& error) { os::DebugOutput(std::string(what) + ": " + error->description); });
}

}  // namespace

vParameters::vParameters(std::shared_ptr<const xbase::ClassInfo> info) : TForm(Kind::kDialog, std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> vParameters::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  auto self = [](O& o) -> vParameters& { return static_cast<vParameters&>(o); };
  // step wraps a method that takes no arguments. indexed reads the second argument, not the first:
  // called with (sender, 3) it passes 3, and it passes 0 when that argument is missing or is not a
  // number.
  auto step = [self](void (vParameters::*method)()) {
    return [self, method](O& o, Args) {
      (self(o).*method)();
      return Value();
    };
  };
  auto indexed = [self](void (vParameters::*method)(int)) {
    return [self, method](O& o, Args args) {
      (self(o).*method)(args.size() > 1 && args[1].is_number() ? int(args[1].number()) : 0);
      return Value();
    };
  };
  // Built once on the first call and shared after that. BtnGrabarCheckState answers locked(), so
  // saving is possible only while the lock is held.
  static const auto info =
      xbase::ClassBuilder<vParameters>("VPARAMETERS", TForm::Class())
          .Method("FormInitialize", step(&vParameters::FormInitialize))
          .Method("FormShow", step(&vParameters::FormShow))
          .Method("btnGrabarClick",
                  [self](O& o, Args) { return Value::Logical(self(o).btnGrabarClick()); })
          .Method("BtnExaminarClick", step(&vParameters::BtnExaminarClick))
          .Method("CbBxEstiloChange", indexed(&vParameters::CbBxEstiloChange))
          .Method("BtnCancelClick", step(&vParameters::BtnCancelClick))
          .Method("WebDblClick", step(&vParameters::WebDblClick))
          .Method("ValidSpacios", step(&vParameters::ValidSpacios))
          .Method("DBComboBox5Change", step(&vParameters::DBComboBox5Change))
          .Method("DBComboBox1Change", indexed(&vParameters::DBComboBox1Change))
          .Method("BtnCodPostalClick", step(&vParameters::BtnCodPostalClick))
          .Method("BtnCodPostalCheckState", [self](O& o, Args) { return Value::Logical(self(o).BtnCodPostalCheckState()); })
          .Method("BtnGrabarCheckState", [self](O& o, Args) { return Value::Logical(self(o).locked()); })
          .Build();
  return info;
}

void vParameters::FormCreate() {
  oDBFParams = VDBUSE(this, "Params", true, nullptr, true);
  // When a lock waiter is set, the table is closed and opened again. If that open fails,
  // oDBFParams is reset, and FormInitialize then neither locks nor edits.
  if (oDBFParams && lock_waiter_ != nullptr) {
    // The waiter applies from the next open.
    oDBFParams->set_lock_waiter(lock_waiter_);
    oDBFParams->Close();
    if (!oDBFParams->Open().ok()) oDBFParams.reset();
  }
  // Empty when there is no application settings file.
  oIni = helpers::SettingsFilePath(helpers::SettingsFile::kApplication).value_or("");
}

void vParameters::FillCombo(TComboBox& combo, const Value& keys_and_names) {
  // Expects exactly two arrays, keys and names. A name that is not text becomes an empty item, so
  // positions keep matching their keys.
  if (!keys_and_names.is_array() || keys_and_names.array().size() != 2) return;
  const Value keys = keys_and_names.array()[0];
  const Value names = keys_and_names.array()[1];
  QStringList items;
  for (const Value& name : names.array()) items.append(kit::FromCp1252(name.is_text() ? name.text() : ""));
  combo.Set("aItemsBound", Value::FromArray(std::make_shared<xbase::Array>(keys.array())));
  combo.SetItems(items);
}

// Selects the first item that starts with the text, ignoring case: "jal" selects "Jalisco". When
// the text is empty or nothing matches, it is only shown as the edit text.
void vParameters::SelectStartingWith(TComboBox& combo, const std::string& text) {
  const QString wanted = kit::FromCp1252(text);
  if (!wanted.isEmpty()) {
    for (int index = 0; index < combo.items().size(); ++index) {
      if (combo.items()[index].startsWith(wanted, Qt::CaseInsensitive)) {
        combo.Select(index);
        return;
      }
    }
  }
  combo.SetEditText(wanted);
}

// The stored values the combos select from as they are created.
static admin::CompanyParameters StoredParameters(const std::shared_ptr<TDBFDataSet>& params) {
  // A table that is not open, or a load that raises, gives default-constructed parameters; the
  // error is swallowed.
  admin::CompanyParameters stored;
  if (params && params->lOpen()) {
    xbase::GuardedStep([&] { admin::LoadParamsRecord(params->engine(), stored); }, [](const xbase::ErrorRef&) {});
  }
  return stored;
}

void vParameters::ColoniaCreate() {
  if (!CatalogueVersion()) return;
  CatalogueStep("ColoniaCreate", [&] {
    const admin::CompanyParameters stored = StoredParameters(oDBFParams);
    // Each combo re-reads the record through StoredParameters. The colonia list is loaded for the
    // stored postal code, and the localidad and city lists for the value SQLESTADOIDLEE returns
    // for the stored state.
    FillCombo(*oColonia, SQLCOLONIACARGA(Value::Text(stored.codigo_postal), {}, {}, Value::Logical(true)));
    SelectStartingWith(*oColonia, stored.colonia);
  });
}

void vParameters::LocalidadCreate() {
  if (!CatalogueVersion()) return;
  CatalogueStep("LocalidadCreate", [&] {
    const admin::CompanyParameters stored = StoredParameters(oDBFParams);
    const Value state = SQLESTADOIDLEE(Value::Text(stored.estado));
    FillCombo(*oLocalidad, SQLLOCALIDADCARGA(state, {}, {}, Value::Logical(true)));
    SelectStartingWith(*oLocalidad, stored.localidad);
  });
}

void vParameters::CiudadCreate() {
  if (!CatalogueVersion()) return;
  CatalogueStep("CiudadCreate", [&] {
    const admin::CompanyParameters stored = StoredParameters(oDBFParams);
    const Value state = SQLESTADOIDLEE(Value::Text(stored.estado));
    FillCombo(*oCiudad, SQLMUNICIPIOCARGA(state, {}, Value::Logical(true)));
    SelectStartingWith(*oCiudad, stored.ciudad);
  });
}

void vParameters::EstadoCreate() {
  if (!CatalogueVersion()) return;
  CatalogueStep("EstadoCreate", [&] {
    FillCombo(*oEstado, SQLESTADOCARGA({}, Value::Logical(true)));
    SelectStartingWith(*oEstado, StoredParameters(oDBFParams).estado);
  });
}

void vParameters::PaisCreate() {
  if (!CatalogueVersion()) return;
  CatalogueStep("PaisCreate", [&] {
    FillCombo(*oPais, SQLPAISCARGA({}, {}, Value::Logical(true)));
    SelectStartingWith(*oPais, StoredParameters(oDBFParams).pais);
  });
}

void vParameters::FormInitialize() {
  // FilLock waits up to kParamsLockSeconds, and only an open table can be locked. Locked, the
  // record is put in edit; otherwise the edits are disabled, but the values are still loaded
  // below.
  locked_ = oDBFParams && oDBFParams->lOpen() && oDBFParams->FilLock(kParamsLockSeconds);
  if (locked_) {
    VMSGINFO(QStringLiteral("Este Proceso Bloqueará a los Demás Usuarios Mientras se Encuentre en Uso"));
    (void)oDBFParams->engine().Edit();
  } else {
    VMSGINFO(QStringLiteral("No se puede usar el archivo de parámetros con otros usuarios en línea."));
    DisableEdits();
  }
  // What is stored now: another save of this run, or another station's, shows here.
  admin::CompanyParameters values = StoredParameters(oDBFParams);
  // The settings file at oIni is read into the same values after the record.
  admin::LoadSettingsEntries(oIni, values);
  LoadValues(values);
  RequestFormState();
}

void vParameters::LoadValues(const admin::CompanyParameters& values) {
  auto show = [](TEdit& edit, const std::string& text) { edit.SetText(kit::FromCp1252(text)); };
  show(*oEmpresa, values.empresa);
  show(*oDireccion, values.direccion);
  // The combos get their values as edit text and do not have to be filled.
  oColonia->SetEditText(kit::FromCp1252(values.colonia));
  show(*oNumExterior, values.num_exterior);
  show(*oNumInterior, values.num_interior);
  // As the combos' texts: a combo filled from the catalogues keeps the entry of that name chosen.
  oLocalidad->SetEditText(kit::FromCp1252(values.localidad));
  oCiudad->SetEditText(kit::FromCp1252(values.ciudad));
  oEstado->SetEditText(kit::FromCp1252(values.estado));
  oPais->SetEditText(kit::FromCp1252(values.pais));
  show(*oCPostal, values.codigo_postal);
  show(*oRFC, values.rfc);
  show(*oCURP, values.curp);
  show(*oRazonSocial, values.razon_social);
  show(*oeCorreo, values.ecorreo);
  show(*oWeb, values.web);
  show(*oRegPatron, values.registro_patronal);
  show(*oTelefonos, values.telefonos);
  // The regime list is empty in this system: the stored regime is shown as the combo's text, so
  // that saving keeps it.
  oCBxRegimen->SetEditText(kit::FromCp1252(values.regimen));
  show(*oRegimen, values.regimen);
  show(*oNombreImagen, values.image);
  // CbBxEstiloChange expects a 1-based position, so the first style, index 0, is passed as 1.
  oCbBxEstilo->Select(admin::PositionIndexOf(values.position));
  CbBxEstiloChange(oCbBxEstilo->selected_index() + 1);
}

void vParameters::FormShow() {
  // Only a warning: the window stays open and the lock taken in FormInitialize is kept.
  if (!admin::OtherUsersLoggedIn()) return;
  VMSGINFO(QStringLiteral("Existen conexiones de usuario al Sistema,\r\n"
                          "los cambios realizados pueden no efectuarse.\r\n"
                          "Cierre la ventana y vuelva a intentar."));
}

admin::CompanyParameters vParameters::Values() const {
  admin::CompanyParameters values;
  values.empresa = TextOf(*oEmpresa);
  values.razon_social = TextOf(*oRazonSocial);
  values.direccion = TextOf(*oDireccion);
  values.colonia = TextOf(*oColonia);
  values.num_exterior = TextOf(*oNumExterior);
  values.num_interior = TextOf(*oNumInterior);
  values.codigo_postal = TextOf(*oCPostal);
  values.localidad = TextOf(*oLocalidad);
  values.rfc = TextOf(*oRFC);
  values.ciudad = TextOf(*oCiudad);
  values.curp = TextOf(*oCURP);
  values.estado = TextOf(*oEstado);
  values.telefonos = TextOf(*oTelefonos);
  values.pais = TextOf(*oPais);
  values.ecorreo = TextOf(*oeCorreo);
  values.web = TextOf(*oWeb);
  // What the user sees and types: the combo in the product's window, the edit in the framework's.
  const QWidget* combo = oCBxRegimen->widget();
  // Reads the combo when its widget exists and is shown, otherwise the oRegimen edit.
  values.regimen = combo != nullptr && !combo->isHidden() ? TextOf(*oCBxRegimen) : TextOf(*oRegimen);
  values.registro_patronal = TextOf(*oRegPatron);
  values.image = TextOf(*oNombreImagen);
  // PositionName turns the index back into the name that PositionIndexOf reads in LoadValues.
  values.position = std::string(admin::PositionName(oCbBxEstilo->selected_index()));
  // Ids come only from chosen entries; a typed text that matches no entry saves no id.
  values.id_colonia = ChosenCode(*oColonia);
  values.id_localidad = ChosenCode(*oLocalidad);
  values.id_ciudad = ChosenCode(*oCiudad);
  values.id_estado = ChosenCode(*oEstado);
  values.id_pais = ChosenCode(*oPais);
  return values;
}

void vParameters::ValidSpacios() {
  const std::string text = TextOf(*oColonia);
  if (text.empty()) return;
  const std::string cleaned = admin::CollapsedBlanks(text);
  // The text is rewritten only when CollapsedBlanks changes it.
  if (cleaned != text) oColonia->SetEditText(kit::FromCp1252(cleaned));
}

void vParameters::DBComboBox5Change() {
  CatalogueStep("DBComboBox5Change", [&] {
    // The typed text is saved before the refill and put back after it.
    const QString text = oEstado->edit_text();
    FillCombo(*oEstado, SQLESTADOCARGA({}, Value::Logical(true)));
    oEstado->SetEditText(text);
  });
}

void vParameters::DBComboBox1Change(int) {
  // The state is read once, so both lists follow the same state. Each refill is its own step, so a
  // failure in one does not stop the other.
  const Value state = oEstado->SelectedBound();
  CatalogueStep("DBComboBox1Change", [&] {
    const QString text = oCiudad->edit_text();
    FillCombo(*oCiudad, SQLMUNICIPIOCARGA(state, {}, Value::Logical(true)));
    oCiudad->SetEditText(text);
  });
  CatalogueStep("DBComboBox1Change", [&] {
    const QString text = oLocalidad->edit_text();
    FillCombo(*oLocalidad, SQLLOCALIDADCARGA(state, {}, {}, Value::Logical(true)));
    oLocalidad->SetEditText(text);
  });
}

void vParameters::BtnCodPostalClick() {
  // Blanks are collapsed before the lookup, and the message at the end uses this collapsed text.
  const std::string typed = admin::CollapsedBlanks(TextOf(*oCPostal));
  bool found = false;
  xbase::GuardedStep(
      [&] {
        const Value postal = Value::Text(typed);
        const Value codes = SQLCODPOSTALLEE(postal);
        const xbase::Array& parts = codes.array();
        // No such code, or no catalogue to look in: what the user typed stays.
        if (parts.size() < 3 || !parts[0].is_text() || parts[0].text().empty()) return;
        // Set before the name lookups, so a failure in one of them still counts as found and shows
        // no message.
        found = true;
        // The home country by its code, not by its position in the list; a list without codes
        // keeps "México".
        if (oPais->ScanBound(Value::Text("MEX")) == 0) oPais->SetEditText(QStringLiteral("México"));
        // Only non-empty names are shown, so a failed lookup keeps the combo's current text.
        auto show = [](TComboBox& combo, const Value& name) {
          if (name.is_text() && !name.text().empty()) combo.SetEditText(kit::FromCp1252(name.text()));
        };
        // The first part goes to every lookup, the third to the localidad lookup and the second to
        // the municipio lookup.
        show(*oEstado, SQLESTADOLEE(parts[0]));
        show(*oLocalidad, SQLLOCALIDADLEE(parts[2], parts[0]));
        show(*oCiudad, SQLMUNICIPIOLEE(parts[1], parts[0]));
        const QString colonia = oColonia->edit_text();
        // The colonia list is reloaded for the typed code, and the user's colonia text is put back
        // after it.
        FillCombo(*oColonia, SQLCOLONIACARGA(postal, {}, {}, Value::Logical(true)));
        oColonia->SetEditText(colonia);
      },
      [](const xbase::ErrorRef& error) { os::DebugOutput("BtnCodPostalClick: " + error->description); });
  // Shown when the code is not found or the lookup raised early, for example "No se encontró el
  // código postal 44100.", or without the code when nothing was typed.
  if (found) return;
  VMSGINFO(QStringLiteral("No se encontró el código postal") +
           (typed.empty() ? QString() : QStringLiteral(" ") + kit::FromCp1252(typed)) + QStringLiteral("."));
}
