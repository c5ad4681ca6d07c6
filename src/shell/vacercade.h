#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QString>

#include "screen/forms/tform.h"

namespace kit {
class XHyperLink;
class XLabel;
class XTimer;
}  // namespace kit
class TProgressBar;

// The splash window "Acerca de ...": the program's picture, its maker's texts and addresses,
// the version line, and a message line and progress bar that the start-up writes into while
// the main window is built and the tables open.
//
// Life: the start-up makes it, calls New and ShowSplash (it shows at once), writes its progress
// with SetMessage and oProgressBar, and holds it with ShowModal. The splash closes itself 3
// seconds after creation, or at once on Esc; closing it never ends the application, and writes
// after it closed are harmless and invisible.
//
// xbase: members oMessage (its cText writes the message line) and oProgressBar; the methods
// below by their names.
class vAcercade : public TForm {
 public:
  // Opens an address with the desktop's program; answers whether it could start.
  using Opener = std::function<bool(const std::string& address)>;

  vAcercade();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  // The timer's event: closes the splash.
  void Timer1Timer();
  // The web address: closes the splash, then opens the address only when the logged-in user is
  // a supervisor (AppData:TAppUser:UsrSupervisor answers .T.; no user, or any error, is .F.).
  void HyperLink3Click();
  // Esc (27) closes the splash.
  void FormChar(int nKey);
  // Stops the timer.
  void FormClose();
  // Fully opaque, then the splash's opacity 164/255.
  void FormInitialize();
  // The version line: VersionLine of the program's version.
  void Label4Create();
  // The rights line: RightsLine up to the current year.
  void Label2Create();

  // Shows the splash without waiting and lets it paint once.
  void ShowSplash();
  // The start-up's hold: waits until the splash closes (its timer, Esc); answers at once when
  // it has closed already, so that a slow start never finds it shown again.
  int ShowModal();
  // The message line: `text`, as wide as it needs (30 pixels when empty), painted at once.
  void SetMessage(const QString& text);
  QString message() const;
  bool closed() const { return closed_; }
  void SetOpener(Opener opener) { opener_ = std::move(opener); }
  void Closed() override;

  std::shared_ptr<kit::XTimer> oTimer1;
  std::shared_ptr<kit::XLabel> oLabel1, oLabel2;
  std::shared_ptr<kit::XHyperLink> oHyperLink1, oHyperLink2;
  std::shared_ptr<kit::XLabel> oLabel3;
  std::shared_ptr<kit::XHyperLink> oHyperLink3;
  std::shared_ptr<kit::XLabel> oMessage;
  std::shared_ptr<TProgressBar> oProgressBar;
  std::shared_ptr<kit::XLabel> oLabel4;

 private:
  Opener opener_;
  bool closed_ = false;
};

// "Versión: " + the first "."-separated part of `version` (blanks removed) + "." + the second
// part as a number + " Release:" + release + " Build: " + build.
QString VersionLine(std::string_view version, int release, int build);

// The maker's rights line: "© " + the first year, "-" + `current_year` when later, + the maker.
QString RightsLine(int current_year);

