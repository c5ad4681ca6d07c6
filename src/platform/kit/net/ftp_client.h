#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// How a connection treats TLS: kTry uses explicit TLS when the server offers it, kRequire
// refuses a server without it, kNone never asks. Certificates are always verified.
enum class FtpTls { kTry, kRequire, kNone };

// The kit's FTP client, on libcurl in passive mode. One client keeps one connection between its
// operations (libcurl reuses it while the client lives); one remote file is open at a time.
// Reading and writing a remote file are pulled and pushed block by block, so the caller decides
// what happens between blocks (progress, pumping events).
//
// Remote names are paths on the server: "/UpdateV/x.udv" is absolute, "x.udv" is relative to the
// login folder. Every part is percent-encoded; a name holding CR, LF, NUL or a ".." part is
// refused before any request. The password goes to libcurl as an option only: it is never part
// of a URL, an error text or a trace.
//
// Errors: LastError() is the libcurl code of the last failed operation (0 when it succeeded, or
// kRefusedName for a refused name); ErrorDescription() its text (code page 1252), with the
// server's reply code.
class FtpClient {
 public:
  static constexpr int kRefusedName = 1000;
  static constexpr int kNotConnected = 1001;
  static constexpr int kShortTransfer = 1002;

  FtpClient();
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  void set_user(std::string user) { user_ = std::move(user); }
  void set_password(std::string password) { password_ = std::move(password); }
  // 2 binary (the default), 1 text.
  void set_transfer_type(int type) { transfer_type_ = type; }
  void set_tls(FtpTls tls) { tls_ = tls; }
  // The time a connection may take to be made (5 s by default).
  void set_connect_timeout(std::chrono::milliseconds timeout) { connect_timeout_ = timeout; }
  // A moment after which every request of this client fails at once (none by default).
  void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }

  // Prepares the client (libcurl's handles); false when that fails.
  bool Open();
  // Connects to `server` ("host" or "host:port", an "ftp://" in front is ignored) and logs in;
  // false when the server cannot be reached or refuses the login.
  bool Connect(std::string_view server);
  // Ends the connection and closes any open remote file.
  void Close();
  bool connected() const { return connected_; }

  // Opens a remote file for reading: a handle > 0, or 0 when it cannot be read (a missing file
  // gives 0 with LastError() 78).
  int OpenFile(std::string_view remote);
  // Whether a remote file exists, asking for its size only; `size` takes it when known.
  bool Exists(std::string_view remote, int64_t* size = nullptr);
  // Opens a remote file for writing (it is created or replaced): a handle > 0, or 0 when the
  // server refuses it.
  int OpenFileWrite(std::string_view remote);
  // Reads up to `count` bytes of the file into `buffer` (replacing its contents): true while it
  // delivered data; false at the end of the file or on an error (LastError() tells which: 0 at
  // the end).
  bool ReadFile(int handle, std::string& buffer, size_t count);
  // Sends `count` bytes to the file opened for writing; false when the transfer failed.
  bool WriteFile(int handle, const char* data, size_t count);
  // Ends the transfer of the file; for a file being written, true when the server took it whole.
  bool CloseFile(int handle);
  // The size the server gives for the open file, or -1 when unknown.
  int64_t GetFileSize(int handle) const;
  // Deletes a remote file; true when the server deleted it.
  bool DeleteFile(std::string_view remote);
  // The names in the remote folder of `mask` ("dir/*.dbf", "*.txt", "dir/") that match its last
  // part (wildcards "*" and "?", case ignored); empty on failure.
  std::vector<std::string> Directory(std::string_view mask);

  int LastError() const { return last_error_; }
  std::string ErrorDescription() const { return error_text_; }

  // The URL of `remote` on the connected server, every part percent-encoded; nullopt when the
  // name is refused.
  std::optional<std::string> RemoteUrl(std::string_view remote) const;

 private:
  struct Transfer;

  void ResetRequest();
  bool Perform();
  bool Fail(int code, std::string text);
  void TakeError(int code);
  bool PumpUntil(Transfer& transfer, const std::function<bool(const Transfer&)>& ready);
  bool FinishTransfer();
  bool CheckName(std::string_view remote);

  std::string user_;
  std::string password_;
  int transfer_type_ = 2;
  FtpTls tls_ = FtpTls::kTry;
  std::chrono::milliseconds connect_timeout_{5000};
  std::optional<std::chrono::steady_clock::time_point> deadline_;

  void* easy_ = nullptr;   // CURL*
  void* multi_ = nullptr;  // CURLM*
  std::string host_;       // "host" or "host:port"
  bool connected_ = false;
  std::unique_ptr<Transfer> transfer_;
  int next_handle_ = 1;
  int last_error_ = 0;
  std::string error_text_;
  char error_buffer_[256] = {};
};

// Whether a remote name may be asked of a server: no CR, LF or NUL, and no ".." part between
// "/" or "\" (a server on Windows takes both as separators).
bool FtpNameAllowed(std::string_view name);

// Whether `name` matches `mask` with "*" and "?", case ignored.
bool FtpMaskMatches(std::string_view mask, std::string_view name);

}  // namespace kit
