/*
 * Builds the first-user dialog, registers its handler names with the xbase class, and decides when
 * that dialog is offered. CreateForm lays out a banner, three labelled edits and two buttons, and
 * wires every edit's OnChange to ClaveChange. ClaveChange only calls RequestFormState, so that
 * BtnGuardarCheckState can re-decide whether Guardar is enabled. BtnGuardarClick validates the
 * typed text with shell::FirstUserProblem and saves only when there is no problem. VUSERFIRST
 * shows the dialog only when UserNames() is empty and records the offer in AppData, and
 * UsersReadyForLogIn reads that flag so the dialog is offered once per run.
 */
#include "shell/vuserfirst.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QLineEdit>

#include "helpers/vappdata.h"
#include "helpers/vfunction_args.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/text_fit.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_banner.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/vmessage.h"
#include "shell/login_rules.h"
#include "shell/vuser.h"

namespace {

using xbase::Value;

// Arial at the given size, the only face used in this dialog.
QFont FirstUserFont(double points, bool bold = false) {
  return kit::MakeFont({QStringLiteral("Arial"), points, bold});
}

// The label sits at left 65 and 6 px below the 34 px edit so their texts line up; the edit starts
// at left 185. Callers place rows 44 px apart (80, 124, 168).
std::shared_ptr<TEdit> LabelledEdit(kit::XControl& parent, const QString& caption, int top, bool masked) {
  auto label = kit::CreateControl<kit::XLabel>(parent);
  label->SetText(caption);
  label->SetBounds(65, top + 6, 110, 24);
  label->widget()->setFont(FirstUserFont(12));
  auto edit = kit::CreateControl<TEdit>(parent);
  edit->SetBounds(185, top, 250, 34);
  edit->widget()->setFont(FirstUserFont(14));
  // When the edit's widget is not a QLineEdit, neither masking nor a length limit is applied.
  if (auto* line = qobject_cast<QLineEdit*>(edit->widget())) {
    if (masked) {
      line->setEchoMode(QLineEdit::Password);
      // Masked edits are the password pair, so both share the password length limit; the name is
      // capped at 100 characters.
      line->setMaxLength(shell::kMaxPasswordLength);
    } else {
      line->setMaxLength(100);
    }
  }
  return edit;
}

}  // namespace

VUserFirst::VUserFirst() : TForm(Kind::kDialog, Class()) {}

// Built once as a function-local static; the method names here must match the strings passed to
// SetEvent in CreateForm, or events find no handler.
std::shared_ptr<const xbase::ClassInfo> VUserFirst::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  static const auto info =
      xbase::ClassBuilder<VUserFirst>("VUSERFIRST", TForm::Class())
          .Method("BtnGuardarClick",
                  [](O& o, Args) { return Value::Logical(static_cast<VUserFirst&>(o).BtnGuardarClick()); })
          .Method("BtnGuardarCheckState",
                  [](O& o, Args) { return Value::Logical(static_cast<VUserFirst&>(o).BtnGuardarCheckState()); })
          .Method("ClaveChange", [](O& o, Args) {
            // Wired to all three edits, the name included, so any change re-evaluates Guardar.
            static_cast<VUserFirst&>(o).RequestFormState();
            return Value();
          })
          .Build();
  return info;
}

void VUserFirst::CreateForm() {
  // The reference handed to SetEvent so that events dispatch by name to the methods of Class().
  const xbase::ObjectRef me = shared_from_this();
  SetCaption(QStringLiteral("Primer Usuario del Sistema"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(500, 290);

  auto banner = kit::CreateControl<kit::XBanner>(*this);
  banner->SetBounds(0, 0, 500, 60);
  const QString first_line = QStringLiteral("No hay usuarios en el sistema.");
  const QString second_line = QStringLiteral("Dé de alta al primer usuario, con nivel Supervisor.");
  // The longer line fits the banner whole at the desktop's fonts.
  banner->widget()->setFont(kit::FitFont(FirstUserFont(12, true), second_line, QSize(480, 28)));
  banner->SetText(first_line + QLatin1Char('\n') + second_line);

  oUsuario = LabelledEdit(*this, QStringLiteral("Usuario:"), 80, false);
  // The name comes prefilled, which is why focus starts on the password.
  oUsuario->SetText(QStringLiteral("SUPERVISOR"));
  oClave = LabelledEdit(*this, QStringLiteral("Clave:"), 124, true);
  oConfirmar = LabelledEdit(*this, QStringLiteral("Confirmar:"), 168, true);
  for (const auto& edit : {oUsuario, oClave, oConfirmar}) edit->SetEvent("OnChange", me, "ClaveChange");

  oBtnGuardar = kit::CreateControl<TGlassBtn>(*this);
  oBtnGuardar->SetText(QStringLiteral("&Guardar"));
  oBtnGuardar->SetBounds(135, 228, 110, 40);
  oBtnGuardar->widget()->setFont(FirstUserFont(12));
  // Default button, so Enter in any edit triggers Guardar.
  oBtnGuardar->SetDefault(true);
  oBtnGuardar->SetEvent("OnClick", me, "BtnGuardarClick");
  oBtnGuardar->SetEvent("OnCheckState", me, "BtnGuardarCheckState");

  oBtnSalir = kit::CreateControl<TGlassBtn>(*this);
  oBtnSalir->SetText(QStringLiteral("&Salir"));
  oBtnSalir->SetBounds(255, 228, 110, 40);
  oBtnSalir->widget()->setFont(FirstUserFont(12));
  // Salir has no click handler; its modal result alone ends the dialog as cancelled.
  oBtnSalir->set_modal_result(kit::kResultCancel);
  oClave->widget()->setFocus();
  // Sets Guardar's first state: with the name prefilled and the password empty, it starts
  // disabled.
  RequestFormState();
}

// A name of only spaces counts as empty, but the password is not trimmed, so a single space
// enables the button. The confirmation is not checked here; FirstUserProblem deals with it on
// click.
bool VUserFirst::BtnGuardarCheckState() const {
  return !oUsuario->text().trimmed().isEmpty() && !oClave->text().isEmpty();
}

bool VUserFirst::BtnGuardarClick() {
  const std::string name = kit::ToCp1252(oUsuario->text());
  std::string password = kit::ToCp1252(oClave->text());
  std::string confirmation = kit::ToCp1252(oConfirmar->text());
  const QString problem = shell::FirstUserProblem(name, password, confirmation);
  // Saving is attempted only when no problem was found; otherwise status stays 0 and the problem
  // branch below reports instead.
  const int status = problem.isEmpty() ? shell::SaveFirstUser(name, password) : 0;
  // Both password copies are zeroed before any message box, so they are not held while the dialog
  // waits.
  std::fill(password.begin(), password.end(), '\0');
  std::fill(confirmation.begin(), confirmation.end(), '\0');
  if (!problem.isEmpty()) {
    VMSGINFO(problem);
    return false;
  }
  // A nonzero status from SaveFirstUser is shown with its number and the dialog stays open for
  // another try.
  if (status != 0) {
    VMSGINFO(QStringLiteral("No se pudo guardar el usuario (error %1).\r\nVerifique y Reintente").arg(status));
    return false;
  }
  EndModal(kit::kResultOk);
  return true;
}

namespace {

// The settings member that marks the first-user dialog as offered in this run.
constexpr const char* kFirstUserOffered = "lUserFirstOffered";

// Only a logical true counts; a missing or non-logical setting reads as not offered.
bool FirstUserOffered() {
  const Value offered = OptionalSetting(kFirstUserOffered);
  return offered.is_logical() && offered.logical();
}

}  // namespace

bool VUSERFIRST(const std::shared_ptr<kit::XControl>& parent) {
  // With a user already present, nothing is shown and the answer is true.
  if (!UserNames().empty()) return true;
  // Recorded before showing, so a cancelled dialog still counts as this run's offer.
  AppData().AddData(kFirstUserOffered, Value::Logical(true));
  auto form = std::make_shared<VUserFirst>();
  form->New(parent);
  form->ShowModal();
  form->Close(true);
  // The answer is re-read from the users folder rather than from the modal result.
  return !UserNames().empty();
}

bool UsersReadyForLogIn(const std::shared_ptr<kit::XControl>& parent) {
  std::vector<std::string> names;
  // A failed listing is kept apart from an empty one: only the empty case may lead to the dialog.
  if (!ListUserNames(names)) {
    std::error_code error;
    // The error_code overload keeps absolute() from throwing; the normalised path is only used in
    // the message.
    const std::filesystem::path folder = std::filesystem::absolute(UsersFolderPath(), error).lexically_normal();
    VMSGSTOP(QStringLiteral("No se puede leer la carpeta de usuarios:\r\n") + QString::fromStdString(folder.string()));
    return false;
  }
  if (!names.empty()) return true;
  // Once the flag is set, the short-circuit skips VUSERFIRST and goes straight to the stop
  // message.
  if (!FirstUserOffered() && VUSERFIRST(parent)) return true;
  VMSGSTOP(QStringLiteral("No se Encontraron Usuarios.\r\nCree el primer usuario al volver a iniciar el programa, o con "
                          "la herramienta fondofijo-usuario."));
  return false;
}

void RegisterFirstUserFunction() {
  helpers::FullOnly("VUSERFIRST", 1, [](xbase::Call& call) {
    std::shared_ptr<kit::XControl> parent;
    // A non-object argument, or an object that is not an XControl, leaves parent null.
    if (call.arg(0).is_object()) parent = std::dynamic_pointer_cast<kit::XControl>(call.arg(0).object_ref());
    call.result() = Value::Logical(VUSERFIRST(parent));
  });
}
