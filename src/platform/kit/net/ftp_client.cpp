/*
 * Drives FTP requests through one libcurl easy handle run inside one multi handle, so every
 * request, even a blocking one, advances in small steps through PumpUntil. One-shot requests (the
 * connect check, a size query, a delete, a listing) go through ResetRequest and then Perform. An
 * open remote file instead keeps the easy handle attached in transfer_, and ReadFile, WriteFile
 * and CloseFile pump it until their own condition holds. ResetRequest drops any open file, so a
 * one-shot request made while a file is open ends that file's transfer. Failures land in
 * last_error_ and error_text_ through Fail and TakeError, and each success clears them.
 */
#include "platform/kit/net/ftp_client.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>

#include <curl/curl.h>

namespace kit {

namespace {

// Casts the handles, which the header keeps as void*, back to libcurl's types.
CURL* Easy(void* handle) { return static_cast<CURL*>(handle); }
CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

// std::call_once makes curl_global_init run once per process, however many clients call Open.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Blocks of a listing or a file that arrive while nobody reads them wait here.
size_t AppendToText(char* data, size_t size, size_t count, void* target) {
  // Returning the full byte count tells libcurl the block was taken; any other count makes libcurl
  // fail the transfer.
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Sink for answers nobody wants: taking every byte lets the request run to its end.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Splits on '/' and skips empty parts, so "/a//b/" gives {"a", "b"} and an empty path gives none.
// The loop runs while start <= size so that the part after the last slash is kept.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Percent-encodes one path part; if libcurl returns null, the part becomes empty.
std::string Escape(CURL* easy, const std::string& part) {
  char* escaped = curl_easy_escape(easy, part.c_str(), static_cast<int>(part.size()));
  std::string text = escaped != nullptr ? escaped : "";
  curl_free(escaped);
  return text;
}

}  // namespace

// State of one request as the pump sees it. PumpUntil sets done and result when libcurl reports
// the easy handle finished, and moved counts bytes passed to or from libcurl. size is the size
// Exists found, or -1. Perform uses a local Transfer only for done and result.
struct FtpClient::Transfer {
  int handle = 0;
  bool upload = false;
  bool done = false;
  int result = 0;
  long response = 0;
  int64_t size = -1;
  int64_t moved = 0;
  // Download: bytes received and not read yet, from `offset` on.
  std::string pending;
  size_t offset = 0;
  // Upload: bytes handed over and not sent yet; `finishing` once the file is closed; `asked`
  // once libcurl asked for data (the server accepted the file).
  std::string outgoing;
  size_t out_offset = 0;
  bool finishing = false;
  bool asked = false;
  bool paused = false;

  size_t available() const { return pending.size() - offset; }

  // Download callback that appends each block to pending. A fully read buffer is reset first. Once
  // more than 1 MiB (1 << 20) has been read from its front, that part is erased, so pending does
  // not hold the whole file while the reader keeps up.
  static size_t Receive(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    if (transfer->offset > 0 && transfer->offset == transfer->pending.size()) {
      transfer->pending.clear();
      transfer->offset = 0;
    }
    if (transfer->offset > (1u << 20)) {
      transfer->pending.erase(0, transfer->offset);
      transfer->offset = 0;
    }
    transfer->pending.append(data, size * count);
    transfer->moved += static_cast<int64_t>(size * count);
    return size * count;
  }

  // Upload callback that copies as much of outgoing as fits in libcurl's buffer. With nothing
  // queued it returns 0, which ends the upload, but only after CloseFile has set finishing.
  // Otherwise it pauses the handle and marks paused, so the next WriteFile or CloseFile resumes
  // it.
  static size_t Send(char* buffer, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    transfer->asked = true;
    const size_t left = transfer->outgoing.size() - transfer->out_offset;
    if (left == 0) {
      if (transfer->finishing) return 0;
      transfer->paused = true;
      return CURL_READFUNC_PAUSE;
    }
    const size_t taken = std::min(left, size * count);
    std::memcpy(buffer, transfer->outgoing.data() + transfer->out_offset, taken);
    transfer->out_offset += taken;
    transfer->moved += static_cast<int64_t>(taken);
    // Once every queued byte has been handed over the buffer is emptied, which WriteFile's wait
    // checks through outgoing.empty().
    if (transfer->out_offset == transfer->outgoing.size()) {
      transfer->outgoing.clear();
      transfer->out_offset = 0;
    }
    return taken;
  }
};

FtpClient::FtpClient() = default;

FtpClient::~FtpClient() { Close(); }

// Can be called again: existing handles are kept, only a missing one is created, and success
// clears the last error.
bool FtpClient::Open() {
  GlobalInit();
  if (easy_ == nullptr) easy_ = curl_easy_init();
  if (multi_ == nullptr) multi_ = curl_multi_init();
  if (easy_ == nullptr || multi_ == nullptr) return Fail(CURLE_FAILED_INIT, "No se pudo iniciar el cliente FTP.");
  last_error_ = 0;
  error_text_.clear();
  return true;
}

// Connect first resets connected_, so a failed attempt leaves the client disconnected. The host is
// refused when it holds blanks, control characters, DEL, '/', '@' or '\\', so it cannot add a path
// or a user part to the URL.
bool FtpClient::Connect(std::string_view server) {
  connected_ = false;
  if (easy_ == nullptr && !Open()) return false;
  std::string host(server);
  if (host.rfind("ftp://", 0) == 0) host.erase(0, 6);
  while (!host.empty() && host.back() == '/') host.pop_back();
  const bool bad = host.empty() || std::any_of(host.begin(), host.end(), [](unsigned char c) {
                     return c <= ' ' || c == '/' || c == '@' || c == '\\' || c == 127;
                   });
  if (bad) return Fail(CURLE_URL_MALFORMAT, "Direcci\xF3n de servidor FTP no v\xE1lida.");
  host_ = host;
  ResetRequest();
  curl_easy_setopt(Easy(easy_), CURLOPT_URL, ("ftp://" + host_ + "/").c_str());
  // Without a body the request only logs in and asks for the root folder, which checks both
  // reaching the server and the login; connected_ holds only if this succeeds.
  curl_easy_setopt(Easy(easy_), CURLOPT_NOBODY, 1L);
  connected_ = Perform();
  return connected_;
}

// The easy handle is detached from the multi handle before both are freed, and an open file is
// dropped without being finished. Afterwards both handles are null, so Connect calls Open again.
void FtpClient::Close() {
  if (transfer_ != nullptr && multi_ != nullptr) curl_multi_remove_handle(Multi(multi_), Easy(easy_));
  transfer_.reset();
  if (easy_ != nullptr) curl_easy_cleanup(Easy(easy_));
  if (multi_ != nullptr) curl_multi_cleanup(Multi(multi_));
  easy_ = nullptr;
  multi_ = nullptr;
  connected_ = false;
}

std::optional<std::string> FtpClient::RemoteUrl(std::string_view remote) const {
  if (!FtpNameAllowed(remote)) return std::nullopt;
  const auto parts = SplitPath(remote);
  std::string url = "ftp://" + host_ + "/";
  if (!remote.empty() && remote.front() == '/') url += "%2F";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) url += '/';
    url += Escape(Easy(easy_), parts[i]);
  }
  if (!parts.empty() && remote.back() == '/') url += '/';
  return url;
}

// Check made before every name-based request: without a connection it fails with kNotConnected,
// and for a refused name with kRefusedName. Once it passes, callers can dereference
// RemoteUrl(remote) directly.
bool FtpClient::CheckName(std::string_view remote) {
  if (!connected_ || easy_ == nullptr) return Fail(kNotConnected, "No hay conexi\xF3n con el servidor FTP.");
  if (RemoteUrl(remote)) return true;
  return Fail(kRefusedName, "Nombre de archivo remoto no permitido.");
}

// Success only means the server answered a body-less request for the name. The size is libcurl's
// content length, which stays -1 when the server gave none.
bool FtpClient::Exists(std::string_view remote, int64_t* size) {
  if (!CheckName(remote)) return false;
  ResetRequest();
  curl_easy_setopt(Easy(easy_), CURLOPT_URL, RemoteUrl(remote)->c_str());
  curl_easy_setopt(Easy(easy_), CURLOPT_NOBODY, 1L);
  if (!Perform()) return false;
  curl_off_t length = -1;
  curl_easy_getinfo(Easy(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (size != nullptr) *size = length;
  return true;
}

// Any open file is closed first. Exists runs as a request of its own to learn the size, then the
// download is set up and attached; no data moves until ReadFile pumps. Handles count up from 1, so
// 0 can mean failure.
int FtpClient::OpenFile(std::string_view remote) {
  if (transfer_ != nullptr) CloseFile(transfer_->handle);
  int64_t size = -1;
  if (!Exists(remote, &size)) return 0;
  ResetRequest();
  transfer_ = std::make_unique<Transfer>();
  transfer_->handle = next_handle_++;
  transfer_->size = size;
  curl_easy_setopt(Easy(easy_), CURLOPT_URL, RemoteUrl(remote)->c_str());
  curl_easy_setopt(Easy(easy_), CURLOPT_WRITEFUNCTION, &Transfer::Receive);
  curl_easy_setopt(Easy(easy_), CURLOPT_WRITEDATA, transfer_.get());
  curl_multi_add_handle(Multi(multi_), Easy(easy_));
  return transfer_->handle;
}

// Any open file is closed first; no request checks that the file exists before the upload is set
// up and attached.
int FtpClient::OpenFileWrite(std::string_view remote) {
  if (transfer_ != nullptr) CloseFile(transfer_->handle);
  if (!CheckName(remote)) return 0;
  ResetRequest();
  transfer_ = std::make_unique<Transfer>();
  transfer_->handle = next_handle_++;
  transfer_->upload = true;
  curl_easy_setopt(Easy(easy_), CURLOPT_URL, RemoteUrl(remote)->c_str());
  curl_easy_setopt(Easy(easy_), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(Easy(easy_), CURLOPT_READFUNCTION, &Transfer::Send);
  curl_easy_setopt(Easy(easy_), CURLOPT_READDATA, transfer_.get());
  curl_multi_add_handle(Multi(multi_), Easy(easy_));
  // The server accepts the file when libcurl starts asking for its bytes.
  PumpUntil(*transfer_, [](const Transfer& transfer) { return transfer.asked; });
  // If the request ended before libcurl asked for data, the server refused the file or the
  // connection failed. FinishTransfer then records the error and no handle is given out.
  if (transfer_->done) {
    FinishTransfer();
    return 0;
  }
  return transfer_->handle;
}

// Serves bytes from pending and pumps only while fewer than count are buffered and the download is
// still running. When nothing is left, it tells the ends apart: a libcurl error, a size different
// from what Exists found (kShortTransfer), or a clean end that clears the last error. The file
// stays open until CloseFile.
bool FtpClient::ReadFile(int handle, std::string& buffer, size_t count) {
  buffer.clear();
  if (transfer_ == nullptr || transfer_->handle != handle || transfer_->upload || count == 0) return false;
  if (transfer_->available() < count && !transfer_->done) {
    // Each pump adds at most one of libcurl's blocks, so the wait ends near `count` bytes.
    PumpUntil(*transfer_, [count](const Transfer& transfer) { return transfer.available() >= count; });
  }
  // E.g. with count 4096 and 10000 buffered, 4096 bytes are returned and offset moves on; after
  // the end, a last 1000 bytes still come out before false.
  const size_t taken = std::min(count, transfer_->available());
  if (taken > 0) {
    buffer.assign(transfer_->pending, transfer_->offset, taken);
    transfer_->offset += taken;
    return true;
  }
  if (transfer_->result != CURLE_OK) {
    TakeError(transfer_->result);
    return false;
  }
  // Checked only when the size was known: size 5000 with 4200 moved fails, and the text gives both
  // numbers.
  if (transfer_->size >= 0 && transfer_->moved != transfer_->size) {
    Fail(kShortTransfer, "La transferencia se interrumpi\xF3: se recibieron " + std::to_string(transfer_->moved) + " de " +
                             std::to_string(transfer_->size) + " bytes.");
    return false;
  }
  last_error_ = 0;
  error_text_.clear();
  return false;
}

// Queues the data, resumes libcurl if Send had paused it, and pumps until Send has taken
// everything and paused again for more, or the transfer ended. A transfer that has already ended
// counts as a failure even if it reported success, since no more bytes can be sent.
bool FtpClient::WriteFile(int handle, const char* data, size_t count) {
  if (transfer_ == nullptr || transfer_->handle != handle || !transfer_->upload) return false;
  if (transfer_->done) {
    TakeError(transfer_->result == CURLE_OK ? CURLE_SEND_ERROR : transfer_->result);
    return false;
  }
  transfer_->outgoing.append(data, count);
  if (transfer_->paused) {
    transfer_->paused = false;
    curl_easy_pause(Easy(easy_), CURLPAUSE_CONT);
  }
  PumpUntil(*transfer_, [](const Transfer& transfer) { return transfer.outgoing.empty() && transfer.paused; });
  if (transfer_->done && transfer_->result != CURLE_OK) {
    TakeError(transfer_->result);
    return false;
  }
  return true;
}

// For an unfinished upload, finishing makes Send return 0 once outgoing is drained, which ends the
// upload. The pump then waits for libcurl to report the request done, so the server's answer
// decides the result. A download is not pumped: FinishTransfer drops it as it stands.
bool FtpClient::CloseFile(int handle) {
  if (transfer_ == nullptr || transfer_->handle != handle) return false;
  if (transfer_->upload && !transfer_->done) {
    transfer_->finishing = true;
    if (transfer_->paused) {
      transfer_->paused = false;
      curl_easy_pause(Easy(easy_), CURLPAUSE_CONT);
    }
    PumpUntil(*transfer_, [](const Transfer&) { return false; });
  }
  return FinishTransfer();
}

// Uploads never set a size, so they report -1.
int64_t FtpClient::GetFileSize(int handle) const {
  if (transfer_ == nullptr || transfer_->handle != handle) return -1;
  return transfer_->size;
}

// A name with no part or a trailing '/' names a folder and is refused. The request only enters the
// file's folder without a body, and then sends DELE with the last part: "a/b/c.txt" enters a/b/
// and sends "DELE c.txt".
bool FtpClient::DeleteFile(std::string_view remote) {
  if (!CheckName(remote)) return false;
  const auto parts = SplitPath(remote);
  if (parts.empty() || remote.back() == '/') return Fail(kRefusedName, "Nombre de archivo remoto no permitido.");
  // The DELE goes after libcurl has entered the file's folder (an after-transfer command).
  const size_t slash = remote.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view() : remote.substr(0, slash + 1));
  ResetRequest();
  curl_easy_setopt(Easy(easy_), CURLOPT_URL, RemoteUrl(folder)->c_str());
  curl_easy_setopt(Easy(easy_), CURLOPT_NOBODY, 1L);
  curl_slist* commands = curl_slist_append(nullptr, ("DELE " + parts.back()).c_str());
  curl_easy_setopt(Easy(easy_), CURLOPT_POSTQUOTE, commands);
  const bool deleted = Perform();
  // The option is cleared before the list is freed, so the easy handle keeps no pointer to freed
  // memory.
  curl_easy_setopt(Easy(easy_), CURLOPT_POSTQUOTE, nullptr);
  curl_slist_free_all(commands);
  return deleted;
}

std::vector<std::string> FtpClient::Directory(std::string_view mask) {
  std::vector<std::string> names;
  if (!CheckName(mask)) return names;
  const size_t slash = mask.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view() : mask.substr(0, slash + 1));
  const std::string pattern(slash == std::string_view::npos ? mask : mask.substr(slash + 1));
  std::string listing;
  ResetRequest();
  curl_easy_setopt(Easy(easy_), CURLOPT_URL, RemoteUrl(folder)->c_str());
  curl_easy_setopt(Easy(easy_), CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(Easy(easy_), CURLOPT_WRITEFUNCTION, &AppendToText);
  curl_easy_setopt(Easy(easy_), CURLOPT_WRITEDATA, &listing);
  if (!Perform()) return names;
  // Each line of the listing is one name. A trailing CR is dropped, any path the server puts in
  // front is cut at its last '/', and empty lines are skipped.
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string name = listing.substr(start, end - start);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    const size_t base = name.rfind('/');
    if (base != std::string::npos) name.erase(0, base + 1);
    if (!name.empty() && (pattern.empty() || FtpMaskMatches(pattern, name))) names.push_back(name);
    start = end + 1;
  }
  return names;
}

// Resets the easy handle to the client's settings before each request. Any open file is detached
// and dropped first, because its handle is reused. The error buffer is emptied, so TakeError uses
// it only if this request wrote to it.
void FtpClient::ResetRequest() {
  if (transfer_ != nullptr) {  // a file still open is dropped
    curl_multi_remove_handle(Multi(multi_), Easy(easy_));
    transfer_.reset();
  }
  CURL* easy = Easy(easy_);
  curl_easy_reset(easy);
  error_buffer_[0] = '\0';
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
  // What a request answers goes nowhere unless the request says where.
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Discard);
  // Credentials go to libcurl only when a user is set; otherwise none are passed.
  if (!user_.empty()) curl_easy_setopt(easy, CURLOPT_USERNAME, user_.c_str());
  if (!user_.empty()) curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_.count()));
  // The request ends if the server takes more than 10 s to reply, or if the transfer stays below 1
  // byte per second for 10 s.
  curl_easy_setopt(easy, CURLOPT_FTP_RESPONSE_TIMEOUT, 10L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 10L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  // Type 1 asks for text mode; any other value transfers in binary.
  curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, transfer_type_ == 1 ? 1L : 0L);
  const long tls = tls_ == FtpTls::kRequire ? CURLUSESSL_ALL : tls_ == FtpTls::kTry ? CURLUSESSL_TRY : CURLUSESSL_NONE;
  curl_easy_setopt(easy, CURLOPT_USE_SSL, tls);
  // With a deadline, the whole request gets the time left, but at least 1 ms, since 0 would mean
  // no limit to libcurl. The connect timeout is cut to that time when it is shorter.
  if (deadline_) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now()).count();
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(left, 1)));
    if (left < connect_timeout_.count())
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(left, 1)));
  }
}

// Refuses at once once the deadline has passed. Otherwise it attaches the handle and pumps with a
// condition that never holds, so only completion stops the loop, then detaches the handle; a local
// Transfer carries the result.
bool FtpClient::Perform() {
  if (deadline_ && std::chrono::steady_clock::now() >= *deadline_)
    return Fail(CURLE_OPERATION_TIMEDOUT, "Se agot\xF3 el tiempo de espera del servidor FTP.");
  Transfer request;
  curl_multi_add_handle(Multi(multi_), Easy(easy_));
  PumpUntil(request, [](const Transfer&) { return false; });
  const int result = request.result;
  curl_multi_remove_handle(Multi(multi_), Easy(easy_));
  if (result != CURLE_OK) {
    TakeError(result);
    return false;
  }
  last_error_ = 0;
  error_text_.clear();
  return true;
}

// Each round runs curl_multi_perform and reads the completion messages. easy_ is the only handle
// the client ever adds, so a DONE message belongs to this transfer. The round then checks again
// and waits up to 50 ms for socket activity. The return value tells whether the request ended.
bool FtpClient::PumpUntil(Transfer& transfer, const std::function<bool(const Transfer&)>& ready) {
  CURLM* multi = Multi(multi_);
  while (!transfer.done && !ready(transfer)) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        transfer.done = true;
        transfer.result = message->data.result;
      }
    }
    if (transfer.done || ready(transfer)) break;
    curl_multi_poll(multi, nullptr, 0, 50, nullptr);
  }
  return transfer.done;
}

// Detaches and drops the open file. It returns true only when libcurl finished the file without
// error. A transfer not yet done counts as aborted, which returns false but leaves the last error
// as it was.
bool FtpClient::FinishTransfer() {
  if (transfer_ == nullptr) return false;
  const bool whole = transfer_->done && transfer_->result == CURLE_OK;
  const int result = transfer_->done ? transfer_->result : CURLE_ABORTED_BY_CALLBACK;
  curl_multi_remove_handle(Multi(multi_), Easy(easy_));
  transfer_.reset();
  if (!whole) {
    // A download closed before its end is simply dropped; only a failure is an error.
    if (result != CURLE_ABORTED_BY_CALLBACK) TakeError(result);
    return false;
  }
  last_error_ = 0;
  error_text_.clear();
  return true;
}

// Returns false so that callers can write return Fail(...).
bool FtpClient::Fail(int code, std::string text) {
  last_error_ = code;
  error_text_ = std::move(text);
  return false;
}

// Prefers libcurl's detailed message in error_buffer_ over the general text for the code, and
// appends the server's last reply code when there is one.
void FtpClient::TakeError(int code) {
  long response = 0;
  if (easy_ != nullptr) curl_easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &response);
  std::string text = error_buffer_[0] != '\0' ? std::string(error_buffer_) : curl_easy_strerror(static_cast<CURLcode>(code));
  if (response > 0) text += " (respuesta del servidor " + std::to_string(response) + ")";
  Fail(code, std::move(text));
}

// Refuses CR, LF and NUL, and any part that is exactly ".." between '/' or '\\'. The view has
// length 3 so that NUL is in the set. E.g. "a/../b" and "a\\..\\b" fail, while "a/..b" and ""
// pass.
bool FtpNameAllowed(std::string_view name) {
  if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool FtpMaskMatches(std::string_view mask, std::string_view name) {
  // Iterative wildcard match with one back-track point for the last "*".
  size_t m = 0, n = 0, star = std::string_view::npos, mark = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    // '?' takes any one character; other characters compare without case.
    if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && same(mask[m], name[n])))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // E.g. "*.txt" against "a.txt": '.' fails against 'a', the star takes 'a', and ".txt" matches
  // the rest, so m reaches the mask's end.
  return m == mask.size();
}

}  // namespace kit
