/*
 * Implements the user account object and its user files. Class exposes the xbase members and
 * forwards its methods to the C++ ones. Open resets the object, reads "<name>.AcV" from the users
 * folder and keeps the handle, the stored password form and the raw bytes; PassWOk, Save with
 * keep_password and SaveUpgraded then work from those. Save and SaveUpgraded write new content
 * through a temporary file that is renamed over the old one. Lock reopens the file exclusively and
 * parks the handle in a process-wide list, which UserFileHeld and VUSERLOGGED detect by probing;
 * failures put a Windows error code in nStatus.
 */
#include "shell/vuser.h"

#include <span>

#include "helpers/vbitacora.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vfile.h"
#include "helpers/vfunction_args.h"
#include "helpers/vtoolsdisk.h"
#include "helpers/vtoolsnumber.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_app_data.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/forms/x_statusbar.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/os/share_probe.h"
#include "shell/user_file.h"
#include "shell/user_password.h"

namespace {

using shell::UserFileContent;
using xbase::MemberType;
using xbase::Value;

// Windows error codes of the outcomes that have no OS error behind them.
constexpr int kFileNotFound = 2;
// Stored in nStatus directly: 87 for a level out of range or a password that cannot be recorded,
// 123 for a name UserFilePath refuses, 1392 for bytes ParseUserFile rejects.
constexpr int kInvalidParameter = 87;
constexpr int kInvalidName = 123;
constexpr int kFileCorrupt = 1392;
// ReadWhole reads at most this many bytes (262144), so a larger file is parsed from its first
// 262144 bytes only.
constexpr size_t kMaxUserFileBytes = 256 * 1024;

// Gives nil when there is no current app data or no such member, so callers test the value's type
// instead.
Value Setting(std::string_view name) {
  const std::shared_ptr<kit::XAppData> settings = kit::XAppData::Current();
  if (!settings || !settings->HasMember(name)) return {};
  return settings->Get(name);
}

// Each mode is on only for a logical true; nil or any other type counts as off.
shell::UserFileModes StationModes() {
  const Value branch = Setting("lMultiAlmacenes");
  const Value salesman = Setting("lUsuarioVendedor");
  return {branch.is_logical() && branch.logical(), salesman.is_logical() && salesman.logical()};
}

// A DIR_Usuarios that is not text is passed on as an empty string.
std::string UsersFolder(os::Env& env) {
  const Value folder = Setting("DIR_Usuarios");
  return helpers::NativeFileName(folder.is_text() ? folder.text() : std::string(), env);
}

Value AllRights(bool granted) {
  Value rights = Value::NewArray(shell::kUserRights);
  for (Value& right : rights.array()) right = Value::Logical(granted);
  return rights;
}

// A view over the text's own bytes, valid only while `text` lives.
std::span<const std::byte> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// The number of a right, when it is one of 1 to 300; otherwise the debug line.
std::optional<size_t> RightIndex(const Value& item) {
  // A whole number 1 to kUserRights becomes a zero-based index: 1 gives 0, 300 gives 299; 2.5, 0
  // and 301 fail.
  if (item.is_number() && item.number() >= 1 && item.number() <= shell::kUserRights &&
      item.number() == double(int(item.number()))) {
    return size_t(item.number()) - 1;
  }
  std::string shown = "NIL";
  if (item.is_number()) {
    // to_string gives six decimals: 301 becomes "301.000000", the zeros go ("301."), then the dot
    // ("301"); 0.5 ends as "0.5" and 0 as "0".
    shown = std::to_string(item.number());
    shown.erase(shown.find_last_not_of('0') + 1);
    if (!shown.empty() && shown.back() == '.') shown.pop_back();
  } else if (!item.is_nil()) {
    shown = "(no es un número)";
  }
  os::DebugOutput("VUser: derecho fuera del rango " + shown);
  return std::nullopt;
}

// Writes `bytes` to "<path>.tmp", forces it to disk and renames it over `path`.
os::Status ReplaceWhole(os::Env& env, const std::string& path, const std::string& bytes) {
  // The old file keeps its content until the rename; on any failure the temporary is removed and
  // `path` is untouched.
  const std::string temporary = path + ".tmp";
  std::unique_ptr<os::File> file;
  os::Status status =
      env.OpenFile(temporary, {os::Access::kReadWrite, os::Share::kExclusive, os::Create::kTruncate}, file);
  if (!status.ok()) return status;
  status = file->WriteAt(0, Bytes(bytes));
  if (status.ok()) status = file->Sync();
  // The exclusive handle is closed before RenameFile moves the temporary.
  file.reset();
  if (status.ok()) status = env.RenameFile(temporary, path);
  if (!status.ok()) {
    (void)env.RemoveFile(temporary);
    return status;
  }
  // The folder is synced so that the rename itself reaches the disk; a failure here is returned
  // even though the file was already replaced.
  return env.SyncFolder(os::FolderOf(path));
}

// Reads the whole of an open user file (at most kMaxUserFileBytes).
os::Status ReadWhole(os::File& file, std::string& bytes) {
  uint64_t size = 0;
  os::Status read = file.Size(size);
  if (!read.ok()) return read;
  bytes.resize(size_t(std::min<uint64_t>(size, kMaxUserFileBytes)));
  return file.ReadAt(0, {reinterpret_cast<std::byte*>(bytes.data()), bytes.size()});
}

// The Lock opens, held until the process ends.
std::vector<std::unique_ptr<os::File>>& LockedUserFiles() {
  // A function-local static: the handles stay open, keeping the files locked, until process exit
  // or EndUserLocks.
  static std::vector<std::unique_ptr<os::File>> files;
  return files;
}

}  // namespace

VUser::VUser(os::Env* env) : Object(Class()), env_(env) {}

VUser::~VUser() = default;

std::shared_ptr<const xbase::ClassInfo> VUser::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  // optional_name yields a name only when the first argument is text; otherwise the method falls
  // back to cName. level_test builds a method true only for one exact level.
  auto self = [](O& o) -> VUser& { return static_cast<VUser&>(o); };
  auto optional_name = [](Args a) -> std::optional<std::string_view> {
    if (!a.empty() && a[0].is_text()) return std::string_view(a[0].text());
    return std::nullopt;
  };
  auto level_test = [](int level) {
    return [level](O& o, Args) { return Value::Logical(static_cast<VUser&>(o).level() == level); };
  };
  static const auto info =
      xbase::ClassBuilder<VUser>("VUSER")
          .Data("cName", MemberType::kText, Value::Text(""))
          .Data("cPassWord", MemberType::kText, Value::Text(""))
          .Data("lPassWord", MemberType::kLogical, Value::Logical(false))
          .Data("nLevel", MemberType::kNumber, Value::Integer(1))
          .Data("cNetName", MemberType::kText, Value::Text(""))
          .Data("cLocalIP", MemberType::kText, Value::Text(""))
          .Data("aAccess", MemberType::kArray, Value::NewArray())
          .Data("Cargo", MemberType::kAny, Value::Text(std::string(12, ' ')))
          .Data("lOpen", MemberType::kLogical, Value::Logical(false))
          .Data("nStatus", MemberType::kNumber, Value::Integer(0))
          .Data("hUser", MemberType::kAny, Value::Integer(0))
          .Data("nFileOpen", MemberType::kNumber, Value::Integer(1))
          .Data("cAlmacen", MemberType::kText, Value::Text(""))
          .Data("cVendedor", MemberType::kText, Value::Text(""))
          .Data("cVersion", MemberType::kText, Value::Text("3.1"))
          .Data("oBitacora", MemberType::kAny, Value())
          .Method("New", [self](O& o, Args) {
            self(o).New();
            // New, Reset and Open return the object itself, so calls can chain.
            return Value::FromObject(o.shared_from_this());
          })
          .Method("Reset", [self](O& o, Args a) {
            self(o).Reset(!a.empty() && a[0].is_text() ? std::string_view(a[0].text()) : "");
            return Value::FromObject(o.shared_from_this());
          })
          .Method("Lock", [self](O& o, Args) {
            self(o).Lock();
            return Value();
          })
          .Method("Save", [self, optional_name](O& o, Args a) {
            // keep_password holds only for a second argument that is a logical true.
            const bool keep = a.size() > 1 && a[1].is_logical() && a[1].logical();
            return Value::Logical(self(o).Save(optional_name(a), keep));
          })
          .Method("Open", [self, optional_name](O& o, Args a) {
            self(o).Open(optional_name(a));
            return Value::FromObject(o.shared_from_this());
          })
          .Method("Close", [self](O& o, Args) {
            self(o).Close();
            return Value();
          })
          .Method("PassWOk", [self](O& o, Args a) {
            // An argument that is missing or not text gives false without calling PassWOk.
            return Value::Logical(!a.empty() && a[0].is_text() && self(o).PassWOk(a[0].text()));
          })
          .Method("UsrGeneral", level_test(1))
          .Method("UsrGerente", level_test(2))
          .Method("UsrAdministrador", level_test(3))
          .Method("UsrPropietario", level_test(4))
          .Method("UsrSupervisor", level_test(5))
          .Method("ItemEnabled", [self](O& o, Args a) {
            // A missing argument is passed as nil, which RightIndex rejects and logs as "NIL".
            return Value::Logical(self(o).ItemEnabled(a.empty() ? Value() : a[0]));
          })
          .Method("ItemSet", [self](O& o, Args a) {
            self(o).ItemSet(a.empty() ? Value() : a[0], a.size() > 1 && a[1].is_logical() && a[1].logical());
            return Value();
          })
          .Method("StatusShow", [self](O& o, Args) {
            self(o).StatusShow();
            return Value();
          })
          .Method("OptionsDisable", [self](O& o, Args) {
            self(o).OptionsDisable();
            return Value();
          })
          .Build();
  return info;
}

void VUser::New() {
  Set("cNetName", Value::Text(VNETGETUSER()));
  Set("cLocalIP", Value::Text(VGETLOCALIP()));
  Reset();
  Set("nStatus", Value::Integer(0));
}

void VUser::Reset(std::string_view cName) {
  Set("aAccess", AllRights(true));
  Set("cName", Value::Text(cName));
  Set("cPassWord", Value::Text(""));
  Set("nLevel", Value::Integer(1));
  Set("Cargo", Value::Text(std::string(12, ' ')));
  Set("cVendedor", Value::Text("  "));
}

std::string VUser::name() const {
  const Value value = Get("cName");
  return value.is_text() ? std::string(shell::WithoutTrailingBlanks(value.text())) : std::string();
}

int VUser::level() const {
  const Value value = Get("nLevel");
  return value.is_number() ? int(value.number()) : 0;
}

int VUser::status() const { return int(Get("nStatus").number()); }

bool VUser::is_open() const { return Get("lOpen").logical(); }

std::string VUser::version() const { return loaded_version_; }

std::string VUser::UserName(std::optional<std::string_view> file_user) const {
  return file_user ? std::string(shell::WithoutTrailingBlanks(*file_user)) : name();
}

// Closing releases any handle Open still held, so a failed Open never keeps a file.
void VUser::Fail(int status) {
  Set("nStatus", Value::Integer(status));
  Close();
}

void VUser::Open(std::optional<std::string_view> file_user) {
  const std::string user = UserName(file_user);
  // The path uses the trimmed name, while cName keeps the name as given: Open("ANA  ") reads
  // ANA.AcV and leaves cName "ANA  ".
  const std::string given = file_user ? std::string(*file_user) : Get("cName").text();
  // Everything from an earlier load is cleared first, so after a failed Open PassWOk gives false
  // and Save with keep_password records cPassWord.
  Close();
  Reset(given);
  loaded_ = false;
  stored_password_.clear();
  file_bytes_.clear();
  const std::string path = UserFilePath(user, *env_);
  if (path.empty()) return Fail(kInvalidName);
  if (!env_->FileExists(path)) return Fail(kFileNotFound);

  // nFileOpen 1 opens exclusively; any other value, or a non-number, shares the file.
  const os::Share share = Get("nFileOpen").is_number() && Get("nFileOpen").number() == 1 ? os::Share::kExclusive
                                                                                          : os::Share::kDenyNone;
  std::unique_ptr<os::File> file;
  if (os::Status opened = env_->OpenFile(path, {os::Access::kRead, share, os::Create::kOpenExisting}, file);
      !opened.ok()) {
    return Fail(WindowsErrorCode(opened));
  }
  std::string bytes;
  if (os::Status read = ReadWhole(*file, bytes); !read.ok()) return Fail(WindowsErrorCode(read));

  UserFileContent content;
  if (!shell::ParseUserFile(bytes, StationModes(), content)) {
    // A damaged file leaves no right at all, not the all-granted set of Reset.
    OptionsDisable();
    return Fail(kFileCorrupt);
  }
  // The handle is kept only after a successful parse; on every earlier return `file` goes out of
  // scope and closes.
  file_ = std::move(file);
  Set("cVersion", Value::Text(content.version));
  // lPassWord is false only for a "3.1" file.
  Set("lPassWord", Value::Logical(content.version != "3.1"));
  TakeAccount(content);
  loaded_ = true;
  loaded_version_ = content.version;
  stored_password_ = std::move(content.password);
  file_bytes_ = std::move(bytes);
  Set("nStatus", Value::Integer(0));
  Set("lOpen", Value::Logical(true));
  // hUser 1 marks the Open handle; Close resets only that value, so a Lock's number (2 or more)
  // survives Close.
  Set("hUser", Value::Integer(1));
  auto log = std::make_shared<vBitacora>();
  log->New(user);
  Set("oBitacora", Value::FromObject(log));
}

void EndUserLocks() { LockedUserFiles().clear(); }

void VUser::TakeAccount(const UserFileContent& content) {
  Set("nLevel", Value::Integer(content.level));
  Value rights = AllRights(false);
  // Rights the file lacks stay false.
  for (size_t right = 0; right < content.rights.size(); ++right) rights.array()[right] = Value::Logical(content.rights[right]);
  Set("aAccess", rights);
  // Branch and salesman are taken from the file only in their station modes; otherwise the current
  // members stay.
  if (StationModes().multi_branch) Set("cAlmacen", Value::Text(content.branch));
  if (StationModes().salesman) Set("cVendedor", Value::Text(content.salesman));
}

void VUser::Close() {
  file_.reset();
  Set("lOpen", Value::Logical(false));
  if (Get("hUser").is_number() && Get("hUser").number() == 1) Set("hUser", Value::Integer(0));
}

bool VUser::WriteUserFile(const std::string& name, const std::string& bytes) {
  const std::string path = UserFilePath(name, *env_);
  if (path.empty()) {
    Set("nStatus", Value::Integer(kInvalidName));
    return false;
  }
  if (os::Status written = ReplaceWhole(*env_, path, bytes); !written.ok()) {
    Set("nStatus", Value::Integer(WindowsErrorCode(written)));
    return false;
  }
  Set("nStatus", Value::Integer(0));
  return true;
}

bool VUser::Save(std::optional<std::string_view> file_user, bool keep_password) {
  const std::string user = UserName(file_user);
  if (UserFilePath(user, *env_).empty()) {
    Set("nStatus", Value::Integer(kInvalidName));
    return false;
  }
  // A level of 0 or 6, for example, fails with 87 before anything is written.
  if (level() < 1 || level() > 5) {
    Set("nStatus", Value::Integer(kInvalidParameter));
    return false;
  }
  const Value clear = Get("cPassWord");
  // With keep_password and a loaded file, the stored form is re-recorded; otherwise cPassWord is
  // recorded trimmed. No record gives 87.
  const std::optional<std::string> record =
      keep_password && loaded_ ? shell::RecordForStoredPassword(loaded_version_, stored_password_, UserFileKey())
                               : shell::MakePasswordRecord(clear.is_text() ? clear.text() : "", shell::PasswordMode::kTrimmed);
  if (!record) {
    Set("nStatus", Value::Integer(kInvalidParameter));
    return false;
  }
  UserFileContent content;
  content.version = std::string(shell::kCurrentUserFileVersion);
  content.password = *record;
  content.level = level();
  // Every right starts false; entries that are not logical stay false, and entries past
  // kUserRights are ignored.
  content.rights.assign(shell::kUserRights, false);
  const Value rights = Get("aAccess");
  if (rights.is_array()) {
    for (size_t right = 0; right < rights.array().size() && right < content.rights.size(); ++right) {
      content.rights[right] = rights.array()[right].is_logical() && rights.array()[right].logical();
    }
  }
  content.branch = Get("cAlmacen").text();
  content.salesman = Get("cVendedor").text();
  std::string bytes = shell::BuildUserFile(content, StationModes());
  // WriteUserFile has already set nStatus, and the loaded state stays as it was.
  if (!WriteUserFile(user, bytes)) return false;
  // From here on, the object behaves as if Open had read the file just written, so PassWOk checks
  // the new record.
  loaded_ = true;
  loaded_version_ = content.version;
  stored_password_ = std::move(content.password);
  file_bytes_ = std::move(bytes);
  Set("cVersion", Value::Text(loaded_version_));
  Set("lPassWord", Value::Logical(true));
  return true;
}

bool VUser::SaveUpgraded(std::string_view typed) {
  // With nothing loaded, or a file already current, nothing is written and the result is false.
  if (!loaded_ || loaded_version_ == shell::kCurrentUserFileVersion) return false;
  const std::optional<std::string> record = shell::RecordForTypedPassword(loaded_version_, typed);
  if (!record) return false;
  // Only the version and password are replaced in the bytes Open read; the file is named by cName,
  // trimmed.
  std::string bytes = shell::ReplaceStoredPassword(file_bytes_, shell::kCurrentUserFileVersion, *record);
  if (!WriteUserFile(name(), bytes)) return false;
  loaded_version_ = std::string(shell::kCurrentUserFileVersion);
  stored_password_ = *record;
  file_bytes_ = std::move(bytes);
  Set("cVersion", Value::Text(loaded_version_));
  Set("lPassWord", Value::Logical(true));
  return true;
}

void VUser::Lock() {
  const std::string path = UserFilePath(name(), *env_);
  // lOpen stays false unless the exclusive open below succeeds.
  Set("lOpen", Value::Logical(false));
  if (path.empty()) return Set("nStatus", Value::Integer(kInvalidName));
  std::unique_ptr<os::File> file;
  const os::Status opened = env_->OpenFile(path, {os::Access::kRead, os::Share::kExclusive, os::Create::kOpenExisting}, file);
  Set("nStatus", Value::Integer(opened.ok() ? 0 : WindowsErrorCode(opened)));
  if (!opened.ok()) return;
  // What the file holds from this moment on is what this run may do: a change another station
  // saved since the log-in read it counts.
  std::string bytes;
  UserFileContent content;
  // A failed reread still keeps the lock; only the account values stay unrefreshed.
  if (ReadWhole(*file, bytes).ok() && shell::ParseUserFile(bytes, StationModes(), content)) {
    TakeAccount(content);
  } else {
    os::DebugOutput("VUser: no se pudo leer de nuevo el archivo del usuario " + name());
  }
  LockedUserFiles().push_back(std::move(file));
  // hUser is the list size plus one: the first Lock gives 2, the second 3, and never 1.
  Set("hUser", Value::Integer(int64_t(LockedUserFiles().size()) + 1));
  Set("lOpen", Value::Logical(true));
}

bool VUser::PassWOk(std::string_view typed) const {
  return loaded_ && shell::StoredPasswordMatches(loaded_version_, stored_password_, typed, UserFileKey());
}

bool VUser::ItemEnabled(const Value& item) const {
  const std::optional<size_t> index = RightIndex(item);
  const Value rights = Get("aAccess");
  // A rejected item, an aAccess that is not an array, or an index past its end gives false.
  if (!index || !rights.is_array() || *index >= rights.array().size()) return false;
  const Value& right = rights.array()[*index];
  return right.is_logical() && right.logical();
}

void VUser::ItemSet(const Value& item, bool on) {
  const std::optional<size_t> index = RightIndex(item);
  const Value rights = Get("aAccess");
  // An invalid item or index leaves the rights unchanged.
  if (index && rights.is_array() && *index < rights.array().size()) rights.array()[*index] = Value::Logical(on);
}

void VUser::OptionsDisable() { Set("aAccess", AllRights(false)); }

void VUser::StatusShow() {
  const std::shared_ptr<kit::XForm> main_form = kit::XForm::MainForm();
  if (!main_form || !main_form->HasMember("oStatusBar1")) return;
  const Value bar_value = main_form->Get("oStatusBar1");
  if (!bar_value.is_object()) return;
  auto bar = std::dynamic_pointer_cast<kit::XStatusBar>(bar_value.object_ref());
  if (!bar) return;
  const Value cargo = bar->Get("Cargo");
  const int panel = 2 + (cargo.is_number() ? int(cargo.number()) : 0);  // item 3 + Cargo, counted from 1
  // A panel index outside the bar (a Cargo of -5 gives -3) writes nothing.
  if (panel >= 0 && size_t(panel) < bar->panels().size()) bar->SetPanelText(panel, kit::FromCp1252(name()));
}

std::string UserFilePath(std::string_view name, os::Env& env) {
  // Trailing blanks are dropped before validation: "ANA   " resolves to ANA.AcV in the users
  // folder, converted to UTF-8 for the file system.
  const std::string_view user = shell::WithoutTrailingBlanks(name);
  if (!shell::ValidUserName(user)) return "";
  return os::ResolvePath(env, UsersFolder(env), os::Cp1252ToUtf8(std::string(user) + ".AcV"));
}

bool ListUserNames(std::vector<std::string>& names, os::Env& env) {
  names.clear();
  const std::string folder = UsersFolder(env);
  std::vector<os::FolderEntry> entries;
  // An empty folder setting skips the existence test and goes straight to listing.
  if ((!folder.empty() && !env.FolderExists(folder)) || !os::ListMatching(env, folder, "*.AcV", entries).ok()) return false;
  for (const os::FolderEntry& entry : entries) {
    if (entry.is_folder) continue;
    // Folders are skipped, and each name loses its extension and returns to code page 1252.
    names.push_back(os::Utf8ToCp1252(os::WithoutExtension(entry.name)));
  }
  return true;
}

std::vector<std::string> UserNames(os::Env& env) {
  std::vector<std::string> names;
  (void)ListUserNames(names, env);
  return names;
}

std::string UsersFolderPath(os::Env& env) { return UsersFolder(env); }

int VUSERLOGGED(const Value& aUsers) {
  os::Env& env = *os::Env::Default();
  std::vector<std::string> paths;
  // With an array, only its text entries count, each made native; otherwise every file of the
  // users folder counts, and a failed listing gives 0.
  if (aUsers.is_array()) {
    for (const Value& user : aUsers.array()) {
      if (user.is_text()) paths.push_back(helpers::NativeFileName(user.text(), env));
    }
  } else {
    const std::string folder = UsersFolder(env);
    std::vector<os::FolderEntry> entries;
    if (os::ListMatching(env, folder, "*.AcV", entries).ok()) {
      for (const os::FolderEntry& entry : entries) {
        if (!entry.is_folder) paths.push_back(os::JoinPath(folder, entry.name));
      }
    }
  }
  int logged = 0;
  for (const std::string& path : paths) {
    if (UserFileHeld(path)) ++logged;
  }
  return logged;
}

bool UserFileHeld(const std::string& path) {
  bool held = false;
  // A file counts as held when the probe fails or reports a denial, so a file that cannot be
  // probed counts as logged in.
  return !os::ProbeReadDenied(path, held).ok() || held;
}

void RegisterUserFunctions() {
  // VUSER takes no argument and returns a new VUser after New; VUSERLOGGED takes one argument,
  // aUsers.
  helpers::FullOnly("VUSER", 0, [](xbase::Call& call) {
    auto user = std::make_shared<VUser>();
    user->New();
    call.result() = Value::FromObject(user);
  });
  helpers::FullOnly("VUSERLOGGED", 1, [](xbase::Call& call) { call.result() = Value::Integer(VUSERLOGGED(call.arg(0))); });
}
