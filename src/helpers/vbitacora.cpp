#include "helpers/vbitacora.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "helpers/vtoolsarray.h"
#include "helpers/vtoolsdisk.h"
#include "platform/kit/app/x_app_data.h"
#include "platform/os/env.h"
#include "platform/os/path.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/dates.h"

namespace {

using xbase::Value;

// The byte every writer of a log locks while it appends: far past any real length, below the
// region the OS layer keeps for share modes.
constexpr uint64_t kAppendLockOffset = (uint64_t{1} << 62) - 16;
// How long a writer waits for another writer's append (a few microseconds in practice).
constexpr auto kAppendLockWait = std::chrono::seconds(2);

std::span<const std::byte> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

std::string TimeText(xbase::Timestamp now) {
  const std::string key = xbase::TimestampToKey(now);  // yyyymmddhhmmssfff
  return key.substr(8, 2) + ":" + key.substr(10, 2) + ":" + key.substr(12, 2);
}

std::string HeaderLine() {
  const xbase::Timestamp now = xbase::Now();
  return "Bit\xE1" "cora: " + xbase::DateToText(xbase::TimestampDate(now)) + "-" + TimeText(now) + "\r\n";
}

bool WriteWhole(const std::string& native, std::string_view text) {
  std::unique_ptr<os::File> file;
  const os::OpenOptions truncate{os::Access::kReadWrite, os::Share::kDenyNone, os::Create::kTruncate};
  if (!os::Env::Default()->OpenFile(native, truncate, file).ok()) return false;
  return file->WriteAt(0, Bytes(text)).ok();
}

std::string UsersFolder() {
  const std::shared_ptr<kit::XAppData> settings = kit::XAppData::Current();
  if (settings && settings->HasMember("DIR_Usuarios")) {
    const Value folder = settings->Get("DIR_Usuarios");
    if (folder.is_text()) return folder.text();
  }
  return "";
}

// "bitacora.txt" in the program's folder (the current folder, the program's home).
std::string DefaultDebugFile() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string("bitacora.txt") : (folder / "bitacora.txt").string();
}

std::mutex debug_mutex;
std::string& DebugFileName() {
  static std::string name;
  return name;
}

}  // namespace

namespace helpers {

bool AppendToFile(const std::string& native_path, std::string_view bytes) {
  std::unique_ptr<os::File> file;
  const os::OpenOptions open{os::Access::kReadWrite, os::Share::kDenyNone, os::Create::kOpenOrCreate};
  if (!os::Env::Default()->OpenFile(native_path, open, file).ok()) return false;
  const auto deadline = std::chrono::steady_clock::now() + kAppendLockWait;
  while (!file->TryLock(kAppendLockOffset, 1, os::LockType::kExclusive).ok()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  uint64_t size = 0;
  const bool written = file->Size(size).ok() && file->WriteAt(size, Bytes(bytes)).ok();
  (void)file->Unlock(kAppendLockOffset, 1);
  return written;
}

std::string ActionText(const Value& xText) {
  if (xText.is_nil()) return "-----";
  if (xText.is_array()) return VARRAY2LIST(xText.array(), " ");
  if (xText.is_text()) return xText.text();
  try {
    return xbase::TextForm(xText);
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace helpers

vBitacora::vBitacora() : Object(Class()) {}

std::shared_ptr<const xbase::ClassInfo> vBitacora::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  static const auto info =
      xbase::ClassBuilder<vBitacora>("VBITACORA")
          .Data("cFileLog", xbase::MemberType::kText, Value::Text(""))
          .Data("cDir", xbase::MemberType::kText, Value::Text(""))
          .Method("New", [](O& o, Args a) {
            static_cast<vBitacora&>(o).New(!a.empty() && a[0].is_text() ? std::string_view(a[0].text()) : "Bitacora.txt");
            return Value::FromObject(o.shared_from_this());
          })
          .Method("Reset", [](O& o, Args) { static_cast<vBitacora&>(o).Reset(); return Value(); })
          .Method("Action", [](O& o, Args a) {
            static_cast<vBitacora&>(o).Action(a.empty() ? Value() : a[0]);
            return Value();
          })
          .Build();
  return info;
}

std::string vBitacora::FilePath() const {
  const std::string name = Get("cFileLog").text();
  if (name.empty()) return "";
  return helpers::NativeFileName(Get("cDir").text() + name);
}

void vBitacora::New(std::string_view cFileLog) {
  const std::string day = xbase::DateToKey(xbase::Today());
  Set("cFileLog", Value::Text(std::string(cFileLog) + "(" + day.substr(0, 4) + "-" + day.substr(4, 2) + "-" +
                              day.substr(6, 2) + ").txt"));
  Set("cDir", Value::Text(UsersFolder() + "Bitacoras\\"));
  (void)VMAKETREEDIR(Get("cDir").text());
  std::unique_ptr<os::File> file;
  const os::OpenOptions create_new{os::Access::kReadWrite, os::Share::kDenyNone, os::Create::kCreateNew};
  if (os::Env::Default()->OpenFile(FilePath(), create_new, file).ok()) {
    (void)file->WriteAt(0, Bytes(HeaderLine()));
  }
}

void vBitacora::Reset() {
  if (!FilePath().empty()) (void)WriteWhole(FilePath(), HeaderLine());
}

void vBitacora::Action(const Value& xText) {
  if (FilePath().empty()) return;
  (void)helpers::AppendToFile(FilePath(), TimeText(xbase::Now()) + ": " + helpers::ActionText(xText) + "\r\n");
}

std::string VFILELOGDEBUG(std::string_view cFileLog, bool lReset) {
  std::string name;
  {
    std::lock_guard lock(debug_mutex);
    DebugFileName() = cFileLog.empty() ? DefaultDebugFile() : std::string(cFileLog);
    name = DebugFileName();
  }
  if (lReset) (void)WriteWhole(helpers::NativeFileName(name), "Debug\r\n");
  return name;
}

void VLOGDEBUG(const Value& xText) {
  std::string name;
  {
    std::lock_guard lock(debug_mutex);
    if (DebugFileName().empty()) DebugFileName() = DefaultDebugFile();
    name = DebugFileName();
  }
  (void)helpers::AppendToFile(helpers::NativeFileName(name), helpers::ActionText(xText) + "\r\n");
}
