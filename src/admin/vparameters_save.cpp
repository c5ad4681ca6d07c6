// The company parameters window: the save, the picture, the web address and the product's class.

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include "admin/vparameters.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_image.h"
#include "platform/kit/forms/x_statusbar.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/vmessage.h"
#include "shell/app_velkosoftware.h"
#include "shell/frame_settings.h"
#include "shell/logged_user.h"

namespace {

using xbase::Value;

// The first line of each failure message; a second line says what was not written.
const QString kSaveFailed = QStringLiteral("Error de Grabación de Parámetros, Proceso Abortado.");

// The main window's company panel (position 2, plus the offset the bar keeps in its Cargo) shows
// `name`.
void ShowCompanyName(const std::string& name) {
  // Does nothing when the main form is not an App_VelkoSoftware or has no status bar; an index
  // from StatusPanel(2) outside the bar's panels also leaves the bar unchanged.
  auto frame = std::dynamic_pointer_cast<App_VelkoSoftware>(kit::XForm::MainForm());
  kit::XStatusBar* bar = frame ? frame->status_bar() : nullptr;
  if (bar == nullptr) return;
  const int panel = frame->StatusPanel(2);
  if (panel >= 0 && panel < int(bar->panels().size())) bar->SetPanelText(panel, kit::FromCp1252(name));
}

}  // namespace

bool vParameters::btnGrabarClick() {
  // The right comes before anything else the save looks at.
  if (!admin::ParametersMayChange()) return false;
  // Without the lock or an open Params the save stops here with no message.
  if (!locked_ || !oDBFParams || !oDBFParams->lOpen()) return false;
  const admin::CompanyParameters values = Values();
  kit::XDbfDataSet& params = oDBFParams->engine();
  // Everything is checked before anything is written.
  if (const auto problem = admin::SaveProblem(params, values)) {
    VMSGSTOP(kit::FromCp1252(*problem));
    return false;
  }
  // An edit still pending on Params is posted before the save, and its result is not checked.
  if (params.editing()) (void)params.Update();
  QString failure;
  const admin::SaveResult saved = admin::SaveCompanyParameters(params, oIni, values);
  switch (saved.outcome) {
    case admin::SaveOutcome::kParamsNotWritten:
      failure = kSaveFailed + QStringLiteral("\r\nNo se grabaron los datos de la empresa ni el archivo de configuración.");
      break;
    case admin::SaveOutcome::kIniNotWritten:
      os::DebugOutput("btnGrabarClick: " + saved.ini_status.ToString());
      // An empty INI name gets its own message; otherwise the message names the file.
      failure = oIni.empty() ? kSaveFailed + QStringLiteral("\r\nNo se grabó el archivo de configuración: no tiene nombre.")
                             : kSaveFailed + QStringLiteral("\r\nNo se grabó el archivo de configuración ") +
                                   kit::FromCp1252(oIni) + QStringLiteral(".");
      break;
    case admin::SaveOutcome::kSaved:
      // Vouchers, exports and the status bar show the saved company from now on.
      admin::SetCompanyMembers(values);
      ShowCompanyName(values.empresa);
      break;
  }
  // The restart note is shown after every save that got this far, failed or not; then the lock is
  // released and the window closes with result 1. The result is true only for kSaved.
  if (!failure.isEmpty()) VMSGINFO(failure);
  VMSGINFO(QStringLiteral("Algunas modificaciones requieren que reinicie el programa."));
  (void)params.Unlock();
  locked_ = false;
  EndModal(1);
  return failure.isEmpty();
}

void vParameters::Closed() {
  // Closing Params ends its file lock, so locked_ is cleared with it.
  if (oDBFParams) oDBFParams->Close();
  locked_ = false;
  TForm::Closed();
}

void vParameters::BtnExaminarClick() {
  std::string chosen;
  // A test chooser takes the place of the file dialog; an empty answer cancels and leaves the name
  // and the picture as they were.
  if (picture_chooser_) {
    chosen = picture_chooser_();
  } else {
    chosen = kit::ToCp1252(QFileDialog::getOpenFileName(
        widget(), QStringLiteral("Imagen"), QString(),
        QStringLiteral("Imágenes (*.bmp *.jpg *.jpeg *.png *.gif);;Todos los archivos (*)")));
  }
  if (chosen.empty()) return;
  oNombreImagen->SetText(kit::FromCp1252(chosen));
  // CbBxEstiloChange takes the position counted from 1, so the selected index is passed plus one.
  CbBxEstiloChange(oCbBxEstilo->selected_index() + 1);
}

void vParameters::CbBxEstiloChange(int nIndex) {
  // Counts from 1: nIndex 3 gives index 2, and 0, 5 or any other value outside 1 to 4 gives 0, the
  // first position.
  const int index = nIndex >= 1 && nIndex <= 4 ? nIndex - 1 : 0;
  const std::string_view name = admin::PositionName(index);
  oImage1->SetPicture(LoadDesktopPicture(kit::ToCp1252(oNombreImagen->text())));
  // A position name with no layout falls back to top-left.
  oImage1->SetLayout(DesktopLayoutNamed(name).value_or(kit::PictureLayout::kTopLeft));
  if (oImage1->widget() != nullptr) oImage1->widget()->update();
}

void vParameters::WebDblClick() {
  bool supervisor = false;
  // An error during the check counts as not a supervisor; only a supervisor's double-click opens
  // the address.
  xbase::GuardedStep([&] { supervisor = shell::LoggedUserIsSupervisor(); }, [](const xbase::ErrorRef&) {});
  if (!supervisor) return;
  const auto address = admin::CompanyWebAddress(kit::ToCp1252(oWeb->text()));
  if (!address) {
    os::DebugOutput("WebDblClick: la direcci\xF3n no es de la web (http o https)");
    return;
  }
  if (url_opener_) {
    url_opener_(*address);
    return;
  }
  QDesktopServices::openUrl(QUrl(kit::FromCp1252(*address), QUrl::StrictMode));
}

void vParameters::New(const std::shared_ptr<kit::XControl>& parent) {
  // The refusal comes before TForm::New, so no window is built; ParametersMayChange has already
  // shown the message.
  if (!admin::ParametersMayChange()) {
    refused_ = true;
    return;
  }
  TForm::New(parent);
}

TParametros::TParametros() : vParameters(Class()) {}

std::shared_ptr<const xbase::ClassInfo> TParametros::Class() {
  // The class description is built once, on the first call, and shared afterwards.
  static const auto info = [] {
    xbase::ClassBuilder<TParametros> builder("TPARAMETROS", vParameters::Class());
    // Pages this product does not create.
    for (const char* page : {"oFldDocumentos", "oFldVentas", "oFldFormatos", "oFldCertificado", "oFldSeries",
                             "oFldSucursal", "oFldVentaWeb"}) {
      // Each of these pages is declared as a member with an empty value.
      builder.Data(page, xbase::MemberType::kAny, Value());
    }
    for (const char* flag : {"lAlmacen", "lFolioSAT", "lFacturaElectronica", "lMultiAlmacenes", "lAnychanged"}) {
      // Each flag is a logical member that starts false; TParametros::CreateForm sets three of
      // them from the settings.
      builder.Data(flag, xbase::MemberType::kLogical, Value::Logical(false));
    }
    return builder.Build();
  }();
  return info;
}

namespace admin {

bool ParametersMayChange() {
  if (shell::LoggedUserHoldsRight(kRightParameters)) return true;
  VMSGSTOP(QStringLiteral("No tiene derecho a modificar los parámetros."));
  return false;
}

std::optional<std::string> CompanyWebAddress(std::string_view typed) {
  std::string address(xbase::TrimBlanks(typed));
  if (address.empty()) return std::nullopt;
  for (char c : address) {
    // Any byte up to the space (control characters, blanks inside), a quote or a backslash rejects
    // the address.
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\') return std::nullopt;
  }
  const size_t scheme_end = address.find("://");
  if (scheme_end == std::string::npos) {
    if (address.find(':') != std::string::npos && address.find(':') < address.find_first_of("/?#")) {
      // "mailto:x", "javascript:x" and the like: another scheme.
      const std::string head = address.substr(0, address.find(':'));
      if (head.find('.') == std::string::npos) return std::nullopt;
    }
    address.insert(0, "http://");
  } else {
    const QString scheme = kit::FromCp1252(address.substr(0, scheme_end)).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  }
  const QUrl url(kit::FromCp1252(address), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return address;
}

}  // namespace admin
