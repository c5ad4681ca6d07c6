/*
 * Splash text goes to the debug output, log-in and user locking always succeed, and the working
 * date is asked in a date form.
 */
#include "shell/frame_stand_ins.h"

#include "platform/os/debug_output.h"
#include "screen/msgedit.h"

void StandInSplashMessage(const std::string& text) { os::DebugOutput(text); }

bool StandInLogIn() {
  os::DebugOutput("LogIn: sin ventana de acceso; el programa sigue sin usuario");
  return true;
}

bool StandInLockUser() { return true; }

bool StandInWorkingDate(xbase::Date& date) {
  xbase::Date until = date;
  return MSGDATE(QStringLiteral("Fecha de trabajo"), QStringLiteral("Fecha de Trabajo del Sistema"), date, until);
}
