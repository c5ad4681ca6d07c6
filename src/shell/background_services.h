#pragma once

#include <memory>

namespace kit {
class XControl;
}

// The main window's background services, each kept in AppData while its switch is on: the agenda
// (oCalendar, lCalendarEnabled), the presence heartbeat (oUsersOnLine, lUserControlAccess) and
// the messenger (oMessenger, lMessenger).
namespace shell {

// The agenda on the rebar: made, its band shown, activated.
void StartAgenda(const std::shared_ptr<kit::XControl>& rebar);
// The heartbeat: made (Usuarios when missing), activated and one row written at once.
void StartPresence(const std::shared_ptr<kit::XControl>& rebar);
// The messenger for the logged-in user, activated.
void StartMessenger(const std::shared_ptr<kit::XControl>& status_bar);

// The table-work windows (installation, normalisation, reindexing, table maintenance) pause the
// services while they are open: each service that exists and whose switch is on is disabled
// (its timer stopped, its table closed); Resume enables them again under the same conditions.
void PauseBackgroundServices();
void ResumeBackgroundServices();

// Frees every service (the heartbeat's last row written while its table is still open) and
// empties its AppData member. The frame calls it after its children closed and before the
// tables and data sources close.
void ReleaseBackgroundServices();

}  // namespace shell
