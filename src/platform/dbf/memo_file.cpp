#include "platform/dbf/memo_file.h"

#include <algorithm>
#include <span>

#include "platform/dbf/byte_views.h"

namespace dbf {
namespace {

uint32_t GetBigEndian32(const std::byte* bytes) {
  return (std::to_integer<uint32_t>(bytes[0]) << 24) | (std::to_integer<uint32_t>(bytes[1]) << 16) |
         (std::to_integer<uint32_t>(bytes[2]) << 8) | std::to_integer<uint32_t>(bytes[3]);
}

void PutBigEndian32(char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

Status MemoDamaged(const std::string& path, const std::string& why) {
  return Status::Error(ErrorKind::kDamaged, path, "memo file damaged: " + why);
}

}  // namespace

Status MemoFile::Open(os::Env* env, const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<MemoFile>& memo) {
  std::unique_ptr<os::File> file;
  os::Status opened = env->OpenFile(path, options, file);
  if (!opened.ok()) return Status::FromOs(opened);
  uint64_t size = 0;
  if (os::Status sized = file->Size(size); !sized.ok()) return Status::FromOs(sized);
  if (size < kHeaderSize) return MemoDamaged(path, "shorter than its header");
  std::byte header[8];
  if (os::Status read = file->ReadAt(0, header); !read.ok()) return Status::FromOs(read);
  uint32_t block_size = (std::to_integer<uint32_t>(header[6]) << 8) | std::to_integer<uint32_t>(header[7]);
  if (block_size == 0) return MemoDamaged(path, "block size 0");
  memo = std::make_unique<MemoFile>(std::move(file), block_size);
  return Status::Ok();
}

std::string MemoFile::EmptyFile(uint32_t block_size) {
  std::string bytes(kHeaderSize, '\0');
  PutBigEndian32(bytes.data(), (kHeaderSize + block_size - 1) / block_size);
  bytes[6] = static_cast<char>((block_size >> 8) & 0xFF);
  bytes[7] = static_cast<char>(block_size & 0xFF);
  return bytes;
}

MemoFile::MemoFile(std::unique_ptr<os::File> file, uint32_t block_size)
    : file_(std::move(file)), block_size_(block_size) {}

Status MemoFile::ReadBlockHeader(uint32_t block, uint32_t& type, uint32_t& length) {
  uint64_t size = 0;
  if (os::Status sized = file_->Size(size); !sized.ok()) return Status::FromOs(sized);
  uint64_t offset = uint64_t{block} * block_size_;
  if (offset < kHeaderSize || offset + 8 > size) {
    return MemoDamaged(path(), "memo pointer " + std::to_string(block) + " past the end of the file");
  }
  std::byte header[8];
  if (os::Status read = file_->ReadAt(offset, header); !read.ok()) return Status::FromOs(read);
  type = GetBigEndian32(header);
  length = GetBigEndian32(header + 4);
  if (offset + 8 + length > size) {
    return MemoDamaged(path(), "memo at block " + std::to_string(block) + " runs past the end of the file");
  }
  return Status::Ok();
}

Status MemoFile::Read(uint32_t block, std::string& text) {
  text.clear();
  if (block == 0) return Status::Ok();
  uint32_t type = 0;
  uint32_t length = 0;
  if (Status status = ReadBlockHeader(block, type, length); !status.ok()) return status;
  text.resize(length);
  std::span<std::byte> buffer(reinterpret_cast<std::byte*>(text.data()), text.size());
  os::Status read = file_->ReadAt(uint64_t{block} * block_size_ + 8, buffer);
  if (!read.ok()) {
    text.clear();
    return Status::FromOs(read);
  }
  return Status::Ok();
}

Status MemoFile::Write(uint32_t old_block, std::string_view text, uint32_t& new_block) {
  new_block = 0;
  if (text.empty()) return Status::Ok();
  if (old_block != 0) {
    uint32_t type = 0;
    uint32_t old_length = 0;
    // An old memo that cannot be read is abandoned rather than overwritten.
    if (ReadBlockHeader(old_block, type, old_length).ok() && BlocksFor(text.size()) <= BlocksFor(old_length)) {
      std::string bytes(8, '\0');
      PutBigEndian32(bytes.data(), kTextType);
      PutBigEndian32(bytes.data() + 4, static_cast<uint32_t>(text.size()));
      bytes.append(text);
      os::Status written = file_->WriteAt(uint64_t{old_block} * block_size_, AsBytes(bytes));
      if (!written.ok()) return Status::FromOs(written);
      new_block = old_block;
      return Status::Ok();
    }
  }
  return Append(text, new_block);
}

Status MemoFile::Append(std::string_view text, uint32_t& new_block) {
  new_block = 0;
  if (text.empty()) return Status::Ok();
  if (text.size() > 0xFFFFFFF0u) return Status::Error(ErrorKind::kInvalidArgument, path(), "memo too long");
  std::byte header[4];
  if (os::Status read = file_->ReadAt(0, header); !read.ok()) return Status::FromOs(read);
  uint64_t size = 0;
  if (os::Status sized = file_->Size(size); !sized.ok()) return Status::FromOs(sized);
  // Never trust a next-free pointer that points into blocks already used or into the header:
  // writing there would overwrite other memos. One past the end of the file is damage: writing
  // there would grow the file by as much as the pointer says.
  const uint64_t end_block = (size + block_size_ - 1) / block_size_;
  if (GetBigEndian32(header) > end_block) {
    return MemoDamaged(path(), "next free block " + std::to_string(GetBigEndian32(header)) + " past the end of the file");
  }
  uint64_t next = std::max<uint64_t>(GetBigEndian32(header), end_block);
  next = std::max<uint64_t>(next, (kHeaderSize + block_size_ - 1) / block_size_);
  uint64_t after = next + BlocksFor(text.size());
  if (after > 0xFFFFFFFFu) return Status::Error(ErrorKind::kNoSpace, path(), "memo file full");

  std::string bytes(8, '\0');
  PutBigEndian32(bytes.data(), kTextType);
  PutBigEndian32(bytes.data() + 4, static_cast<uint32_t>(text.size()));
  bytes.append(text);
  bytes.resize((after - next) * block_size_, '\0');
  if (os::Status written = file_->WriteAt(next * block_size_, AsBytes(bytes)); !written.ok()) {
    return Status::FromOs(written);
  }
  char next_free[4];
  PutBigEndian32(next_free, static_cast<uint32_t>(after));
  if (os::Status written = file_->WriteAt(0, AsBytes(std::string_view(next_free, 4))); !written.ok()) {
    return Status::FromOs(written);
  }
  new_block = static_cast<uint32_t>(next);
  return Status::Ok();
}

Status MemoFile::Sync() { return Status::FromOs(file_->Sync()); }

}  // namespace dbf
