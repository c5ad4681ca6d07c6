/*
 * Gives the FTP operations to script code through Class, where each method unpacks its arguments
 * and missing ones become nil. A public operation takes its names from its arguments or from
 * cRemoteFile and cLocalFile, then WithConnection runs it over a new client from NewClient
 * connected to cServer. Transfers go one file at a time through DownloadOne and UploadOne, which
 * raise OnStart, OnProgress for each block and OnComplete, and report failures as OnError. A
 * download is written into a PartialFile and renamed over its target only when whole. In this
 * class Connect and Disconnect only raise events and set lConnected.
 */
#include "shell/xftpfile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSysInfo>

#include "helpers/vtoolsdisk.h"

using xbase::MemberType;
using xbase::Value;

namespace {

// Error number raised with OnError when a download goes over max_download_.
constexpr int kTooLarge = 1003;

// Lets timers and repaints run between blocks (user input excluded, so no click re-enters a
// transfer); at most every few milliseconds, which keeps the window live at any speed.
void PumpEvents() {
  using Clock = std::chrono::steady_clock;
  // The time point starts at the clock's epoch, so the first call always pumps.
  static thread_local Clock::time_point last;
  const Clock::time_point now = Clock::now();
  // Returns without pumping when under 5 ms have passed since the last pump, or when there is no
  // application object.
  if (now - last < std::chrono::milliseconds(5) || QCoreApplication::instance() == nullptr) return;
  last = now;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The temporary file a download is written to, beside its target.
std::string PartialName(const std::string& target) {
  // Example: target "/data/x.dbf", host "pc1" and pid 42 give "/data/.x.dbf.pc1-42.part". Being in
  // the same folder, the later rename stays within one file system.
  const std::filesystem::path path(target);
  const std::string host = QSysInfo::machineHostName().toStdString();
  return (path.parent_path() / ("." + path.filename().string() + "." + host + "-" + std::to_string(getpid()) + ".part"))
      .string();
}

// Removes the temporary file unless it was kept (renamed over its target).
class PartialFile {
 public:
  explicit PartialFile(std::string path) : path_(std::move(path)) {}
  // Every early return in DownloadOne leaves no .part file behind, because the destructor closes
  // an open file and deletes the path unless Keep succeeded.
  ~PartialFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!kept_) std::remove(path_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // "wb" truncates a leftover part file that has the same name.
  bool Create() { return (file_ = std::fopen(path_.c_str(), "wb")) != nullptr; }
  // A short fwrite count counts as failure.
  bool Write(const std::string& bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size(); }
  // Closes the file and puts it in the target's place; false (errno set) when either fails.
  bool Keep(const std::string& target) {
    // file_ is nulled before the check so the destructor never closes it twice. When fclose or
    // rename fails, kept_ stays false and the destructor removes the part file.
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) return false;
    if (std::rename(path_.c_str(), target.c_str()) != 0) return false;
    kept_ = true;
    return true;
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool kept_ = false;
};

// The names of `names`, or of `fallback` reduced to base names when `names` gives none.
std::vector<std::string> NamesOr(const xbase::Value& names, const std::vector<std::string>& fallback, bool base) {
  // Example: names nil, fallback {"/UpdateV/x.udv"} and base true give {"x.udv"}.
  std::vector<std::string> list = FtpNameList(names);
  if (!list.empty()) return list;
  for (const std::string& name : fallback) list.push_back(base ? FtpBaseName(name) : name);
  return list;
}

// Falls back when k is past the end of the list or the entry is empty.
std::string At(const std::vector<std::string>& list, size_t k, const std::string& fallback) {
  return k < list.size() && !list[k].empty() ? list[k] : fallback;
}

}  // namespace

std::string FtpBaseName(const std::string& name) {
  // Example: "C:\dir\b.txt" gives "b.txt". A name with no separator comes back whole, and a
  // trailing separator gives "".
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::vector<std::string> FtpNameList(const xbase::Value& names) {
  std::vector<std::string> list;
  if (names.is_text()) {
    // An empty text gives an empty list; non-text entries in an array are skipped.
    if (!names.text().empty()) list.push_back(names.text());
  } else if (names.is_array()) {
    for (const Value& name : names.array())
      if (name.is_text()) list.push_back(name.text());
  }
  return list;
}

XFTPFile::XFTPFile(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {}

XFTPFile::~XFTPFile() = default;

std::shared_ptr<const xbase::ClassInfo> XFTPFile::Class() {
  static const auto info =
      xbase::ClassBuilder<XFTPFile>("XFTPFILE", XComponent::Class())
          .Data("cRemoteFile", MemberType::kAny, Value::Text(""))
          .Data("cLocalFile", MemberType::kAny, Value::Text(""))
          .Data("cUser", MemberType::kText, Value::Text(""))
          .Data("cPassword", MemberType::kText, Value::Text(""))
          .Data("cServer", MemberType::kText, Value::Text(""))
          .Data("nTransferType", MemberType::kNumber, Value::Integer(2))
          .Data("nBuffer", MemberType::kNumber, Value::Integer(16384))
          .Data("oWait", MemberType::kAny)
          .Data("lConnected", MemberType::kLogical, Value::Logical(false))
          .Method("Upload",
                  [](xbase::Object& self, std::span<const Value> a) {
                    // Missing arguments arrive as nil, which makes Upload fall back to the
                    // members.
                    return Value::Logical(static_cast<XFTPFile&>(self).Upload(a.size() > 0 ? a[0] : Value(),
                                                                              a.size() > 1 ? a[1] : Value()));
                  })
          .Method("Download",
                  [](xbase::Object& self, std::span<const Value> a) {
                    return Value::Logical(static_cast<XFTPFile&>(self).Download(a.size() > 0 ? a[0] : Value(),
                                                                                a.size() > 1 ? a[1] : Value()));
                  })
          .Method("File",
                  [](xbase::Object& self, std::span<const Value> a) {
                    return Value::Logical(static_cast<XFTPFile&>(self).File(a.empty() ? Value() : a[0]));
                  })
          .Method("Files",
                  [](xbase::Object& self, std::span<const Value> a) {
                    return Value::Logical(static_cast<XFTPFile&>(self).Files(a.empty() ? Value() : a[0]));
                  })
          .Method("Directory",
                  [](xbase::Object& self, std::span<const Value> a) {
                    // A mask that is not text becomes "", which still goes through NameAllowed.
                    const std::string mask = !a.empty() && a[0].is_text() ? a[0].text() : "";
                    Value list = Value::NewArray();
                    for (const std::string& name : static_cast<XFTPFile&>(self).Directory(mask))
                      list.array().push_back(Value::Text(name));
                    return list;
                  })
          .Method("Delete",
                  [](xbase::Object& self, std::span<const Value> a) {
                    const std::string mask = !a.empty() && a[0].is_text() ? a[0].text() : "";
                    return Value::Logical(static_cast<XFTPFile&>(self).Delete(mask));
                  })
          .Method("Connect",
                  [](xbase::Object& self, std::span<const Value>) {
                    static_cast<XFTPFile&>(self).Connect();
                    return Value();
                  })
          .Method("Disconnect",
                  [](xbase::Object& self, std::span<const Value>) {
                    static_cast<XFTPFile&>(self).Disconnect();
                    return Value();
                  })
          .Build();
  return info;
}

// False unless lConnected holds a logical .T.
bool XFTPFile::connected() const { return Get("lConnected").is_logical() && Get("lConnected").logical(); }

std::string XFTPFile::Text(std::string_view member) const {
  const Value value = Get(member);
  return value.is_text() ? value.text() : std::string();
}

std::unique_ptr<kit::FtpClient> XFTPFile::NewClient() const {
  auto client = std::make_unique<kit::FtpClient>();
  client->set_user(Text("cUser"));
  client->set_password(Text("cPassword"));
  const Value type = Get("nTransferType");
  // Only exactly 1 selects text; any other value, non-numbers included, selects binary (2).
  client->set_transfer_type(type.is_number() && type.number() == 1 ? 1 : 2);
  client->set_tls(tls_);
  client->set_connect_timeout(connect_timeout_);
  if (deadline_) client->set_deadline(*deadline_);
  return client;
}

void XFTPFile::RaiseError(int number, const std::string& text) {
  const Value args[] = {Value::Integer(number), Value::Text(text)};
  RaiseEvent("OnError", args);
}

void XFTPFile::RaiseClientError(const kit::FtpClient& client) { RaiseError(client.LastError(), client.ErrorDescription()); }

bool XFTPFile::NameAllowed(const std::string& name) {
  if (kit::FtpNameAllowed(name)) return true;
  RaiseError(kit::FtpClient::kRefusedName, "Nombre de archivo remoto no permitido.");
  return false;
}

template <class Work>
auto XFTPFile::WithConnection(Announce announce, Work work, decltype(work(std::declval<kit::FtpClient&>())) failed) {
  RaiseEvent("OnConnect");
  auto client = NewClient();
  auto result = failed;
  if (client->Open()) {
    if (announce == Announce::kAfterOpen) RaiseEvent("OnConnected");
    if (client->Connect(Text("cServer"))) {
      if (announce == Announce::kAfterConnect) RaiseEvent("OnConnected");
      result = work(*client);
    } else {
      RaiseClientError(*client);
    }
    client->Close();
  } else {
    RaiseClientError(*client);
  }
  RaiseEvent("OnDisConnect");
  return result;
}

bool XFTPFile::DownloadOne(kit::FtpClient& client, const std::string& remote, const std::string& local) {
  if (!NameAllowed(remote)) return false;
  const int handle = client.OpenFile(remote);
  if (handle == 0) {
    RaiseClientError(client);
    return false;
  }
  // The reported size is checked before any local file is made. Example: with max_download_ 1000
  // and a reported size of 1500, the download stops with kTooLarge.
  const int64_t size = client.GetFileSize(handle);
  if (max_download_ && size > *max_download_) {
    client.CloseFile(handle);
    RaiseError(kTooLarge, "El archivo remoto excede el tama\xF1o permitido.");
    return false;
  }
  const std::string target = helpers::NativeFileName(local);
  PartialFile partial(PartialName(target));
  if (!partial.Create()) {
    // errno is saved before CloseFile can change it.
    const int error = errno;
    client.CloseFile(handle);
    RaiseError(error, "");
    return false;
  }
  const Value start[] = {Value::Integer(size)};
  RaiseEvent("OnStart", start);
  const Value block_value = Get("nBuffer");
  // A non-number nBuffer or one below 1 gives 16384, and a fraction is truncated, so 4096.7 gives
  // 4096.
  const size_t block = block_value.is_number() && block_value.number() >= 1 ? static_cast<size_t>(block_value.number()) : 16384;
  std::string buffer;
  int64_t received = 0;
  bool whole = true;
  while (client.ReadFile(handle, buffer, block)) {
    received += static_cast<int64_t>(buffer.size());
    // Received bytes are counted as well, which catches a server that sends more than the size it
    // reported.
    if (max_download_ && received > *max_download_) {
      RaiseError(kTooLarge, "El archivo remoto excede el tama\xF1o permitido.");
      whole = false;
      break;
    }
    if (!partial.Write(buffer)) {
      // fwrite may leave errno at 0, in which case EIO is reported.
      RaiseError(errno != 0 ? errno : EIO, "");
      whole = false;
      break;
    }
    const Value progress[] = {Value::Integer(static_cast<int64_t>(buffer.size())), Value::Text(remote), Value::Text(local)};
    RaiseEvent("OnProgress", progress);
    PumpEvents();
  }
  // ReadFile returning false ends the loop; a nonzero LastError tells a failure apart from the end
  // of the file.
  if (whole && client.LastError() != 0) {
    RaiseClientError(client);
    whole = false;
  }
  client.CloseFile(handle);
  // Keep runs only for a whole file. Otherwise the destructor deletes the part file and the target
  // is left untouched.
  if (whole && !partial.Keep(target)) {
    RaiseError(errno != 0 ? errno : EIO, "");
    whole = false;
  }
  if (whole) RaiseEvent("OnComplete");
  return whole;
}

bool XFTPFile::UploadOne(kit::FtpClient& client, const std::string& local, const std::string& remote) {
  if (!NameAllowed(remote)) return false;
  const std::string source = helpers::NativeFileName(local);
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (in == nullptr) {
    RaiseError(errno, "");
    return false;
  }
  std::error_code size_error;
  // When the size cannot be read, OnStart gets 0 and the file is still sent.
  const auto size = std::filesystem::file_size(source, size_error);
  const Value start[] = {Value::Integer(size_error ? 0 : static_cast<int64_t>(size))};
  RaiseEvent("OnStart", start);
  bool whole = false;
  const int handle = client.OpenFileWrite(remote);
  // OpenFileWrite succeeds here with a handle above 0, whereas DownloadOne treats an OpenFile
  // handle of 0 as failure.
  if (handle > 0) {
    const Value block_value = Get("nBuffer");
    const size_t block = block_value.is_number() && block_value.number() >= 1 ? static_cast<size_t>(block_value.number()) : 16384;
    std::string buffer(block, '\0');
    whole = true;
    for (;;) {
      const size_t read = std::fread(buffer.data(), 1, block, in);
      // fread returning 0 means either end of file or an error, and ferror tells the two apart.
      if (read == 0) {
        if (std::ferror(in)) {
          RaiseError(errno != 0 ? errno : EIO, "");
          whole = false;
        }
        break;
      }
      if (!client.WriteFile(handle, buffer.data(), read)) {
        RaiseClientError(client);
        whole = false;
        break;
      }
      const Value progress[] = {Value::Integer(static_cast<int64_t>(read)), Value::Text(local), Value::Text(remote)};
      RaiseEvent("OnProgress", progress);
      PumpEvents();
    }
    // A CloseFile failure is reported only when no earlier error was, so one file gets at most one
    // OnError from here.
    if (!client.CloseFile(handle) && whole) {
      RaiseClientError(client);
      whole = false;
    }
  } else {
    RaiseClientError(client);
  }
  // in is closed on every path once it has been opened.
  std::fclose(in);
  if (whole) RaiseEvent("OnComplete");
  return whole;
}

bool XFTPFile::DownloadWith(kit::FtpClient& client, const Value& remote_names, const Value& local_names) {
  // Remote names come from the argument, or else from the local names as they are. Local names
  // come from the argument, or else from the remote names reduced to base names. Example: remote
  // "/UpdateV/x.udv" with local nil downloads to "x.udv".
  const auto remote = NamesOr(remote_names, FtpNameList(local_names), false);
  const auto local = NamesOr(local_names, remote, true);
  // An empty list gives false. The call stands before && whole, so every file is tried even after
  // a failure.
  bool whole = !remote.empty();
  for (size_t k = 0; k < remote.size(); ++k)
    whole = DownloadOne(client, remote[k], At(local, k, FtpBaseName(remote[k]))) && whole;
  return whole;
}

bool XFTPFile::UploadWith(kit::FtpClient& client, const Value& local_names, const Value& remote_names) {
  const auto local = NamesOr(local_names, FtpNameList(remote_names), false);
  const auto remote = NamesOr(remote_names, local, true);
  bool whole = !local.empty();
  // Mirror of DownloadWith: remote names missing from the argument are the local names reduced to
  // base names.
  for (size_t k = 0; k < local.size(); ++k) whole = UploadOne(client, local[k], At(remote, k, FtpBaseName(local[k]))) && whole;
  return whole;
}

bool XFTPFile::FilesWith(kit::FtpClient& client, const Value& remote) {
  bool any = false;
  for (const std::string& name : FtpNameList(remote)) {
    // A refused name is skipped after its OnError from NameAllowed; any becomes true as soon as
    // one name exists.
    if (!NameAllowed(name)) continue;
    if (client.Exists(name)) {
      any = true;
      PumpEvents();
    } else {
      RaiseClientError(client);
    }
  }
  return any;
}

bool XFTPFile::Upload(const Value& local, const Value& remote) {
  // A nil argument takes the member's value instead.
  const Value from = local.is_nil() ? Get("cLocalFile") : local;
  const Value to = remote.is_nil() ? Get("cRemoteFile") : remote;
  return WithConnection(Announce::kAfterConnect, [&](kit::FtpClient& client) { return UploadWith(client, from, to); }, false);
}

bool XFTPFile::Download(const Value& remote, const Value& local) {
  const Value from = remote.is_nil() ? Get("cRemoteFile") : remote;
  const Value to = local.is_nil() ? Get("cLocalFile") : local;
  return WithConnection(Announce::kAfterConnect, [&](kit::FtpClient& client) { return DownloadWith(client, from, to); }, false);
}

bool XFTPFile::File(const Value& remote) {
  const auto names = FtpNameList(remote.is_nil() ? Get("cRemoteFile") : remote);
  // The name is checked with kit::FtpNameAllowed rather than NameAllowed, so a refused name raises
  // no OnError and opens no connection.
  if (names.empty() || !kit::FtpNameAllowed(names.front())) return false;
  return WithConnection(Announce::kNever, [&](kit::FtpClient& client) { return client.Exists(names.front()); }, false);
}

bool XFTPFile::Files(const Value& remote) {
  const Value names = remote.is_nil() ? Get("cRemoteFile") : remote;
  return WithConnection(Announce::kAfterConnect, [&](kit::FtpClient& client) { return FilesWith(client, names); }, false);
}

std::vector<std::string> XFTPFile::Directory(const std::string& mask) {
  // The check comes before any connection, so a refused mask raises OnError but no OnConnect.
  if (!NameAllowed(mask)) return {};
  return WithConnection(Announce::kAfterOpen, [&](kit::FtpClient& client) { return client.Directory(mask); }, std::vector<std::string>{});
}

bool XFTPFile::Delete(const std::string& mask) {
  if (!NameAllowed(mask)) return false;
  return WithConnection(Announce::kAfterOpen, [&](kit::FtpClient& client) { return client.DeleteFile(mask); }, false);
}

void XFTPFile::Connect() {
  RaiseEvent("OnConnect");
  // The client is released when Connect returns, and only lConnected records whether Open
  // succeeded.
  auto client = NewClient();
  if (client->Open()) {
    RaiseEvent("OnConnected");
    Set("lConnected", Value::Logical(true));
  } else {
    RaiseClientError(*client);
    Set("lConnected", Value::Logical(false));
  }
}

void XFTPFile::Disconnect() {
  // Only the flag and the event change here; no client is closed.
  RaiseEvent("OnDisConnect");
  Set("lConnected", Value::Logical(false));
}
