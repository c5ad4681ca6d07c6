#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/cdx_test_records.h"
#include "support/temp_folder.h"

namespace dbf {
namespace {

// Offsets of a built index, read from the file as the published layout places them.
struct Layout {
  uint32_t tag_header = 0;
  uint32_t root = 0;
  std::vector<uint32_t> leaves;  // left to right
};

uint32_t Le32(std::fstream& file, uint32_t at) {
  unsigned char bytes[4];
  file.seekg(at);
  file.read(reinterpret_cast<char*>(bytes), 4);
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
void PutLe32(std::fstream& file, uint32_t at, uint32_t value) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  file.seekp(at);
  file.write(reinterpret_cast<const char*>(bytes), 4);
}
void PutBytes(std::fstream& file, uint32_t at, std::vector<unsigned char> bytes) {
  file.seekp(at);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Files whose writes fail once `budget` bytes have been written: a disk that fills up.
class FullDiskFile : public os::FileWrapper {
 public:
  FullDiskFile(std::unique_ptr<os::File> file, size_t& budget) : FileWrapper(std::move(file)), budget_(budget) {}
  os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
    if (data.size() > budget_) return os::Status::Error(os::ErrorKind::kNoSpace, 28, path(), "write");
    budget_ -= data.size();
    return target().WriteAt(offset, data);
  }

 private:
  size_t& budget_;
};

class DiskFillingEnv : public os::EnvWrapper {
 public:
  explicit DiskFillingEnv(size_t budget) : EnvWrapper(os::Env::Default()), budget_(budget) {}
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    std::unique_ptr<os::File> opened;
    os::Status status = target()->OpenFile(path, options, opened);
    if (status.ok()) file = std::make_unique<FullDiskFile>(std::move(opened), budget_);
    return status;
  }

 private:
  size_t budget_;
};

class CdxDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3000; ++i) {
      table_.records.push_back(cdx_test::MakeRecord("", "", "", "N" + std::to_string(100000 + i * 37 % 3000), i));
    }
    std::unique_ptr<CdxIndex> index;
    ASSERT_TRUE(CdxIndex::Create(os::Env::Default(), path_, {}, index).ok());
    ASSERT_TRUE(index->AddTag({"NOMBRE", "Nombre", "!Deleted()", false, false}, cdx_test::NombreKey(), table_).ok());
    ASSERT_TRUE(index->AddTag({"MONTO", "Monto", "", false, false}, cdx_test::MontoKey(), table_).ok());
    // The directory leaf lists MONTO before NOMBRE; NOMBRE's header is the first after it.
    std::fstream file(path_, std::ios::in | std::ios::binary);
    layout_.tag_header = 1536;
    layout_.root = Le32(file, layout_.tag_header);
    // Bulk-built leaves lie side by side from the first page after the tag header.
    for (uint32_t page = layout_.tag_header + 1024; page != 0xFFFFFFFF; page = Le32(file, page + 8))
      layout_.leaves.push_back(page);
    ASSERT_GE(layout_.leaves.size(), 3u);
    const Status sound = OpenAndWalk();
    ASSERT_TRUE(sound.ok()) << sound.ToString();
  }

  void Damage(const std::function<void(std::fstream&)>& change) {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    change(file);
  }

  // Opens the index (with the records it repairs from, when given) and walks the NOMBRE tag both
  // ways; answers the first error.
  Status OpenAndWalk(RecordSource* records = nullptr) {
    std::unique_ptr<CdxIndex> index;
    if (Status status = CdxIndex::Open(os::Env::Default(), path_, cdx_test::BindByName, {}, index); !status.ok())
      return status;
    index->set_record_source(records);
    CdxTag* tag = index->FindTag("NOMBRE");
    walked_.clear();
    for (int direction : {1, -1}) {
      Status status = direction > 0 ? tag->GoTop() : tag->GoBottom();
      for (int steps = 0; status.ok() && !tag->eof() && !tag->bof(); ++steps) {
        if (steps > 100000) return Status::Error(ErrorKind::kIo, path_, "walk does not end");
        if (direction > 0) walked_.insert(tag->record_number());
        status = tag->Skip(direction);
      }
      if (!status.ok()) return status;
    }
    bool found;
    return tag->Seek("N101", false, false, found);
  }

  testing_support::TempFolder folder_;
  std::string path_ = folder_.File("damaged.cdx");
  cdx_test::MemoryRecords table_;
  Layout layout_;
  std::set<uint32_t> walked_;  // the records of the last forward walk
};

TEST_F(CdxDamageTest, DamagedPagesAreErrorsNamingFileAndTag) {
  struct Case {
    const char* name;
    std::function<void(std::fstream&, const Layout&)> damage;
    const char* names;  // what the message must name besides the file
  };
  const Case cases[] = {
      {"root outside the file", [](std::fstream& f, const Layout& l) { PutLe32(f, l.tag_header, 0x7FFFFE00); },
       "tag NOMBRE"},
      {"root not on a page boundary", [](std::fstream& f, const Layout& l) { PutLe32(f, l.tag_header, 1537); },
       "tag NOMBRE"},
      {"leaf chained to itself",
       [](std::fstream& f, const Layout& l) { PutLe32(f, l.leaves[1] + 8, l.leaves[1]); }, "tag NOMBRE"},
      {"leaf chained back to the first",
       [](std::fstream& f, const Layout& l) { PutLe32(f, l.leaves[2] + 8, l.leaves[0]); }, "tag NOMBRE"},
      {"backward chain loops",
       [](std::fstream& f, const Layout& l) { PutLe32(f, l.leaves[1] + 4, l.leaves[2]); }, "tag NOMBRE"},
      {"interior child pointing at the root",
       [](std::fstream& f, const Layout& l) {
         // First entry of the root: 10 key bytes, record number, then the child (big-endian).
         const uint32_t root = l.root;
         PutBytes(f, root + 12 + 14, {static_cast<unsigned char>(root >> 24), static_cast<unsigned char>(root >> 16),
                                      static_cast<unsigned char>(root >> 8), static_cast<unsigned char>(root)});
       },
       "tag NOMBRE"},
      {"leaf with impossible bit counts", [](std::fstream& f, const Layout& l) { PutBytes(f, l.leaves[0] + 20, {40, 9, 9, 2}); },
       "tag NOMBRE"},
      {"leaf claiming too many keys", [](std::fstream& f, const Layout& l) { PutBytes(f, l.leaves[0] + 2, {0xFF, 0x7F}); },
       "tag NOMBRE"},
      {"tag key longer than any tag", [](std::fstream& f, const Layout& l) { PutBytes(f, l.tag_header + 12, {0xE7, 0x03}); },
       "tag NOMBRE"},
      {"directory root outside the file", [](std::fstream& f, const Layout&) { PutLe32(f, 0, 0x10000000); },
       "tag directory"},
  };
  const std::vector<char> original = [&] {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out.write(original.data(), std::streamsize(original.size()));
    }
    Damage([&](std::fstream& file) { c.damage(file, layout_); });
    const Status status = OpenAndWalk();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.kind(), ErrorKind::kDamaged) << status.ToString();
    EXPECT_EQ(status.path(), path_);
    EXPECT_NE(status.message().find(c.names), std::string::npos) << status.ToString();
  }
}

TEST_F(CdxDamageTest, ALeafOutOfOrderChainedToItselfIsDamageNotAnEndlessWalk) {
  // Equal keys stand in record-number order. A leaf whose first entry is given the greatest record
  // number sorts after its own last entry, so the step from the leaf to itself looks like a step on.
  for (std::string& record : table_.records) record = cdx_test::MakeRecord("", "", "", "MISMO", 0);
  {
    std::unique_ptr<CdxIndex> index;
    ASSERT_TRUE(CdxIndex::Create(os::Env::Default(), path_, {}, index).ok());
    ASSERT_TRUE(index->AddTag({"NOMBRE", "Nombre", "!Deleted()", false, false}, cdx_test::NombreKey(), table_).ok());
  }
  ASSERT_TRUE(OpenAndWalk().ok());
  Damage([](std::fstream& f) {
    const uint32_t first_leaf = 1536 + 1024;  // after the directory, its leaf and the tag header
    const uint32_t leaf = Le32(f, first_leaf + 8);
    const uint32_t record_mask = Le32(f, leaf + 14);
    unsigned char entry[4];
    f.seekg(leaf + 24);
    f.read(reinterpret_cast<char*>(entry), 4);
    const size_t entry_bytes = std::min<size_t>(4, size_t(Le32(f, leaf + 20) >> 24));
    std::vector<unsigned char> greatest(entry, entry + entry_bytes);
    for (size_t i = 0; i < entry_bytes; ++i) greatest[i] |= static_cast<unsigned char>(record_mask >> (8 * i));
    PutBytes(f, leaf + 24, greatest);
    PutLe32(f, leaf + 8, leaf);
  });
  const Status status = OpenAndWalk();
  EXPECT_EQ(status.kind(), ErrorKind::kDamaged) << status.ToString();
  EXPECT_NE(status.message().find("tag NOMBRE"), std::string::npos) << status.ToString();
}

TEST_F(CdxDamageTest, FullDiskFailsTheChangeAndKeepsTheOtherTags) {
  for (size_t budget : {size_t(0), size_t(1024), size_t(8000), size_t(14000)}) {
    SCOPED_TRACE(budget);
    DiskFillingEnv env(budget);
    std::unique_ptr<CdxIndex> index;
    ASSERT_TRUE(CdxIndex::Open(&env, path_, cdx_test::BindByName, {}, index).ok());
    auto descending = [] { return cdx_test::NombreKey(); };
    Status status = index->AddTag({"NOMBRE2", "Nombre", "!Deleted()", true, false}, descending(), table_);
    EXPECT_EQ(status.kind(), ErrorKind::kNoSpace) << status.ToString();
    index.reset();
    const Status walked = OpenAndWalk();
    EXPECT_TRUE(walked.ok()) << walked.ToString();
  }
}

TEST_F(CdxDamageTest, FullDiskDuringWritesIsRepairedFromTheRecords) {
  ASSERT_TRUE(OpenAndWalk().ok());
  const std::set<uint32_t> before = walked_;
  for (size_t budget : {size_t(0), size_t(700), size_t(3000), size_t(9000)}) {
    SCOPED_TRACE(budget);
    DiskFillingEnv env(budget);
    std::unique_ptr<CdxIndex> index;
    ASSERT_TRUE(CdxIndex::Open(&env, path_, cdx_test::BindByName, {}, index).ok());
    Status status;
    // Keys that all land in one place, so that leaves and their parent split.
    for (uint32_t number = 5001; status.ok() && number < 9000; ++number)
      status = index->ApplyChange(number, "", cdx_test::MakeRecord("", "", "", "N101500" + std::to_string(number), 0));
    EXPECT_EQ(status.kind(), ErrorKind::kNoSpace) << status.ToString();
    index.reset();
    // A change that stopped half-way is never read through: the index answers that it must be
    // rebuilt, and rebuilds itself once it has its records.
    const Status unrepaired = OpenAndWalk();
    EXPECT_TRUE(unrepaired.ok() || unrepaired.kind() == ErrorKind::kDamaged) << unrepaired.ToString();
    if (unrepaired.ok()) {
      EXPECT_TRUE(std::includes(walked_.begin(), walked_.end(), before.begin(), before.end()));
    }
    const Status walked = OpenAndWalk(&table_);
    ASSERT_TRUE(walked.ok()) << walked.ToString();
    if (!unrepaired.ok()) {
      EXPECT_EQ(walked_, before);
    }
  }
}

TEST_F(CdxDamageTest, TruncatedFileIsNotAnIndex) {
  std::filesystem::resize_file(path_, 700);
  std::unique_ptr<CdxIndex> index;
  const Status status = CdxIndex::Open(os::Env::Default(), path_, cdx_test::BindByName, {}, index);
  EXPECT_EQ(status.kind(), ErrorKind::kDamaged) << status.ToString();
}

TEST_F(CdxDamageTest, OverlongKeysAndUncompiledTagsAreRefusedByName) {
  std::unique_ptr<CdxIndex> index;
  // MONTO's expression "does not compile": the tag is listed but unusable; NOMBRE still works.
  auto binder = [](const TagDefinition& definition, size_t key_length, std::unique_ptr<KeySource>& source) {
    if (definition.name == "MONTO") return Status::Error(ErrorKind::kInvalidArgument, "", "unknown function MONTOX");
    return cdx_test::BindByName(definition, key_length, source);
  };
  ASSERT_TRUE(CdxIndex::Open(os::Env::Default(), path_, binder, {}, index).ok());
  ASSERT_EQ(index->tag_count(), 2u);
  Status status = index->FindTag("MONTO")->GoTop();
  EXPECT_NE(status.message().find("tag MONTO"), std::string::npos) << status.ToString();
  EXPECT_TRUE(index->FindTag("NOMBRE")->GoTop().ok());

  // A key source that answers more bytes than the tag holds.
  auto overlong = std::make_unique<cdx_test::FunctionKeySource>(KeyType::kCharacter, 4,
                                                                [](std::string_view r) { return std::string(r.substr(14, 6)); });
  status = index->AddTag({"LARGA", "Nombre", "", false, false}, std::move(overlong), table_);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("tag LARGA"), std::string::npos) << status.ToString();
  EXPECT_EQ(index->tag_count(), 2u);

  // A change reports the unusable tag and still keeps the good one right.
  const std::string record = cdx_test::MakeRecord("", "", "", "AAAA", 1);
  status = index->ApplyChange(3001, "", record);
  EXPECT_NE(status.message().find("tag MONTO"), std::string::npos) << status.ToString();
  bool found = false;
  ASSERT_TRUE(index->FindTag("NOMBRE")->Seek("AAAA", false, false, found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(index->FindTag("NOMBRE")->record_number(), 3001u);
}

}  // namespace
}  // namespace dbf
