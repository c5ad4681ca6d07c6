#include "helpers/vfile.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <span>

#include "helpers/vtoolsdisk.h"
#include "platform/xbase/error.h"

namespace {

using xbase::MemberType;
using xbase::Value;

// Handle numbers for hFile: unique in the process, never 0 or -1.
std::atomic<int64_t> next_handle{1};

os::OpenOptions OptionsForMode(int mode) {
  os::OpenOptions options;
  options.access = (mode & 3) == 0 ? os::Access::kRead : os::Access::kReadWrite;
  switch (mode & 0x70) {
    case 16:
      options.share = os::Share::kExclusive;
      break;
    case 32:
      options.share = os::Share::kDenyWrite;
      break;
    case 48:
      options.share = os::Share::kDenyRead;
      break;
    default:  // 0 (compatibility) and 64 let others read and write
      options.share = os::Share::kDenyNone;
      break;
  }
  return options;
}

std::span<std::byte> AsBytes(std::string& buffer) {
  return {reinterpret_cast<std::byte*>(buffer.data()), buffer.size()};
}

std::string LittleEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFFu);
  return out;
}

// --- the language's view -------------------------------------------------------------------

vFile& Self(xbase::Object& self) { return static_cast<vFile&>(self); }

double Number(std::span<const Value> args, size_t index, double fallback) {
  if (index >= args.size() || args[index].is_nil()) return fallback;
  if (!args[index].is_number()) xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "VFILE");
  const double number = args[index].number();
  if (!std::isfinite(number)) return fallback;
  return std::trunc(std::fmax(-9e15, std::fmin(9e15, number)));
}

std::string_view Text(std::span<const Value> args, size_t index, std::string_view fallback = {}) {
  if (index >= args.size() || args[index].is_nil()) return fallback;
  if (!args[index].is_text()) xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "VFILE");
  return args[index].text();
}

Value FileInteger(int64_t number) { return Value::Integer(number); }

}  // namespace

vFile::vFile(os::Env* env) : Object(Class()), env_(env) {}

vFile::~vFile() = default;

std::shared_ptr<const xbase::ClassInfo> vFile::Class() {
  using Args = std::span<const Value>;
  using O = xbase::Object;
  static const auto info =
      xbase::ClassBuilder<vFile>("VFILE")
          .Property("cName", MemberType::kText, [](const vFile& f) { return Value::Text(f.cName()); }, nullptr)
          .Property("hFile", MemberType::kNumber, [](const vFile& f) { return FileInteger(f.hFile()); }, nullptr)
          .Property("nLen", MemberType::kNumber, [](const vFile& f) { return FileInteger(f.nLen()); }, nullptr)
          .Property("nBufferLen", MemberType::kNumber, [](const vFile& f) { return FileInteger(f.nBufferLen()); },
                    [](vFile& f, const Value& v) {
                      f.buffer_length_ = std::max<int64_t>(1, int64_t(std::fmin(1e9, std::fmax(1, v.number()))));
                    })
          .Property("nMode", MemberType::kNumber, [](const vFile& f) { return FileInteger(f.nMode()); }, nullptr)
          .Property("nError", MemberType::kNumber, [](const vFile& f) { return FileInteger(f.nError()); }, nullptr)
          .Method("New", [](O& o, Args a) {
            Self(o).New(Text(a, 0), int(Number(a, 1, 0)));
            return Value::FromObject(o.shared_from_this());
          })
          .Method("Create", [](O& o, Args a) {
            Self(o).Create(Text(a, 0), int(Number(a, 1, 0)));
            return Value::FromObject(o.shared_from_this());
          })
          .Method("Open", [](O& o, Args) { return Value::Logical(Self(o).Open()); })
          .Method("Close", [](O& o, Args) { Self(o).Close(); return Value(); })
          .Method("End", [](O& o, Args) { Self(o).Close(); return Value(); })
          .Method("Skip", [](O& o, Args a) { Self(o).Skip(int64_t(Number(a, 0, 1))); return Value(); })
          .Method("GoTo", [](O& o, Args a) { Self(o).GoTo(int64_t(Number(a, 0, 0))); return Value(); })
          .Method("GoTop", [](O& o, Args) { Self(o).GoTop(); return Value(); })
          .Method("GoBottom", [](O& o, Args) { Self(o).GoBottom(); return Value(); })
          .Method("lEoF", [](O& o, Args) { return Value::Logical(Self(o).lEoF()); })
          .Method("lBoF", [](O& o, Args) { return Value::Logical(Self(o).lBoF()); })
          .Method("nGetByte", [](O& o, Args) { return FileInteger(Self(o).nGetByte()); })
          .Method("nGetWord", [](O& o, Args) { return FileInteger(Self(o).nGetWord()); })
          .Method("nGetDWord", [](O& o, Args) { return FileInteger(Self(o).nGetDWord()); })
          .Method("nGetQWord", [](O& o, Args) { return Value::Number(Self(o).nGetQWord()); })
          .Method("nGetLong", [](O& o, Args a) {
            const std::optional<std::string> bytes = Self(o).nGetLong(int64_t(Number(a, 0, 8)));
            return bytes ? Value::Text(*bytes) : FileInteger(-1);
          })
          .Method("cGetStr", [](O& o, Args a) { return Value::Text(Self(o).cGetStr(int64_t(Number(a, 0, 0)))); })
          .Method("PutByte", [](O& o, Args a) { return FileInteger(Self(o).PutByte(int(Number(a, 0, 0)))); })
          .Method("PutWord", [](O& o, Args a) { return FileInteger(Self(o).PutWord(int(Number(a, 0, 0)))); })
          .Method("PutStr", [](O& o, Args a) { return FileInteger(Self(o).PutStr(Text(a, 0))); })
          .Method("AppByte", [](O& o, Args a) { return FileInteger(Self(o).AppByte(int(Number(a, 0, 0)))); })
          .Method("AppWord", [](O& o, Args a) { return FileInteger(Self(o).AppWord(int(Number(a, 0, 0)))); })
          .Method("AppStr", [](O& o, Args a) { return FileInteger(Self(o).AppStr(Text(a, 0))); })
          .Method("nRecNo", [](O& o, Args) { return FileInteger(Self(o).nRecNo()); })
          .Method("Count", [](O& o, Args a) { return FileInteger(Self(o).Count(Text(a, 0, "\r\n"))); })
          .Method("Seek", [](O& o, Args a) {
            return Value::Logical(Self(o).Seek(Text(a, 0), int(Number(a, 1, 0)), int(Number(a, 2, 0))));
          })
          .Method("DelBytes", [](O& o, Args a) { return Value::Logical(Self(o).DelBytes(int64_t(Number(a, 0, 0)))); })
          .Method("InsBytes", [](O& o, Args a) { return Value::Logical(Self(o).InsBytes(int64_t(Number(a, 0, 0)))); })
          .Method("ReadLine", [](O& o, Args) { return Value::Text(Self(o).ReadLine()); })
          .Build();
  return info;
}

void vFile::OpenNative(int mode) {
  mode_ = mode;
  position_ = 0;
  length_ = 0;
  std::unique_ptr<os::File> file;
  os::Status status;
  if (env_->FileExists(native_)) {
    status = env_->OpenFile(native_, OptionsForMode(mode), file);
  } else {
    // A new file is open for reading and writing; nMode is its attributes (none on this system).
    status = env_->OpenFile(native_, {os::Access::kReadWrite, os::Share::kDenyNone, os::Create::kCreateNew}, file);
  }
  error_ = WindowsErrorCode(status);
  if (!status.ok()) {
    handle_ = -1;
    return;
  }
  uint64_t size = 0;
  const bool size_known = file->Size(size).ok() && size > 0;
  if (size_known) length_ = int64_t(size);
  file_ = std::move(file);
  handle_ = next_handle++;
  // Files of /proc and the like report no size: a first byte that can be read makes nLen
  // follow what the reads find (see ReadAt).
  if (!size_known) {
    std::string probe;
    ReadAt(0, probe, 1);
  }
}

void vFile::New(std::string_view cFileName, int nMode) {
  Close();
  name_ = std::string(cFileName);
  native_ = helpers::NativeFileName(cFileName);
  buffer_length_ = 2048;
  OpenNative(nMode);
}

void vFile::Create(std::string_view cFileName, int nMode) {
  Close();
  name_ = std::string(cFileName);
  native_ = helpers::NativeFileName(cFileName);
  buffer_length_ = 2048;
  if (env_->FileExists(native_)) {
    const os::Status removed = env_->RemoveFile(native_);
    if (!removed.ok()) {
      error_ = WindowsErrorCode(removed);
      handle_ = -1;
      mode_ = nMode;
      position_ = length_ = 0;
      return;
    }
  }
  OpenNative(nMode);
}

void vFile::Close() {
  file_.reset();
  handle_ = 0;
}

void vFile::Skip(int64_t nBytes) { GoTo(position_ + nBytes); }

void vFile::GoTo(int64_t nPos) {
  if (nPos >= 0) position_ = nPos;
}

void vFile::GoBottom() {
  uint64_t size = 0;
  if (file_ && file_->Size(size).ok()) length_ = int64_t(size);
  position_ = length_;
}

size_t vFile::ReadAt(int64_t offset, std::string& buffer, size_t count) {
  buffer.assign(count, '\0');
  size_t total = 0;
  if (file_ && count > 0 && offset >= 0) {
    // ReadSomeAt may answer fewer bytes than asked before the end: read until a read answers
    // nothing.
    while (total < count) {
      size_t got = 0;
      const os::Status status = file_->ReadSomeAt(uint64_t(offset) + total, AsBytes(buffer).subspan(total), got);
      if (!status.ok()) error_ = WindowsErrorCode(status);
      if (!status.ok() || got == 0) break;
      total += got;
    }
    // The file ends where the reads ended: nLen follows a file that another station made
    // shorter, a failing disk, or a file whose size the system reported wrong (files of /sys
    // answer 4096 and hold a few bytes), so a reader always reaches lEoF.
    const int64_t reached = offset + int64_t(total);
    if (reached > length_) length_ = reached;
    if (total < count && reached < length_) length_ = reached;
  }
  buffer.resize(total);
  return total;
}

int64_t vFile::WriteAt(int64_t offset, std::string_view bytes) {
  if (!file_ || offset < 0) return 0;
  const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
  if (!file_->WriteAt(uint64_t(offset), {data, bytes.size()}).ok()) return 0;
  return int64_t(bytes.size());
}

int vFile::nGetByte() {
  std::string bytes;
  if (ReadAt(position_, bytes, 1) < 1) return -1;
  position_ += 1;
  return static_cast<unsigned char>(bytes[0]);
}

int vFile::nGetWord() {
  std::string bytes;
  if (ReadAt(position_, bytes, 2) < 2) return -1;
  position_ += 2;
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  return static_cast<int16_t>(static_cast<uint16_t>(u[0] | (u[1] << 8)));
}

int64_t vFile::nGetDWord() {
  std::string bytes;
  if (ReadAt(position_, bytes, 4) < 4) return -1;
  position_ += 4;
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint32_t word = uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
  return static_cast<int32_t>(word);
}

double vFile::nGetQWord() {
  std::string bytes;
  if (ReadAt(position_, bytes, 8) < 8) return -1;
  position_ += 8;
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  auto word = [u](int at) {
    return static_cast<int32_t>(uint32_t(u[at]) | uint32_t(u[at + 1]) << 8 | uint32_t(u[at + 2]) << 16 |
                                uint32_t(u[at + 3]) << 24);
  };
  return double(word(0)) + double(word(4)) * 4294967296.0;
}

std::optional<std::string> vFile::nGetLong(int64_t nBytes) {
  if (nBytes < 0) return std::nullopt;
  std::string bytes;
  if (ReadAt(position_, bytes, size_t(nBytes)) < size_t(nBytes)) return std::nullopt;
  position_ += nBytes;
  return bytes;
}

std::string vFile::cGetStr(int64_t nLen) {
  std::string bytes;
  if (nLen <= 0) return bytes;
  position_ += int64_t(ReadAt(position_, bytes, size_t(std::min<int64_t>(nLen, 1 << 30))));
  return bytes;
}

int vFile::PutByte(int nByte) { return int(PutStr(LittleEndian(uint32_t(nByte), 1))); }

int vFile::PutWord(int nWord) { return int(PutStr(LittleEndian(uint32_t(nWord), 2))); }

int64_t vFile::PutStr(std::string_view cText) {
  const int64_t written = WriteAt(position_, cText);
  position_ += written;
  return written;
}

int64_t vFile::Append(std::string_view bytes) {
  uint64_t size = 0;
  if (!file_ || !file_->Size(size).ok()) return 0;
  const int64_t written = WriteAt(int64_t(size), bytes);
  position_ = int64_t(size) + written;
  length_ += written;
  return written;
}

int64_t vFile::AppByte(int nByte) {
  Append(LittleEndian(uint32_t(nByte), 1));
  return length_;
}

int64_t vFile::AppWord(int nWord) { return Append(LittleEndian(uint32_t(nWord), 2)); }

int64_t vFile::AppStr(std::string_view cText) { return Append(cText); }

std::string NOEXT(std::string_view cFile) {
  std::string_view name = cFile.substr(0, cFile.find('.'));
  while (!name.empty() && (name.front() == ' ')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ')) name.remove_suffix(1);
  return std::string(name);
}

int WindowsErrorCode(const os::Status& status) {
  switch (status.kind()) {
    case os::ErrorKind::kOk:
      return 0;
    case os::ErrorKind::kNotFound:
      return 2;
    case os::ErrorKind::kSharing:
    case os::ErrorKind::kLockRefused:
      return os::kSharingViolation;
    case os::ErrorKind::kAccess:
      return 5;
    case os::ErrorKind::kExists:
      return 80;
    case os::ErrorKind::kNoSpace:
      return 112;
    default:
      return status.os_error() != 0 ? status.os_error() : 31;
  }
}
