/*
 * Decides whether a table-work window may open. It first asks the application's user object
 * whether the logged-in user holds the right, then offers to close this station's windows in the
 * main frame and, if some refuse, names them and refuses. Errors while asking about the right are
 * written to debug output and count as refusal.
 */
#include "admin/table_work_gate.h"

#include <memory>
#include <vector>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/dialogs/vmessage.h"

namespace admin {
namespace {

using xbase::Value;

// Whether the logged-in user holds `right`; true when nobody is logged in yet. Any error while
// asking counts as not held.
bool LoggedUserHolds(int right) {
  // A right of 0 or less, or no TAppUser member in AppData, needs no check.
  if (right <= 0 || !AppData().HasMember("TAppUser")) return true;
  bool held = false;
  xbase::GuardedStep(
      [&] {
        const Value user = AppData().Get("TAppUser");
        // A TAppUser that is not an object counts as holding every right.
        if (!user.is_object()) {
          held = true;
          return;
        }
        const Value args[] = {Value::Integer(right)};
        // Only a logical true from ItemEnabled counts; any other answer, or an error in the
        // guarded step, leaves held false.
        const Value answer = user.object().Send("ItemEnabled", args);
        held = answer.is_logical() && answer.logical();
      },
      [](const xbase::ErrorRef& error) { os::DebugOutput("TableWorkMayOpen: " + error->description); });
  return held;
}

QString Names(const std::vector<std::shared_ptr<kit::XForm>>& windows) {
  QString names;
  // Each caption goes on its own line after CR LF and "- ", without the "&" that marks its
  // accelerator.
  for (const auto& window : windows) names += QStringLiteral("\r\n- ") + window->caption().remove(QLatin1Char('&'));
  return names;
}

}  // namespace

bool TableWorkMayOpen(int right, const QString& title) {
  if (!LoggedUserHolds(right)) {
    VMSGSTOP(QStringLiteral("Su usuario no tiene derecho a usar %1.\r\nSolicítelo a un supervisor.").arg(title), title);
    return false;
  }
  std::shared_ptr<kit::XForm> frame = kit::XForm::MainForm();
  // Without a main frame or open child windows there is nothing to ask about.
  if (!frame || frame->mdi_children().empty()) return true;
  if (!VMSGYESNO(QStringLiteral("Se cerrarán las ventanas abiertas. ¿Desea continuar?"), title, kMsgDefaultNo)) return false;
  for (const auto& window : frame->mdi_children()) window->Close();
  // A window may refuse to close, so the list is read again after asking each to close.
  const auto still_open = frame->mdi_children();
  if (still_open.empty()) return true;
  VMSGINFO(QStringLiteral("No se puede continuar mientras estén abiertas estas ventanas:") + Names(still_open) +
               QStringLiteral("\r\nCiérrelas y vuelva a intentar."),
           title);
  return false;
}

}  // namespace admin
