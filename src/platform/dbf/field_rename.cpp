#include "platform/dbf/field_rename.h"

#include <cctype>
#include <span>

#include "platform/dbf/table_header.h"
#include "platform/xbase/blanks.h"

namespace dbf {
namespace {

std::string TrimmedUpper(const std::string& name) {
  std::string result(xbase::TrimBlanks(name));
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

bool ValidFieldName(const std::string& name) {
  if (name.empty() || name.size() > 10 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

int FindByName(const TableHeader& header, const std::string& upper_name) {
  for (size_t i = 0; i < header.fields.size(); ++i) {
    if (TrimmedUpper(header.fields[i].name) == upper_name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

Status RenameFields(os::Env* env, const std::string& path, const std::vector<FieldRename>& renames,
                    std::vector<std::string>& skipped) {
  skipped.clear();
  os::OpenOptions options;
  options.access = os::Access::kReadWrite;
  options.share = os::Share::kExclusive;
  std::unique_ptr<os::File> file;
  if (os::Status opened = env->OpenFile(path, options, file); !opened.ok()) {
    if (opened.kind() == os::ErrorKind::kSharing) {
      return Status::Error(ErrorKind::kInUse, path, "in use by another user", os::kSharingViolation);
    }
    return Status::FromOs(opened);
  }
  uint64_t size = 0;
  if (os::Status sized = file->Size(size); !sized.ok()) return Status::FromOs(sized);
  if (size < kFileHeaderSize) return Status::Error(ErrorKind::kDamaged, path, "not a valid table: shorter than a header");
  std::string first(kFileHeaderSize, '\0');
  std::span<std::byte> first_bytes(reinterpret_cast<std::byte*>(first.data()), first.size());
  if (os::Status read = file->ReadAt(0, first_bytes); !read.ok()) return Status::FromOs(read);
  uint64_t header_length = static_cast<uint8_t>(first[8]) | (static_cast<uint8_t>(first[9]) << 8);
  std::string bytes(std::min(std::max<uint64_t>(header_length, kFileHeaderSize), size), '\0');
  std::span<std::byte> header_bytes(reinterpret_cast<std::byte*>(bytes.data()), bytes.size());
  if (os::Status read = file->ReadAt(0, header_bytes); !read.ok()) return Status::FromOs(read);
  TableHeader header;
  if (Status parsed = ParseHeader(bytes, size, path, header); !parsed.ok()) return parsed;

  std::vector<bool> changed(header.fields.size(), false);
  for (const FieldRename& rename : renames) {
    std::string old_name = TrimmedUpper(rename.old_name);
    std::string new_name = TrimmedUpper(rename.new_name);
    int index = FindByName(header, old_name);
    std::string line = "rename of field " + old_name + " to " + new_name + " in " + path + " skipped: ";
    if (index < 0) {
      skipped.push_back(line + "no such field");
    } else if (!ValidFieldName(new_name)) {
      skipped.push_back(line + (new_name.size() > 10 ? "new name longer than 10 characters" : "not a valid name"));
    } else if (int other = FindByName(header, new_name); other >= 0 && other != index) {
      skipped.push_back(line + "another field has that name");
    } else {
      header.fields[index].name = new_name;
      changed[index] = true;
    }
  }
  for (size_t i = 0; i < header.fields.size(); ++i) {
    if (!changed[i]) continue;
    std::string name(11, '\0');
    name.replace(0, header.fields[i].name.size(), header.fields[i].name);
    std::span<const std::byte> name_bytes(reinterpret_cast<const std::byte*>(name.data()), name.size());
    if (os::Status written = file->WriteAt(kFileHeaderSize + i * kDescriptorSize, name_bytes); !written.ok()) {
      return Status::FromOs(written);
    }
  }
  return Status::FromOs(file->Sync());
}

}  // namespace dbf
