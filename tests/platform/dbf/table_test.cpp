/*
 * Checks Table on a single machine: the header and descriptor bytes Create writes, the structures
 * Create refuses, and how typed field values and memo blocks land on disk. It also covers record
 * and file locks between two opens in one process, what one open sees of another's writes, and the
 * error kinds and paths of refused opens. Further tests cover Create's replace rules, observer
 * notifications, reading a hand-built header with binary field types, and the structural index
 * flag. Raw bytes are read with the little-endian helpers Le16 and Le32.
 */
#include "platform/dbf/table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/natural_cursor.h"
#include "support/temp_folder.h"
#include "table_test_support.h"

namespace dbf {
namespace {

using dbf_testing::MixedFields;
using dbf_testing::OpenTable;
using dbf_testing::ReadFileBytes;

// Each byte is cast to uint8_t first, so chars of 0x80 and above are not sign-extended. For
// example, the bytes C1 00 read as 193.
uint32_t Le16(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The low half comes from `at` and the high half from `at + 2`. For example, 01 00 00 00 reads as
// 1.
uint32_t Le32(const std::string& bytes, size_t at) { return Le16(bytes, at) | (Le16(bytes, at + 2) << 16); }

class TableTest : public ::testing::Test {
 protected:
  std::string CreateMixed() {
    std::string path = folder_.File("mixed.dbf");
    Status status = Table::Create(env_, path, MixedFields());
    EXPECT_TRUE(status.ok()) << status.ToString();
    return path;
  }

  os::Env* env_ = os::Env::Default();
  testing_support::TempFolder folder_;
};

TEST_F(TableTest, CreateWritesTheStandardLayout) {
  std::string path = CreateMixed();
  std::string bytes = ReadFileBytes(path);
  // The file is a 32-byte header, five 32-byte field descriptors, the 0x0D terminator and the end
  // byte, for 194 bytes. No records exist yet.
  ASSERT_EQ(bytes.size(), 32u + 5 * 32 + 1 + 1);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xF5);  // FoxPro table with memo fields
  EXPECT_EQ(Le32(bytes, 4), 0u);
  EXPECT_EQ(Le16(bytes, 8), 193u);
  // The record length is 52: one flag byte at the start of each record, plus the field widths 20 +
  // 12 + 8 + 1 + 10.
  EXPECT_EQ(Le16(bytes, 10), 1u + 20 + 12 + 8 + 1 + 10);
  // Byte 28 is the structural index flag, the byte SetStructuralIndexFlag writes in the last test.
  EXPECT_EQ(bytes[28], 0);
  EXPECT_EQ(bytes[29], 0x03);
  // Descriptor i starts at 32 + 32 * i. Its name is padded with NULs to 11 bytes, the type letter
  // is at +11, the width at +16 and the decimals at +17. Offset 160 is the fifth field, the memo.
  EXPECT_EQ(bytes.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(bytes[32 + 11], 'C');
  EXPECT_EQ(bytes[32 + 16], 20);
  EXPECT_EQ(bytes.substr(64, 7), std::string("AMOUNT\0", 7));
  EXPECT_EQ(bytes[64 + 11], 'N');
  EXPECT_EQ(bytes[64 + 16], 12);
  EXPECT_EQ(bytes[64 + 17], 2);
  EXPECT_EQ(bytes[160 + 11], 'M');
  EXPECT_EQ(bytes[160 + 16], 10);
  // The 0x0D terminator sits at 192. Since there are no records, the end byte follows at once at
  // 193, the header length.
  EXPECT_EQ(bytes[192], 0x0D);
  EXPECT_EQ(bytes[193], 0x1A);

  std::string memo = ReadFileBytes(folder_.File("mixed.fpt"));
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(memo.substr(0, 8), std::string("\0\0\0\x08\0\0\0\x40", 8));  // next free block 8, blocks of 64
}

TEST_F(TableTest, CreateWithoutMemoFieldsAndWideCharacterFields) {
  std::string path = folder_.File("plain.dbf");
  ASSERT_TRUE(Table::Create(env_, path, {{"WIDE", FieldType::kCharacter, 300, 0}, {"N", FieldType::kNumeric, 5, 0}}).ok());
  std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>(bytes[32 + 16]), 300 % 256);  // the FoxPro/Clipper way: low byte
  EXPECT_EQ(static_cast<uint8_t>(bytes[32 + 17]), 300 / 256);  // and high byte in the decimals
  EXPECT_EQ(Le16(bytes, 10), 1u + 300 + 5);
  // A table with no memo field has no ".fpt" file, and its first byte differs from the memo
  // layout's.
  EXPECT_FALSE(env_->FileExists(folder_.File("plain.fpt")));
  auto table = OpenTable(path);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->fields()[0].length, 300u);
}

TEST_F(TableTest, CreateRefusesBadStructures) {
  // In order, the refused cases are: no fields, an 11-character name, two names that differ only
  // in case, a leading digit, a numeric 21 wide, a numeric 4 wide with 3 decimals, a zero-width
  // field, and an Integer field.
  const std::vector<std::vector<FieldSpec>> cases = {
      {},
      {{"TOOLONGNAME", FieldType::kCharacter, 5, 0}},
      {{"A", FieldType::kCharacter, 5, 0}, {"a", FieldType::kNumeric, 5, 0}},
      {{"1ST", FieldType::kCharacter, 5, 0}},
      {{"N", FieldType::kNumeric, 21, 0}},
      {{"N", FieldType::kNumeric, 4, 3}},
      {{"C", FieldType::kCharacter, 0, 0}},
      {{"I", FieldType::kInteger, 4, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Status status = Table::Create(env_, folder_.File("bad.dbf"), cases[i]);
    EXPECT_EQ(status.kind(), ErrorKind::kInvalidArgument) << "case " << i;
    // A refused Create must leave no file behind. Otherwise the next case would fail with kExists
    // instead.
    EXPECT_FALSE(env_->FileExists(folder_.File("bad.dbf"))) << "case " << i;
  }
}

TEST_F(TableTest, TypedValuesLandAsTheFormatSpellsThem) {
  std::string path = CreateMixed();
  auto table = OpenTable(path);
  ASSERT_TRUE(table);
  uint32_t number = 0;
  ASSERT_TRUE(table->Append(number).ok());
  EXPECT_EQ(number, 1u);
  ASSERT_TRUE(table->UpdateRecord(1, [&](std::string& record) {
                      const auto& fields = table->fields();
                      // The literal becomes a C string, so it stops at the embedded \0. Only the
                      // six bytes "  Caf\xE9" are stored, padded with 14 spaces.
                      PutFieldBytes(fields[0], record, "  Caf\xE9\0x ");
                      // The value is right-aligned in 12 with two decimals, giving "    -1234.51".
                      if (Status s = WriteNumber(fields[1], record, -1234.505); !s.ok()) return s;
                      if (Status s = WriteDate(fields[2], record, {2024, 2, 29}); !s.ok()) return s;
                      WriteLogical(fields[3], record, true);
                      return Status::Ok();
                    }).ok());

  std::string bytes = ReadFileBytes(path);
  std::string record = bytes.substr(193, 52);
  // The record reads as the blank flag byte, NAME 20, AMOUNT 12, DAY 8 as YYYYMMDD, the logical
  // "T", and ten spaces for an empty memo.
  EXPECT_EQ(record, std::string(" ") + std::string("  Caf\xE9", 6) + std::string(14, ' ') + "    -1234.51" + "20240229" +
                        "T" + std::string(10, ' '));
  EXPECT_EQ(Le32(bytes, 4), 1u);
  EXPECT_EQ(bytes.back(), 0x1A);

  // Read through another open of the file.
  auto other = OpenTable(path);
  ASSERT_TRUE(other);
  std::string read;
  ASSERT_TRUE(other->ReadRecord(1, read).ok());
  double amount = 0;
  ASSERT_TRUE(ReadNumber(other->fields()[1], read, amount).ok());
  EXPECT_DOUBLE_EQ(amount, -1234.51);
  CalendarDate day;
  ASSERT_TRUE(ReadDate(other->fields()[2], read, day).ok());
  EXPECT_EQ(day, (CalendarDate{2024, 2, 29}));
  EXPECT_EQ(ReadLogical(other->fields()[3], read), std::optional<bool>(true));
  // TrimmedText removes trailing spaces only, so the two leading spaces stay.
  EXPECT_EQ(TrimmedText(other->fields()[0], read), std::string_view("  Caf\xE9", 6));
}

TEST_F(TableTest, CharacterFieldsKeepEveryByte) {
  std::string path = folder_.File("bytes.dbf");
  ASSERT_TRUE(Table::Create(env_, path, {{"RAW", FieldType::kCharacter, 8, 0}}).ok());
  auto table = OpenTable(path, OpenMode::kExclusive);
  uint32_t number = 0;
  ASSERT_TRUE(table->Append(number).ok());
  const std::string raw("\0 a\xFF\x01 \0 ", 8);
  ASSERT_TRUE(table->WriteField(1, 0, raw).ok());
  std::string record;
  ASSERT_TRUE(table->ReadRecord(1, record).ok());
  // Every byte comes back, including NULs, 0xFF and a trailing space.
  EXPECT_EQ(FieldBytes(table->fields()[0], record), raw);
}

TEST_F(TableTest, FieldsAreFoundByNameWithoutRegardToCase) {
  auto table = OpenTable(CreateMixed());
  ASSERT_TRUE(table);
  // Lookups ignore case and a trailing space, so "Notes " finds index 4. They do not match a
  // prefix, so "NOTE" gives -1.
  EXPECT_EQ(table->FieldIndex("amount"), 1);
  EXPECT_EQ(table->FieldIndex("Notes "), 4);
  EXPECT_EQ(table->FieldIndex("NOTE"), -1);
  ASSERT_NE(table->FindField("day"), nullptr);
  EXPECT_EQ(table->FindField("day")->type, FieldType::kDate);
}

TEST_F(TableTest, SharedWritesNeedTheRecordOrTheFileLock) {
  std::string path = CreateMixed();
  auto table = OpenTable(path);
  uint32_t number = 0;
  ASSERT_TRUE(table->Append(number).ok());
  ASSERT_TRUE(table->Append(number).ok());
  // The appends left records 1 and 2 locked. UnlockAll clears them, so the writes below have no
  // lock.
  ASSERT_TRUE(table->UnlockAll().ok());
  EXPECT_EQ(table->WriteField(1, 0, "X").kind(), ErrorKind::kNotLocked);
  EXPECT_EQ(table->Delete(2).kind(), ErrorKind::kNotLocked);
  ASSERT_TRUE(table->LockRecord(1).ok());
  EXPECT_TRUE(table->WriteField(1, 0, "X").ok());
  EXPECT_EQ(table->WriteField(2, 0, "X").kind(), ErrorKind::kNotLocked);
  ASSERT_TRUE(table->LockFile().ok());
  EXPECT_TRUE(table->WriteField(2, 0, "Y").ok());
  // Even the file lock does not allow writing a record past the count; there are only two records.
  EXPECT_EQ(table->WriteField(3, 0, "Y").kind(), ErrorKind::kInvalidArgument);

  auto reader = OpenTable(path, OpenMode::kShared, /*read_only=*/true);
  ASSERT_TRUE(reader);
  // A read-only open refuses both locking and appending with kReadOnly.
  EXPECT_EQ(reader->LockRecord(1).kind(), ErrorKind::kReadOnly);
  EXPECT_EQ(reader->Append(number).kind(), ErrorKind::kReadOnly);
}

TEST_F(TableTest, LocksOfTwoOpensInOneProcessExcludeEachOther) {
  std::string path = CreateMixed();
  auto first = OpenTable(path);
  auto second = OpenTable(path);
  uint32_t number = 0;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(first->Append(number).ok());
  ASSERT_TRUE(first->UnlockAll().ok());

  ASSERT_TRUE(first->LockRecord(1).ok());
  ASSERT_TRUE(first->LockRecord(3).ok());  // several at once
  EXPECT_EQ(second->LockRecord(1).kind(), ErrorKind::kLockRefused);
  EXPECT_EQ(second->LockRecord(3).kind(), ErrorKind::kLockRefused);
  EXPECT_TRUE(second->LockRecord(2).ok());
  EXPECT_EQ(second->LockFile().kind(), ErrorKind::kLockRefused);
  // first cannot take the file lock either, because second holds record 2.
  EXPECT_EQ(first->LockFile().kind(), ErrorKind::kLockRefused);

  ASSERT_TRUE(first->UnlockRecord(1).ok());
  EXPECT_TRUE(second->LockRecord(1).ok());
  // Releasing record 1 leaves first's lock on record 3 in place.
  EXPECT_TRUE(first->IsRecordLocked(3));

  ASSERT_TRUE(first->UnlockAll().ok());
  ASSERT_TRUE(second->UnlockAll().ok());
  ASSERT_TRUE(first->LockFile().ok());
  EXPECT_EQ(second->LockRecord(2).kind(), ErrorKind::kLockRefused);
  // Append is refused while the other open holds the file lock.
  EXPECT_EQ(second->Append(number).kind(), ErrorKind::kLockRefused);
  // Locking and unlocking a record under the file lock leaves the file lock whole.
  ASSERT_TRUE(first->LockRecord(2).ok());
  ASSERT_TRUE(first->UnlockRecord(2).ok());
  EXPECT_EQ(second->LockRecord(2).kind(), ErrorKind::kLockRefused);
  ASSERT_TRUE(first->UnlockFile().ok());
  EXPECT_TRUE(second->LockRecord(2).ok());
  EXPECT_TRUE(second->Append(number).ok());
  // After the file lock is released, the append gets the next number after records 1 to 3.
  EXPECT_EQ(number, 4u);
}

TEST_F(TableTest, AnotherOpenSeesAppendsAndWritesAtOnce) {
  std::string path = CreateMixed();
  auto writer = OpenTable(path);
  auto reader = OpenTable(path);
  auto cursor = NewNaturalCursor(*reader);
  cursor->First();
  // On an empty table, First leaves the cursor invalid.
  EXPECT_FALSE(cursor->Valid());

  uint32_t number = 0;
  ASSERT_TRUE(writer->Append(number).ok());
  ASSERT_TRUE(writer->WriteField(1, 0, "FIRST").ok());
  uint32_t count = 0;
  ASSERT_TRUE(reader->RecordCount(count).ok());
  EXPECT_EQ(count, 1u);
  cursor->First();
  ASSERT_TRUE(cursor->Valid());
  // Both RecordCount and the cursor see the writer's append without the reader reopening.
  EXPECT_EQ(TrimmedText(reader->fields()[0], cursor->record()), "FIRST");

  // A record appended after the reader reached the end is reached by moving on.
  ASSERT_TRUE(writer->Append(number).ok());
  ASSERT_TRUE(writer->WriteField(2, 0, "SECOND").ok());
  cursor->Next();
  ASSERT_TRUE(cursor->Valid());
  EXPECT_EQ(cursor->record_number(), 2u);
  EXPECT_EQ(TrimmedText(reader->fields()[0], cursor->record()), "SECOND");

  // A change written under a lock is what the next lock holder reads.
  ASSERT_TRUE(writer->WriteField(1, 0, "CHANGED").ok());
  ASSERT_TRUE(writer->UnlockAll().ok());
  ASSERT_TRUE(reader->LockRecord(1).ok());
  std::string record;
  ASSERT_TRUE(reader->ReadRecord(1, record).ok());
  EXPECT_EQ(TrimmedText(reader->fields()[0], record), "CHANGED");
}

TEST_F(TableTest, RefusedOpensKeepTheirReasonsApart) {
  std::string path = CreateMixed();
  std::unique_ptr<Table> table;
  {
    auto exclusive = OpenTable(path, OpenMode::kExclusive);
    Status status = Table::Open(env_, path, {OpenMode::kShared, false}, table);
    EXPECT_EQ(status.kind(), ErrorKind::kInUseExclusive);
    // The refusal carries the OS error number and the table's own path.
    EXPECT_EQ(status.os_error(), 32);
    EXPECT_EQ(status.path(), path);
  }
  {
    auto shared = OpenTable(path, OpenMode::kShared, /*read_only=*/true);
    Status status = Table::Open(env_, path, {OpenMode::kExclusive, false}, table);
    EXPECT_EQ(status.kind(), ErrorKind::kInUse);
    EXPECT_EQ(status.path(), path);
  }
  EXPECT_EQ(Table::Open(env_, folder_.File("missing.dbf"), {}, table).kind(), ErrorKind::kNotFound);
  ASSERT_TRUE(env_->RemoveFile(folder_.File("mixed.fpt")).ok());
  Status status = Table::Open(env_, path, {}, table);
  EXPECT_EQ(status.kind(), ErrorKind::kNotFound);
  // A missing memo file also fails with kNotFound. The status names the memo file, not the table.
  EXPECT_EQ(status.path(), folder_.File("mixed.fpt"));
}

TEST_F(TableTest, CreateReplacesOnlyWhenAskedAndOnlyWhenUnused) {
  std::string path = CreateMixed();
  dbf_testing::WriteFileBytes(folder_.File("mixed.cdx"), "index");
  std::vector<FieldSpec> plain = {{"CODE", FieldType::kCharacter, 4, 0}};
  // Without replace_existing, an existing table gives kExists.
  EXPECT_EQ(Table::Create(env_, path, plain).kind(), ErrorKind::kExists);
  {
    auto open = OpenTable(path);
    // In use, the replace is refused with kInUse, and the old memo file is left alone.
    EXPECT_EQ(Table::Create(env_, path, plain, {.replace_existing = true}).kind(), ErrorKind::kInUse);
    EXPECT_TRUE(env_->FileExists(folder_.File("mixed.fpt")));
  }
  ASSERT_TRUE(Table::Create(env_, path, plain, {.replace_existing = true}).ok());
  // The new structure has no memo field, so both the index and the old memo file are removed.
  EXPECT_FALSE(env_->FileExists(folder_.File("mixed.cdx")));
  EXPECT_FALSE(env_->FileExists(folder_.File("mixed.fpt")));
  auto table = OpenTable(path);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->fields().size(), 1u);
  EXPECT_FALSE(env_->FileExists(path + ".tmp"));
}

class RecordingObserver : public RecordObserver {
 public:
  os::Status RecordChanged(uint32_t record_number, std::string_view before, std::string_view after) override {
    // Each change is logged as "<record>:<first byte before>><first byte after>", with "-" for an
    // empty before. This shows how the flag byte changes.
    events.push_back(std::to_string(record_number) + ":" + std::string(before.empty() ? "-" : before.substr(0, 1)) +
                     ">" + std::string(after.substr(0, 1)));
    return os::Status::Ok();
  }
  os::Status CommitRewrite() override {
    events.push_back("rewritten");
    return os::Status::Ok();
  }
  std::vector<std::string> events;
};

TEST_F(TableTest, ObserversHearEveryChange) {
  auto table = OpenTable(CreateMixed(), OpenMode::kExclusive);
  RecordingObserver observer;
  table->AddObserver(&observer);
  uint32_t number = 0;
  ASSERT_TRUE(table->Append(number).ok());
  ASSERT_TRUE(table->WriteField(1, 0, "A").ok());
  ASSERT_TRUE(table->Delete(1).ok());
  ASSERT_TRUE(table->Recall(1).ok());
  ASSERT_TRUE(table->Delete(1).ok());
  ASSERT_TRUE(table->Pack().ok());
  ASSERT_TRUE(table->Zap().ok());
  // The log is: append (empty, then blank flag), write, delete (" " to "*"), recall ("*" to " "),
  // delete again. Pack and Zap each give one "rewritten" and no per-record events.
  EXPECT_EQ(observer.events, (std::vector<std::string>{"1:-> ", "1: > ", "1: >*", "1:*> ", "1: >*", "rewritten",
                                                        "rewritten"}));
  table->RemoveObserver(&observer);
  ASSERT_TRUE(table->Append(number).ok());
  // After RemoveObserver, the append adds nothing to the seven events.
  EXPECT_EQ(observer.events.size(), 7u);
}

TEST_F(TableTest, MemosAreWrittenReadAndMovedWhenTheyGrow) {
  std::string path = CreateMixed();
  auto table = OpenTable(path);
  uint32_t number = 0;
  ASSERT_TRUE(table->Append(number).ok());
  ASSERT_TRUE(table->Append(number).ok());
  const Field& notes = table->fields()[4];

  ASSERT_TRUE(table->WriteMemo(1, 4, "short note").ok());
  ASSERT_TRUE(table->WriteMemo(2, 4, std::string(100, 'b')).ok());
  std::string record;
  ASSERT_TRUE(table->ReadRecord(1, record).ok());
  // The memo field holds a right-aligned block number. The 512-byte header fills 512 / 64 = 8
  // blocks, so the first memo starts at block 8.
  EXPECT_EQ(FieldBytes(notes, record), "         8");  // first block after the 512-byte header
  ASSERT_TRUE(table->ReadRecord(2, record).ok());
  // "short note" fits in block 8, so record 2 starts at block 9. Its 100 bytes take blocks 9 and
  // 10.
  EXPECT_EQ(FieldBytes(notes, record), "         9");

  // Still fits in its one block: stays. Grows past it: moves to the end, after record 2's two blocks.
  ASSERT_TRUE(table->WriteMemo(1, 4, std::string(56, 'a')).ok());
  ASSERT_TRUE(table->ReadRecord(1, record).ok());
  // 56 bytes still fit in block 8, so each memo block costs 8 bytes of overhead (56 + 8 = 64). The
  // 57 bytes below need a second block, so the memo moves to the free end at block 11.
  EXPECT_EQ(FieldBytes(notes, record), "         8");
  ASSERT_TRUE(table->WriteMemo(1, 4, std::string(57, 'c')).ok());
  ASSERT_TRUE(table->ReadRecord(1, record).ok());
  EXPECT_EQ(FieldBytes(notes, record), "        11");

  auto other = OpenTable(path, OpenMode::kShared, true);
  std::string text;
  ASSERT_TRUE(other->ReadRecord(1, record).ok());
  // A separate read-only open follows the new block number and reads the moved text.
  ASSERT_TRUE(other->ReadMemo(record, notes, text).ok());
  EXPECT_EQ(text, std::string(57, 'c'));
  ASSERT_TRUE(other->ReadRecord(2, record).ok());
  ASSERT_TRUE(other->ReadMemo(record, notes, text).ok());
  EXPECT_EQ(text, std::string(100, 'b'));

  ASSERT_TRUE(table->WriteMemo(2, 4, "").ok());
  ASSERT_TRUE(table->ReadRecord(2, record).ok());
  // An empty memo blanks the field to ten spaces rather than pointing at a block.
  EXPECT_EQ(FieldBytes(notes, record), std::string(10, ' '));
}

TEST_F(TableTest, OpensVisualFoxProTablesWithBinaryFieldTypes) {
  struct Descriptor {
    const char* name;
    char type;
    uint8_t length, decimals, flags;
  };
  const Descriptor descriptors[] = {{"COUNT", 'I', 4, 0, 0},   {"PRICE", 'Y', 8, 4, 0}, {"STAMP", 'T', 8, 0, 0},
                                    {"RATIO", 'B', 8, 2, 0},   {"FLOAT", 'F', 10, 2, 0}, {"LABEL", 'V', 10, 0, 0},
                                    {"PICTURE", 'G', 4, 0, 0}, {"_NullFlags", '0', 1, 0, 0x05}};
  const size_t field_count = std::size(descriptors);
  // The header is 32 + 32 * 8 + 1 + 263 = 552 bytes, stored low byte first at bytes 8 and 9.
  const size_t header_length = 32 + 32 * field_count + 1 + 263;
  std::string bytes(header_length, '\0');
  bytes[0] = 0x30;
  bytes[4] = 1;
  bytes[8] = static_cast<char>(header_length & 0xFF);
  bytes[9] = static_cast<char>(header_length >> 8);
  size_t record_length = 1;
  for (size_t i = 0; i < field_count; ++i) {
    const Descriptor& d = descriptors[i];
    bytes.replace(32 + 32 * i, std::strlen(d.name), d.name);
    bytes[32 + 32 * i + 11] = d.type;
    // Byte 12 holds the field's offset within the record, starting at 1 after the flag byte.
    bytes[32 + 32 * i + 12] = static_cast<char>(record_length);
    bytes[32 + 32 * i + 16] = static_cast<char>(d.length);
    bytes[32 + 32 * i + 17] = static_cast<char>(d.decimals);
    bytes[32 + 32 * i + 18] = static_cast<char>(d.flags);
    record_length += d.length;
  }
  bytes[32 + 32 * field_count] = 0x0D;
  // The record length is 1 + 4 + 8 + 8 + 8 + 10 + 10 + 4 + 1 = 54. That fits in byte 10, so byte
  // 11 stays 0.
  bytes[10] = static_cast<char>(record_length);
  bytes += std::string(" \xFE\xFF\xFF\xFF", 5);                     // I: -2
  bytes += std::string("\x40\xE2\x01\0\0\0\0\0", 8);               // Y: 12.3456
  bytes += std::string("\x59\x68\x25\0\x80\xEE\x36\0", 8);          // T: 2000-01-01 01:00
  bytes += std::string("\0\0\0\0\0\0\xF8\x3F", 8);                 // B: 1.5
  bytes += "      3.25";                                              // F
  bytes += "abc       ";                                              // V
  bytes += std::string(4, '\0');                                      // G: no picture
  bytes += std::string(1, '\0');                                      // _NullFlags
  bytes += '\x1A';
  std::string path = folder_.File("visual.dbf");
  dbf_testing::WriteFileBytes(path, bytes);
  // The G field needs a memo file, so an empty one is written beside the table.
  dbf_testing::WriteFileBytes(folder_.File("visual.fpt"), MemoFile::EmptyFile());

  auto table = OpenTable(path, OpenMode::kShared, true);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->fields().size(), field_count);
  std::string record;
  ASSERT_TRUE(table->ReadRecord(1, record).ok());
  EXPECT_EQ(ReadInteger(*table->FindField("count"), record), -2);
  // ReadCurrency returns the stored integer 123456, which the Y line spells as 12.3456.
  EXPECT_EQ(ReadCurrency(*table->FindField("price"), record), 123456);
  DateTime stamp = ReadDateTime(*table->FindField("stamp"), record);
  EXPECT_EQ(stamp.date, (CalendarDate{2000, 1, 1}));
  // One hour is 3,600,000 milliseconds.
  EXPECT_EQ(stamp.milliseconds, 3600000u);
  EXPECT_DOUBLE_EQ(ReadDouble(*table->FindField("ratio"), record), 1.5);
  double value = 0;
  ASSERT_TRUE(ReadNumber(*table->FindField("float"), record, value).ok());
  EXPECT_DOUBLE_EQ(value, 3.25);
  EXPECT_EQ(TrimmedText(*table->FindField("label"), record), "abc");
  std::string picture;
  EXPECT_TRUE(table->ReadMemo(record, *table->FindField("picture"), picture).ok());
  // A G field of four NUL bytes reads as an empty memo, without error.
  EXPECT_TRUE(picture.empty());
}

TEST_F(TableTest, StructuralIndexFlag) {
  std::string path = CreateMixed();
  auto table = OpenTable(path);
  ASSERT_TRUE(table->SetStructuralIndexFlag(true).ok());
  // Each call rewrites byte 28 in the file at once: 0x01 when set, 0x00 when cleared.
  EXPECT_EQ(ReadFileBytes(path)[28], 0x01);
  ASSERT_TRUE(table->SetStructuralIndexFlag(false).ok());
  EXPECT_EQ(ReadFileBytes(path)[28], 0x00);
}

}  // namespace
}  // namespace dbf
