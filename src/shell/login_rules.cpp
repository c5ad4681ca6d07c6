/*
 * Applies the log-in and first-user rules and words their refusals. CheckLogIn opens and closes
 * the user's file through VUser. LogInMessage and LockFailureMessage give the texts, and
 * RefusalPauseMs spaces out retries. FirstUserProblem is asked before SaveFirstUser writes the new
 * user.
 */
#include "shell/login_rules.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/os/debug_output.h"
#include "shell/user_file.h"
#include "shell/user_password.h"
#include "shell/vuser.h"

namespace shell {

LogInOutcome CheckLogIn(VUser& user, std::string_view name, std::string_view typed) {
  user.Set("nFileOpen", xbase::Value::Integer(1));
  user.Open(name);
  LogInOutcome outcome = LogInOutcome::kAccepted;
  // The file's status is looked at before the password, so a held or damaged file is reported even
  // when the typed password is right.
  if (user.status() == 32) {
    outcome = LogInOutcome::kHeldElsewhere;
  } else if (user.status() == 1392) {
    outcome = LogInOutcome::kDamaged;
  } else if (!user.PassWOk(typed)) {
    outcome = LogInOutcome::kRefused;
  }
  user.Close();
  // The upgrade runs only after Close, and only on an accepted log-in whose file version differs
  // from kCurrentUserFileVersion.
  if (outcome == LogInOutcome::kAccepted && user.version() != kCurrentUserFileVersion && !user.SaveUpgraded(typed)) {
    os::DebugOutput("VUserLogIn: el archivo del usuario " + user.name() + " sigue en la versión " + user.version() +
                    " (error " + std::to_string(user.status()) + ")");
  }
  return outcome;
}

QString LogInMessage(LogInOutcome outcome) {
  switch (outcome) {
    case LogInOutcome::kHeldElsewhere:
      return QStringLiteral("Usuario ya Ingresado en otra Terminal.\r\nVerifique y Reintente");
    case LogInOutcome::kDamaged:
      return QStringLiteral("El Archivo del Usuario está Dañado.\r\nReportelo a su Administrador de Sistema.");
    default:
      return QStringLiteral("La Clave de Acceso no Coincide con el Usuario.\r\nVerifique y Reintente");
  }
}

// The shift doubles per refusal, clamped to 0..3: the 1st waits 1000 ms, the 2nd 2000, the 3rd
// 4000, the 4th and later 8000; 0 or less also gives 1000.
int RefusalPauseMs(int refusals) { return 1000 << std::clamp(refusals - 1, 0, 3); }

QString LockFailureMessage(int status) {
  if (status == 32) return LogInMessage(LogInOutcome::kHeldElsewhere);
  return QStringLiteral("No se pudo marcar al usuario como conectado.\r\nVerifique y Reintente");
}

QString FirstUserProblem(std::string_view name, std::string_view password, std::string_view confirmation) {
  const std::string_view user = WithoutTrailingBlanks(name);
  if (!ValidUserName(user)) {
    return QStringLiteral("El Nombre del Usuario no es Válido.\r\nCorrija y Reintente");
  }
  if (const std::string path = UserFilePath(user); os::Env::Default()->FileExists(path)) {
    return QStringLiteral("El Usuario ya Existe.\r\nCorrija y Reintente");
  }
  if (password.empty() || password.size() > size_t(kMaxPasswordLength)) {
    return QStringLiteral("La Clave debe tener de 1 a 12 caracteres.\r\nCorrija y Reintente");
  }
  if (password != confirmation) return QStringLiteral("Las Claves no coinciden.\r\nCorrija y Reintente");
  return QString();
}

int SaveFirstUser(std::string_view name, std::string_view password) {
  auto user = std::make_shared<VUser>();
  user->New();
  user->Reset(WithoutTrailingBlanks(name));
  user->Set("nLevel", xbase::Value::Integer(5));
  user->Set("cPassWord", xbase::Value::Text(password));
  const bool saved = user->Save();
  // The password is blanked in the object right after the save, so the object no longer holds it
  // whatever the save answered.
  user->Set("cPassWord", xbase::Value::Text(""));
  return saved ? 0 : user->status();
}

}  // namespace shell
