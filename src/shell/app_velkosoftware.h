#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit/forms/x_statusbar.h"
#include "platform/xbase/value.h"
#include "screen/forms/tform.h"
#include "shell/vuser.h"

namespace kit {
class XMenuItem;
class XMenuBar;
class XReBar;
class XStatusBar;
}  // namespace kit
class TToolBar;
class vAcercade;

// The framework's main window: a maximised MDI frame with a menu bar, a rebar holding the tool
// bar, and a status bar. The product derives its main window from it and fills the hooks
// FormInitialize, UseDataBases, BarMenu and ButtonBar.
//
// Construction (New) builds the settings (INITSYSTEM by name, then "EmpresaV.Ini" of the system
// folder), the window and its bars, the splash, the data sources, the desktop picture and the
// status bar, then raises OnAppInit (bound to UseDataBases; not in multi-company mode) and
// OnPostAppInit. The first Show runs the start-up (FormShow): connection check, update check,
// splash held, login (AppData:TAppUser set), the lock on that user's file (its level and rights
// read again under it), BarMenu, ButtonBar, splash released, the tool bar's and menu's enabling, OnUseEnterprise. A failed connection check, login or lock
// closes the frame and ends the message loop.
//
// xbase members: oReBar1, oToolBar1, oStatusBar1, oMenu, oTBUpdate (the item number of the
// version panel), oLabelBand, oTimerTimbre, oExplorerBarDashBoard, oPanelDashboard,
// oDashbUserItem, oDashbUserName (declared for subclasses), aToolBarItems, aMenuItems, aTBImages
// (picture names added to the status bar's image list at the end of New). Events: OnAppInit,
// OnPostAppInit, OnUseEnterprise, OnItemsFromUser, OnPostUser, OnPictureEdit (each with the
// sender first), and the never raised OnUseAlmacenes, OnUpdate, OnInvoiceBalance. Every method
// below is also reachable by name.
class App_VelkoSoftware : public TForm {
 public:
  App_VelkoSoftware();
  explicit App_VelkoSoftware(std::shared_ptr<const xbase::ClassInfo> info);
  ~App_VelkoSoftware() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The construction, in the order above. requires: the object is held by a std::shared_ptr.
  void New(const std::shared_ptr<kit::XControl>& parent = nullptr) override;
  // Settings, window, menu bar, rebar, tool bar and status bar (the kit calls it from New).
  void CreateForm() override;
  // Why the settings refuse the start (StartRefusal, checked right after INITSYSTEM, then, for
  // the DBF back end, DataFolderRefusal), or why a hook ended it (RefuseStart), or "".
  // A frame the settings refuse builds nothing more: no splash, data sources or tables; one a
  // hook refuses builds nothing after that hook, and its splash is gone. The first Show of a
  // refused frame only closes it and ends the message loop; whoever starts it tells the user.
  const std::string& start_refusal() const { return refusal_; }
  // Closes every child window, every table of AppData:oDBF, every data source, and the frame.
  // A child that refuses to close stops it: the answer is false and the tables stay open. The
  // close box takes the same path.
  bool Close(bool dont_ask = false) override;

  // The product's hooks; the framework's versions do nothing.
  virtual void FormInitialize() {}
  virtual void UseDataBases() {}
  virtual void BarMenu() {}
  virtual void ButtonBar() {}
  // The start's update check (CheckForUpdate, update_check.h): sets AppData:lUpdateVS when the
  // update server announces a newer version. Shows nothing.
  virtual void UpdateCheck();
  // AppData:lUpdateVS := false.
  void UpdateSysDisable();
  // Nothing.
  void UpdateTimbreDisable() {}

  void SQLCreate();
  void Sets();
  void DataSourceCreate();
  // The catalogue data source's connection text (OnCreate of AppData:oADODataSourceText): three
  // lines, each begun by seven blanks and ended by CR LF, naming the catalogue folder. Kept for
  // whoever reads it; the text data source reads its folder, not this text.
  void AdoDataSourceCreate(kit::XComponent& oSender);
  // The desktop picture AppData:Desktop_Image in the mode AppData:Desktop_Position names.
  void App_VCreate();
  void StatusBar1Create();
  void ActiveStatusBar(kit::XStatusBar& bar);
  void FormShow();
  void FormSize() {}

  // Opens `window` (a form not yet built) as a child of the frame. With `unique`, an open child
  // of the same class (class_name) gets the focus instead and `window` is dropped; otherwise the
  // window's oParent2 becomes the frame (unless `unique` is false) and it is built and shown.
  // While a child is open, the tool bar's last item (and in multi-company or multi-branch mode
  // its first) is disabled.
  void Launch(const std::shared_ptr<kit::XForm>& window, bool unique = true);

  // The rights entries (see rights_entries.h) of the menu bar's items 2 to n-2, of the tool
  // bar, and of the application (OnItemsFromUser).
  xbase::Value GetItemsMenu();
  xbase::Value GetItemsToolBar();
  xbase::Value GetItemsFromUser();
  // The enabling of the tool bar's buttons (TToolBar::RefreshButtons) and of the menu bar's
  // items 2 to n-2 (descending into enabled submenus only).
  void BarState();
  void MenuState();

  // A key reaching the frame: F1 (112) shows the help. Answers 0 (handled).
  int WMKeyDown(int key);
  // The help's contents (or, with a number, that context): nothing without Application:oHelp;
  // an information box when the viewer cannot be started.
  void ShowHelp(const xbase::Value& help_id = {});
  // The working-date dialog; on acceptance AppData:dFechadeTrabajo and the date panel take the
  // chosen date and the panel's clock stops.
  void SysDate();
  // The information box about the program and the user; answers its text.
  std::string AppInfo();
  // The maker's web page, for supervisors only.
  void ImageClick();
  // "Usuarios Conectados" (VUsersOnLine), modally over the frame, for supervisors only. The
  // station panel's click runs it while AppData:lUserControlAccess is on; the user panel's click
  // runs NEWMSG2ALL while AppData:lMessages is on.
  void UsersOnLine();

  kit::XMenuBar* menu_bar_object() const;
  kit::XReBar* rebar() const;
  TToolBar* tool_bar() const;
  kit::XStatusBar* status_bar() const;
  // The status bar's item `position` (1-based) shifted by the bar's Cargo, 0-based for the kit;
  // -1 without a bar.
  int StatusPanel(int position) const;
  // The splash while the start-up runs (AppData:oAcerca), or null.
  static std::shared_ptr<vAcercade> Splash();
  // The MDI children that are open (a child being closed is not).
  std::vector<std::shared_ptr<kit::XForm>> Children() const;

 protected:
  // The splash (vAcercade, AppData:oAcerca): made and shown at once; its message line; held
  // until it closes (at once when it has closed already); released, AppData:oAcerca nil.
  virtual void OpenSplash();
  virtual void SplashMessage(const std::string& text);
  virtual void HoldSplash();
  virtual void ReleaseSplash();
  // The login (after the users folder's check and, without users, the first-user dialog; see
  // UsersReadyForLogIn): true with AppData:TAppUser set and shown in the user panel.
  virtual bool LogIn();
  // The lock on the file of AppData:TAppUser: false (after telling the user) when it fails;
  // the user panel then shows the level the file holds under the lock.
  virtual bool LockUser();
  // Shows the working-date dialog (vSystemDate, modal over the frame); true with `date` set to
  // its calendar's day when the user applied it.
  virtual bool AskWorkingDate(xbase::Date& date);

  // Ends the start from inside a hook of the construction (UseDataBases): once the hook returns
  // the frame builds nothing more and its splash closes, and start_refusal() answers `reason`
  // (Spanish, code page 1252), which whoever starts the frame tells the user.
  void RefuseStart(std::string reason) { refusal_ = std::move(reason); }

  bool AcceptClose(int requested_result) override;

 private:
  bool CloseChildren();
  void SetToolItemsForChildren();
  void ShowUser(VUser& user);
  bool started_ = false;
  std::string refusal_;
  bool close_refused_ = false;
};

// VSETS(): the run time's fixed settings (Spanish, code page 1252, epoch 2000, four-digit years,
// "dd/mm/yyyy"). They are built into the run time; the function changes nothing.
void VSETS();
// VAPPVERSION(): Application:cVersion.
std::string VAPPVERSION();

// Registers VSETS and VAPPVERSION by name (safe: they only answer).
void RegisterFrameFunctions();
