#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/env.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

namespace shell {
struct UserFileContent;
}

// A user account: its file in the users folder (user_file.h), its password check, level and
// rights. The logged-in user lives in AppData:TAppUser for the whole run.
//
// xbase members, in order: cName, cPassWord (the password in clear before Save; empty after
// Open, which keeps the stored form to itself), lPassWord, nLevel (1 to 5), cNetName, cLocalIP,
// aAccess (300 logicals), Cargo, lOpen, nStatus (the Windows error code of the last file
// operation: 0 done, 2 no file, 32 held by another open, 123 a name that cannot be a file name,
// 1392 a damaged file), hUser, nFileOpen (1 exclusive Open, else shared), cAlmacen, cVendedor,
// cVersion, oBitacora. Methods: New, Reset, Lock, Save, Open, Close, PassWOk, the level tests
// UsrGeneral (1), UsrGerente (2), UsrAdministrador (3), UsrPropietario (4), UsrSupervisor (5),
// each true for its own level only, ItemEnabled, ItemSet, StatusShow, OptionsDisable.
//
// No password, stored or typed, is ever written to the debug output or any log.
class VUser : public xbase::Object {
 public:
  explicit VUser(os::Env* env = os::Env::Default());
  ~VUser() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The station's network user name and address, then Reset; nStatus 0.
  void New();
  // Every right granted, cName := name, no password, level 1, Cargo 12 blanks, cVendedor 2
  // blanks. Leaves cVersion, lPassWord, cAlmacen, nStatus and any open file alone.
  void Reset(std::string_view cName = "");

  // Reset(file_user, default cName), then reads "<file_user>.AcV" and keeps it open (exclusively
  // while nFileOpen is 1) until Close. lOpen and nStatus give the outcome; a file that is missing,
  // held, damaged or misnamed leaves the object as reset (a damaged one with no right at all).
  void Open(std::optional<std::string_view> file_user = std::nullopt);
  // Writes the account as a "4.0" file, "<name>.AcV" by default cName: the password of cPassWord
  // recorded anew, or with keep_password the password as the last Open loaded it (an older form
  // becomes a record; with nothing loaded, cPassWord is recorded). The new content goes to "<name>.AcV.tmp", is forced to disk and renamed
  // over the file, so the file is whole at every moment. False, with nStatus, when the file is
  // held, the disk fails, the name is refused or the level is outside 1 to 5.
  bool Save(std::optional<std::string_view> file_user = std::nullopt, bool keep_password = false);
  // After a successful log-in on a file older than "4.0": the same file with `typed` recorded as
  // its password and every other byte kept. False (the file unchanged) when it cannot be written.
  // requires: Open loaded the file and PassWOk(typed) answered true; the file is closed.
  bool SaveUpgraded(std::string_view typed);
  // Ends the file open of Open; errors are ignored. A Lock stays.
  void Close();
  // Opens the user's file read-only and exclusively for the rest of the process: the mark that
  // the user is logged in. nStatus and lOpen give the outcome. The level, rights, branch and
  // salesman become those the file holds under the lock (a file that cannot be parsed leaves
  // them as they were, with a debug line).
  void Lock();

  // Whether `typed` is the password of the file the last Open read (or Save wrote); false when
  // none was read.
  bool PassWOk(std::string_view typed) const;
  // The right `item` (1 to 300); another number writes "fuera del rango" to the debug output.
  bool ItemEnabled(const xbase::Value& item) const;
  void ItemSet(const xbase::Value& item, bool on);
  void OptionsDisable();
  // The user's name in the user panel of the main window's status bar, when there is one.
  void StatusShow();

  std::string name() const;  // cName without trailing blanks
  int level() const;
  int status() const;
  bool is_open() const;
  std::string version() const;  // of the file last read or written

 private:
  std::string UserName(std::optional<std::string_view> file_user) const;
  bool WriteUserFile(const std::string& name, const std::string& bytes);
  void Fail(int status);
  // The level, rights, branch and salesman of a parsed file.
  void TakeAccount(const shell::UserFileContent& content);

  os::Env* env_;
  std::unique_ptr<os::File> file_;  // held by Open until Close
  // What the last Open read (or Save wrote); the stored password never leaves this object.
  bool loaded_ = false;
  std::string loaded_version_;
  std::string stored_password_;
  std::string file_bytes_;
};

// The native path of "<name>.AcV" in the users folder (AppData:DIR_Usuarios), matched without
// regard to case; "" when the name cannot be a file name.
std::string UserFilePath(std::string_view name, os::Env& env = *os::Env::Default());

// The names of the user files (code page 1252, without folder and ".AcV"), in the order of the
// folder listing.
std::vector<std::string> UserNames(os::Env& env = *os::Env::Default());
// The same, telling a folder that holds no user file from one that is missing or cannot be
// listed (false, `names` empty).
bool ListUserNames(std::vector<std::string>& names, os::Env& env = *os::Env::Default());
// The native path of the users folder (AppData:DIR_Usuarios).
std::string UsersFolderPath(os::Env& env = *os::Env::Default());

// VUSERLOGGED(aUsers): how many of the files (full paths; by default every "*.AcV" of the users
// folder) are held (UserFileHeld): the users logged in anywhere, the calling station's own user
// included.
int VUSERLOGGED(const xbase::Value& aUsers = {});
// Whether the user file at `path` (native) is held by a login: another open denies reading it,
// or it cannot be read at all. The probe opens the file in no share mode, so a login trying the
// file at that instant is never refused because of it.
bool UserFileHeld(const std::string& path);

// Ends every lock that Lock took, as the end of the process does: for a program run again in
// the same process (as the tests run it), whose next log-in must find the files free.
void EndUserLocks();

// Registers VUSER() (a new VUser) and VUSERLOGGED(aUsers), in the full registry only.
void RegisterUserFunctions();
