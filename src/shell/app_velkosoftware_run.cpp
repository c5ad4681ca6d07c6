// The running frame: its start-up, child windows, rights entries, help, working date and
// shut-down.

#include <cstdlib>
#include <string>

#include <QMdiArea>

#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "helpers/vtoolsdate.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/app/x_help.h"
#include "platform/kit/controls/x_month_calendar.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/forms/x_statusbar.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "screen/data/tdatasource.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/ttoolbar.h"
#include "shell/app_velkosoftware.h"
#include "shell/background_services.h"
#include "shell/broadcast_notes.h"
#include "shell/frame_settings.h"
#include "shell/logged_user.h"
#include "shell/login_rules.h"
#include "shell/rights_entries.h"
#include "shell/update_check.h"
#include "shell/vacercade.h"
#include "shell/version_info.h"
#include "shell/vsystemdate.h"
#include "shell/vuserfirst.h"
#include "shell/vuserlogin.h"
#include "shell/vusersonline.h"

namespace {

using xbase::Value;

// Reports connected when there is no oDataSource or it is not a TDataSource; otherwise it answers
// the kit source's lConnected flag.
bool DataConnected() {
  const Value source = Setting("oDataSource");
  if (!source.is_object()) return true;  // no DBF data source: nothing to ask
  auto* data_source = dynamic_cast<TDataSource*>(&source.object());
  return data_source == nullptr || data_source->kit_source().lConnected;
}

// Answers null for a value that is not an object or not a control, such as oReBar1 in dashboard
// mode.
std::shared_ptr<kit::XControl> ControlOf(const Value& value) {
  return value.is_object() ? std::dynamic_pointer_cast<kit::XControl>(value.object_ref()) : nullptr;
}

}  // namespace

void App_VelkoSoftware::FormShow() {
  // OnShow fires on every show; started_ makes the start-up run only on the first.
  if (started_) return;
  started_ = true;
  // Keeps the frame alive while Close runs inside end_run and during the steps that follow.
  auto keep_alive = shared_from_this();
  // Each failed step returns through this: it closes the frame, then ends the application's
  // message loop.
  auto end_run = [this] {
    Close();
    kit::Application().Terminate();
  };
  if (!refusal_.empty()) return end_run();
  if (!DataConnected()) {
    VMSGINFO(QStringLiteral("No se encontró conexión al Servidor de Datos"));
    return end_run();
  }
  if (SettingIsOn("lCalendarEnabled")) shell::StartAgenda(ControlOf(Get("oReBar1")));
  UpdateCheck();
  // Blocks until the splash closes, so the log-in starts only after that.
  HoldSplash();
  if (!LogIn()) return end_run();
  // The user's file is held from the log-in on: while the menus are built and the update notice
  // waits, no other station can change what he may do.
  if (!LockUser()) return end_run();
  // BarMenu runs before ButtonBar. ButtonBar is skipped in dashboard mode, where no tool bar
  // exists.
  BarMenu();
  if (!SettingIsOn("lDashboard")) ButtonBar();
  if (SettingIsOn("lUserControlAccess")) shell::StartPresence(ControlOf(Get("oReBar1")));
  if (SettingIsOn("lMessenger")) shell::StartMessenger(ControlOf(Get("oStatusBar1")));
  ReleaseSplash();
  if (SettingIsOn("lMessages")) MSG2ALLREAD();
  // An error while enabling the bars is swallowed, so OnUseEnterprise is still raised.
  xbase::GuardedStep(
      [&] {
        if (!SettingIsOn("lDashboard")) BarState();
        MenuState();
      },
      [](const xbase::ErrorRef&) {});
  if (IsEventAssigned("OnUseEnterprise")) RaiseEvent("OnUseEnterprise");
}

void App_VelkoSoftware::UpdateCheck() { CheckForUpdate(); }

void App_VelkoSoftware::UpdateSysDisable() { AppData().Set("lUpdateVS", Value::Logical(false)); }

std::vector<std::shared_ptr<kit::XForm>> App_VelkoSoftware::Children() const { return mdi_children(); }

void App_VelkoSoftware::Launch(const std::shared_ptr<kit::XForm>& window, bool unique) {
  auto keep_alive = shared_from_this();
  std::shared_ptr<kit::XForm> open;
  // Matches only on class name and takes the first open child found.
  for (const auto& child : Children()) {
    if (child->class_name() == window->class_name()) {
      open = child;
      break;
    }
  }
  // With unique set and a child already open, the new window is never built and is dropped when
  // the caller lets go of it.
  if (unique && open) {
    open->Activate();
  } else {
    // Only unique launches set oParent2, and only on windows that declare it; an error while
    // setting it is swallowed.
    if (unique && window->HasMember("oParent2")) {
      xbase::GuardedStep([&] { window->Set("oParent2", SelfValue()); }, [](const xbase::ErrorRef&) {});
    }
    window->New(std::static_pointer_cast<kit::XControl>(shared_from_this()));
    window->Show();
  }
  // Runs on both paths, because either one leaves at least one child open.
  SetToolItemsForChildren();
}

void App_VelkoSoftware::SetToolItemsForChildren() {
  TToolBar* bar = tool_bar();
  // Nothing changes when there is no tool bar, when the tool bar has no buttons, or when no child
  // is open.
  if (bar == nullptr || bar->buttons().empty() || Children().empty()) return;
  if (SettingIsOn("lMultiEmpresas") || SettingIsOn("lMultiAlmacenes")) bar->buttons().front()->SetEnabled(false);
  if (!SettingIsOn("lDashboard")) bar->buttons().back()->SetEnabled(false);
}

Value App_VelkoSoftware::GetItemsMenu() {
  // Starts with the heading entry, then appends the menu bar's items 2 to n-2; a bar with 6 items
  // contributes items 2 to 4.
  Value entries = Value::NewArray();
  entries.array().push_back(RightsEntry('m', 1, "Accesos", 0));
  if (kit::XMenuBar* bar = menu_bar()) {
    AppendMenuEntries(bar->items(), entries, 1, 2, static_cast<int>(bar->items().size()) - 2);
  }
  return entries;
}

Value App_VelkoSoftware::GetItemsToolBar() {
  // Without a tool bar, only the "Botones" heading is answered.
  if (TToolBar* bar = tool_bar()) return ToolBarEntries(*bar);
  Value entries = Value::NewArray();
  entries.array().push_back(RightsEntry('m', 1, "Botones", 0));
  return entries;
}

Value App_VelkoSoftware::GetItemsFromUser() {
  Value entries = Value::NewArray();
  entries.array().push_back(RightsEntry('m', 1, "Otros Controles", 0));
  if (IsEventAssigned("OnItemsFromUser")) {
    const Value args[] = {entries};
    // The handler receives the array with its heading, and whatever it answers becomes the result.
    entries = RaiseEvent("OnItemsFromUser", args);
  }
  return entries;
}

void App_VelkoSoftware::BarState() {
  if (TToolBar* bar = tool_bar()) bar->RefreshButtons();
}

void App_VelkoSoftware::MenuState() {
  if (kit::XMenuBar* bar = menu_bar()) RefreshMenuItems(bar->items(), 2, static_cast<int>(bar->items().size()) - 2);
}

int App_VelkoSoftware::WMKeyDown(int key) {
  if (key == kF1Key) ShowHelp();
  return 0;
}

void App_VelkoSoftware::ShowHelp(const Value& help_id) {
  const Value help = kit::Application().Get("oHelp");
  if (!help.is_object()) return;
  auto* viewer = dynamic_cast<kit::XHelp*>(&help.object());
  if (viewer == nullptr) return;
  bool opened = false;
  // A nil or blank-text id opens the contents; anything else is taken as a context number.
  if (help_id.is_nil() || (help_id.is_text() && TrimmedText(help_id).empty())) {
    opened = viewer->Contents();
  } else {
    // Numbers are truncated. Text is trimmed and then parsed by atoi, so "  42 " gives 42 and
    // non-numeric text gives 0.
    const int context = help_id.is_number() ? static_cast<int>(help_id.number()) : std::atoi(TrimmedText(help_id).c_str());
    opened = viewer->Context(context);
  }
  if (!opened) {
    VMSGINFO(QStringLiteral("No se pudo abrir el archivo de ayuda:\r\n") + QString::fromStdString(viewer->file()));
  }
}

void App_VelkoSoftware::SysDate() {
  xbase::Date date = xbase::Today();
  // A cancelled dialog changes nothing.
  if (!AskWorkingDate(date)) return;
  AppData().AddData("dFechadeTrabajo", Value::FromDate(date));
  kit::XStatusBar* bar = status_bar();
  if (bar == nullptr) return;
  // Item 5 is the kDate panel, index 4 when Cargo is 0.
  const int panel = StatusPanel(5);
  bar->SetPanelText(panel, kit::FromCp1252(VDTOSTR(Value::FromDate(date), "dd-mmm-yyyy")));
  // The clock is stopped so that the panel keeps showing the chosen date instead of today.
  bar->StopPanelClock(panel);
}

std::string App_VelkoSoftware::AppInfo() {
  const Value user = Setting("TAppUser");
  // A missing user, or an error while reading a member, gives a nil value, which is trimmed like
  // any other.
  auto member = [&](std::string_view name) {
    Value value;
    if (user.is_object()) {
      xbase::GuardedStep([&] { value = user.object().Get(name); }, [](const xbase::ErrorRef&) {});
    }
    return TrimmedText(value);
  };
  const ProgramInformation info = ProgramInfo();
  // The text is built in code page 1252 and converted only once, where it is shown.
  std::string text = info.trademark + "\r\n" + info.owner_notice + " " + info.company + " " + info.description +
                     "  Versi\xF3n: " + VAPPVERSION() + "\r\n\r\n" + "\r\n" + "Usuario de Sistema: " + member("cName") +
                     "\r\n" + "   Red: " + member("cNetName") + "\r\n" + "   IP: " + member("cLocalIP") + "\r\n" +
                     "   Nivel: " + member("nLevel");
  VMSGINFO(kit::FromCp1252(text), QStringLiteral("Información sobre la aplicación."));
  return text;
}

void App_VelkoSoftware::UsersOnLine() {
  if (!shell::LoggedUserIsSupervisor()) return;
  auto window = std::make_shared<VUsersOnLine>();
  window->New(std::static_pointer_cast<kit::XControl>(shared_from_this()));
  // Modal over the frame; the window is closed without asking once the modal run ends.
  window->ShowModal();
  window->Close(true);
}

void App_VelkoSoftware::ImageClick() {
  if (!shell::LoggedUserIsSupervisor()) return;
  // An installation without a maker's address has nothing to open.
  const std::string address = shell::version_info::kWebAddress;
  // An empty address opens nothing; a failure to open it is only logged.
  if (address.empty()) return;
  if (!os::OpenWithDefaultProgram(address)) os::DebugOutput("ImageClick: no se pudo abrir " + address);
}

bool App_VelkoSoftware::Close(bool dont_ask) {
  auto keep_alive = shared_from_this();
  // Reset first, because AcceptClose sets it during TForm::Close when a child or the base class
  // refuses; such a close then answers false.
  close_refused_ = false;
  const bool closed = TForm::Close(dont_ask);
  return closed && !close_refused_;
}

bool App_VelkoSoftware::CloseChildren() {
  // After each child's Close, the list is read again. A child that is still open stops the loop,
  // and the children closed before it stay closed.
  for (const auto& child : Children()) {
    child->Close();
    for (const auto& still_open : Children()) {
      if (still_open == child) return false;
    }
  }
  return true;
}

bool App_VelkoSoftware::AcceptClose(int requested_result) {
  // Children close first, then the base class decides; a refusal from either leaves the tables and
  // data sources open.
  if (!CloseChildren() || !TForm::AcceptClose(requested_result)) {
    close_refused_ = true;
    return false;
  }
  // The heartbeat's last row goes while its table is still open.
  shell::ReleaseBackgroundServices();
  // The tables close before the data sources they use.
  VCLOSEDATABASES();
  VDATASOURCECLOSEALL();
  return true;
}

// The steps of the splash, the users and the working date.

std::shared_ptr<vAcercade> App_VelkoSoftware::Splash() {
  const Value splash = Setting("oAcerca");
  // Answers null when oAcerca is nil or holds something that is not a vAcercade.
  return splash.is_object() ? std::dynamic_pointer_cast<vAcercade>(splash.object_ref()) : nullptr;
}

void App_VelkoSoftware::OpenSplash() {
  auto splash = std::make_shared<vAcercade>();
  splash->New();
  // Stored before it is shown, so that SplashMessage and HoldSplash find it through Splash().
  AppData().Set("oAcerca", Value::FromObject(splash));
  splash->ShowSplash();
}

void App_VelkoSoftware::SplashMessage(const std::string& text) {
  if (auto splash = Splash()) splash->SetMessage(kit::FromCp1252(text));
}

void App_VelkoSoftware::HoldSplash() {
  if (auto splash = Splash()) splash->ShowModal();
}

void App_VelkoSoftware::ReleaseSplash() {
  // Closed only when it is still open; AppData:oAcerca is cleared in either case.
  if (auto splash = Splash(); splash && !splash->closed()) splash->Close(true);
  AppData().Set("oAcerca", Value());
}

bool App_VelkoSoftware::LogIn() {
  const auto self = std::static_pointer_cast<kit::XControl>(shared_from_this());
  // Fails when the users folder is not ready, for example when the first-user dialog does not
  // complete.
  if (!UsersReadyForLogIn(self)) return false;
  std::shared_ptr<VUser> logged;
  // A cancelled dialog, or one that answers no user, ends the log-in.
  if (ShowUserLogIn(self, logged) != kit::kResultOk || logged == nullptr) return false;
  // The user is the program's from here on: the menus and the tool bar are built for him.
  AppData().AddData("TAppUser", Value::FromObject(logged));
  ShowUser(*logged);
  return true;
}

void App_VelkoSoftware::ShowUser(VUser& user) {
  // The user panel: the name, and the picture of the user's level.
  user.StatusShow();
  // The image number is the user's level plus 4: level 1 gives image 5.
  if (kit::XStatusBar* bar = status_bar()) bar->SetPanelImage(StatusPanel(3), user.level() + 4);
}

bool App_VelkoSoftware::LockUser() {
  const Value value = Setting("TAppUser");
  auto* user = value.is_object() ? dynamic_cast<VUser*>(&value.object()) : nullptr;
  if (user == nullptr) return false;
  user->Lock();
  // A non-zero status after Lock means the lock failed; the user is told why, and the start ends.
  if (user->status() != 0) {
    VMSGINFO(shell::LockFailureMessage(user->status()));
    return false;
  }
  // Shown again because the user's level is read anew under the lock.
  ShowUser(*user);
  return true;
}

bool App_VelkoSoftware::AskWorkingDate(xbase::Date& date) {
  auto dialog = std::make_shared<vSystemDate>();
  dialog->New(std::static_pointer_cast<kit::XControl>(shared_from_this()));
  const bool accepted = dialog->ShowModal() == kit::kResultOk;
  // The date is taken only when the dialog answers OK; the dialog is closed whatever the answer.
  if (accepted) date = dialog->oMonthCalendar->date();
  dialog->Close(true);
  return accepted;
}
