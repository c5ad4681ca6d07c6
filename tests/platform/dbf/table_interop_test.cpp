// Tables written here read the same in an independent reader (Debian's python3-dbf), and
// tables it writes read the same here; dates that name no day are taken as other engines take them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/movements_test_table.h"
#include "platform/dbf/table.h"
#include "support/temp_folder.h"
#include "table_test_support.h"

namespace dbf {
namespace {

using dbf_testing::OpenTable;
using dbf_testing::RunPython;

// Gives each test the default environment and a temporary folder for its files.
class TableInteropTest : public ::testing::Test {
 protected:
  os::Env* env_ = os::Env::Default();
  testing_support::TempFolder folder_;
};

// Writes three records whose values try encoding, padding, a negative amount, a leap day, a long
// memo and a delete, lets python3-dbf read and change them, then reads the changes back.
TEST_F(TableInteropTest, PythonDbfReadsOurTablesAndWeReadItsChanges) {
  std::string path = folder_.File("clientes.dbf");
  ASSERT_TRUE(Table::Create(env_, path, dbf_testing::MixedFields()).ok());
  {
    auto table = OpenTable(path, OpenMode::kExclusive);
    struct Row {
      std::string name;
      double amount;
      CalendarDate day;
      bool active;
      std::string notes;
    };
    // The names and notes hold single-byte cp1252 characters, which the Python side prints as
    // UTF-8, as the expected output shows; the spaces around "blancos" check that leading spaces
    // survive while the script's rstrip drops the trailing ones.
    const Row rows[] = {
        {"\xD1" "and\xFA", 1234.5, {2024, 2, 29}, true, "caf\xE9 con leche"},
        {"  blancos  ", -3, {1999, 12, 31}, false, std::string(300, 'x')},
        {"borrado", 0.01, {2000, 1, 1}, true, ""},
    };
    for (const Row& row : rows) {
      uint32_t number = 0;
      ASSERT_TRUE(table->Append(number).ok());
      ASSERT_TRUE(table->UpdateRecord(number, [&](std::string& record) {
                           const auto& fields = table->fields();
                           PutFieldBytes(fields[0], record, row.name);
                           // WriteNumber and WriteDate return a Status that the lambda passes on,
                           // so a value the field cannot take fails UpdateRecord; PutFieldBytes
                           // and WriteLogical give none to check.
                           if (Status s = WriteNumber(fields[1], record, row.amount); !s.ok()) return s;
                           if (Status s = WriteDate(fields[2], record, row.day); !s.ok()) return s;
                           WriteLogical(fields[3], record, row.active);
                           return Status::Ok();
                         }).ok());
      // The memo is written apart from the other fields, through its field index 4.
      ASSERT_TRUE(table->WriteMemo(number, 4, row.notes).ok());
    }
    // Record 3 is only marked deleted: Python still lists it, with is_deleted True, and it still
    // counts below.
    ASSERT_TRUE(table->Delete(3).ok());
  }

  int exit_code = 0;
  // The script prints the structure, the codepage and every record, then appends a fourth record
  // and replaces the memo of t[0], which is our record 1, since Python counts from 0.
  std::string output = RunPython(folder_.path().string(), R"(
import dbf, datetime
t = dbf.Table(')" + path + R"(')
t.open(dbf.READ_WRITE)
print(t.structure())
print(str(t.codepage).split()[0])
for r in t:
    print(repr(r.name.rstrip()), r.amount, r.day, r.active, repr(r.notes[:20]), len(r.notes), dbf.is_deleted(r))
t.append(('python', 7.25, datetime.date(2025, 6, 30), False, 'nota de python'))
with t[0] as r:
    r.notes = 'cambiada ' * 20
t.close()
)",
                                     exit_code);
  ASSERT_EQ(exit_code, 0) << output;
  // The amount -3 prints as -3.0 because Python reads the N(12,2) field as a float; the 300-byte
  // memo prints its first 20 characters and its length.
  EXPECT_EQ(output,
            "['name C(20)', 'amount N(12,2)', 'day D', 'active L', 'notes M']\n"
            "cp1252\n"
            "'\xC3\x91" "and\xC3\xBA' 1234.5 2024-02-29 True 'caf\xC3\xA9 con leche' 14 False\n"
            "'  blancos' -3.0 1999-12-31 False 'xxxxxxxxxxxxxxxxxxxx' 300 False\n"
            "'borrado' 0.01 2000-01-01 True '' 0 True\n");

  auto table = OpenTable(path);
  uint32_t count = 0;
  ASSERT_TRUE(table->RecordCount(count).ok());
  // Our three records plus Python's append; the deleted record still counts.
  ASSERT_EQ(count, 4u);
  std::string record;
  std::string memo;
  ASSERT_TRUE(table->ReadRecord(1, record).ok());
  ASSERT_TRUE(table->ReadMemo(record, table->fields()[4], memo).ok());
  std::string changed;
  for (int i = 0; i < 20; ++i) changed += "cambiada ";
  // Twenty copies of "cambiada " make 180 bytes, replacing the 14-byte memo Python found.
  EXPECT_EQ(memo, changed);
  ASSERT_TRUE(table->ReadRecord(2, record).ok());
  ASSERT_TRUE(table->ReadMemo(record, table->fields()[4], memo).ok());
  // Record 2's memo, which Python left alone, must survive its write of the other memo.
  EXPECT_EQ(memo, std::string(300, 'x'));
  ASSERT_TRUE(table->ReadRecord(4, record).ok());
  EXPECT_EQ(TrimmedText(table->fields()[0], record), "python");
  double amount = 0;
  ASSERT_TRUE(ReadNumber(table->fields()[1], record, amount).ok());
  EXPECT_DOUBLE_EQ(amount, 7.25);
  CalendarDate day;
  ASSERT_TRUE(ReadDate(table->fields()[2], record, day).ok());
  EXPECT_EQ(day, (CalendarDate{2025, 6, 30}));
  EXPECT_EQ(ReadLogical(table->fields()[3], record), std::optional<bool>(false));
  ASSERT_TRUE(table->ReadMemo(record, table->fields()[4], memo).ok());
  EXPECT_EQ(memo, "nota de python");
}

// python3-dbf creates a FoxPro-type table in cp1252 with two records, the second deleted and
// holding no date and an empty memo.
TEST_F(TableInteropTest, WeReadTablesThatPythonDbfCreates) {
  std::string path = folder_.File("ajena.dbf");
  int exit_code = 0;
  std::string output = RunPython(folder_.path().string(), R"(
import dbf, datetime
t = dbf.Table(')" + path + R"(', 'CLAVE C(6); MONTO N(10,2); FECHA D; ACTIVO L; NOTAS M', dbf_type='fp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('000123', 99.99, datetime.date(2024, 1, 15), True, 'se\xf1or'))
t.append(('000124', -0.5, None, False, ''))
dbf.delete(t[1])
t.close()
)",
                                     exit_code);
  ASSERT_EQ(exit_code, 0) << output;
  auto table = OpenTable(path, OpenMode::kShared, true);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->fields().size(), 5u);
  // Asked with "monto" in lower case, FindField finds the field created as MONTO.
  EXPECT_EQ(table->FindField("monto")->decimals, 2u);
  uint32_t count = 0;
  ASSERT_TRUE(table->RecordCount(count).ok());
  ASSERT_EQ(count, 2u);
  std::string record;
  std::string memo;
  ASSERT_TRUE(table->ReadRecord(1, record).ok());
  EXPECT_EQ(TrimmedText(table->fields()[0], record), "000123");
  double amount = 0;
  ASSERT_TRUE(ReadNumber(table->fields()[1], record, amount).ok());
  EXPECT_DOUBLE_EQ(amount, 99.99);
  CalendarDate day;
  ASSERT_TRUE(ReadDate(table->fields()[2], record, day).ok());
  EXPECT_EQ(day, (CalendarDate{2024, 1, 15}));
  EXPECT_EQ(ReadLogical(table->fields()[3], record), std::optional<bool>(true));
  ASSERT_TRUE(table->ReadMemo(record, table->fields()[4], memo).ok());
  EXPECT_EQ(memo, "se\xF1or");
  ASSERT_TRUE(table->ReadRecord(2, record).ok());
  // dbf.delete(t[1]) marked Python's second record, our record 2, so its first byte is '*'.
  EXPECT_EQ(record[0], '*');
  ASSERT_TRUE(ReadDate(table->fields()[2], record, day).ok());
  // A date Python stored as None reads back as the empty date, not as an error.
  EXPECT_TRUE(day.empty());
  ASSERT_TRUE(table->ReadMemo(record, table->fields()[4], memo).ok());
  EXPECT_EQ(memo, "");
}

// Date fields as other programs or a damaged copy leave them. Another xBase engine, which shares
// the index file, reads each byte less '0' as a digit and takes what names no real day as the empty
// date: so are the keys here. The table builds its tags, builds them again, packs and takes a
// change to such a record, and the dates' bytes stay as they were.
TEST_F(TableInteropTest, DatesThatNameNoDayAreIndexedPackedAndChangedAsOtherEnginesTakeThem) {
  struct Row {
    std::string fecha;
    // Rows with deleted set are marked deleted when appended and are gone after the pack.
    std::string key;  // DtoS(Fecha) in the other engine
    bool deleted;
  };
  // The keys follow the rule above: in "2020013 " the day's bytes give 3 * 10 + (' ' - '0') = 30 -
  // 16 = 14, hence 20200114; month 13 and February 30 name no day and key as blanks, while year 0
  // with "0101" keeps its key.
  const Row rows[] = {
      {"20201301", "        ", false}, {"00000000", "        ", false}, {"2020  01", "        ", true},
      {"2020013 ", "20200114", false}, {"00000101", "00000101", false}, {"        ", "        ", false},
      {"20200230", "        ", false}, {"2020 1 1", "        ", false}, {"abcdefgh", "        ", false},
      {"20240229", "20240229", false}, {std::string(8, '\0'), "        ", false},
  };
  const std::string path = folder_.File("Movs.dbf");
  ASSERT_TRUE(Table::Create(env_, path, dbf_testing::MovementFields()).ok());
  std::vector<std::string> kept_dates;
  {
    auto table = OpenTable(path, OpenMode::kExclusive);
    for (size_t i = 0; i < std::size(rows); ++i) {
      // Every record starts from a valid date and the caja "0" followed by i % 10, so rows 1 and
      // 11 both get "00".
      dbf_testing::Movement movement{2024, 1, 1, "0" + std::to_string(i % 10), "A1", "E", 1.5, "x", rows[i].deleted};
      std::string record = dbf_testing::RecordBytes(movement);
      // Bytes 1 to 8, after the deletion byte, take the raw date, so no date check of the engine
      // sees it.
      record.replace(1, 8, rows[i].fecha);
      uint32_t number = 0;
      ASSERT_TRUE(table->AppendRecord(record, number).ok());
      // The dates that survive the pack, in record order, for the raw-byte check at the end.
      if (!rows[i].deleted) kept_dates.push_back(rows[i].fecha);
    }
  }
  // Tag "Fecha" keys on the date as text followed by the caja; tag "Dia" keys on the date alone.
  const TagDefinition tags[] = {{"Fecha", "DtoS(Fecha)+Caja", ""}, {"Dia", "Fecha", ""}};
  // The records in the order of each tag, worked out from the other engine's keys.
  auto expect_orders = [&](IndexedTable& table, const std::vector<std::string>& cajas, const std::string& when) {
    SCOPED_TRACE(when);
    std::vector<std::pair<std::string, uint32_t>> by_text, by_day;
    uint32_t number = 0;
    for (const Row& row : rows) {
      if (row.deleted && when != "built") continue;
      ++number;
      // The first row gives the key "        00" with record number 1.
      by_text.emplace_back(row.key + cajas[number - 1], number);
      by_day.emplace_back(row.key, number);
    }
    // Pairs sort by key, then by record number, so records with equal keys, such as the many blank
    // dates, are expected in record-number order.
    std::sort(by_text.begin(), by_text.end());
    std::sort(by_day.begin(), by_day.end());
    ASSERT_NE(table.index(), nullptr);
    ASSERT_EQ(table.index()->tag_count(), 2u);
    std::vector<dbf_testing::Entry> text_entries = dbf_testing::Walk(table.index()->tag(0));
    EXPECT_EQ(text_entries, by_text);
    std::vector<uint32_t> day_order, expected_day_order;
    // For "Dia" only the order of the record numbers is compared, not the keys.
    for (const auto& entry : dbf_testing::Walk(table.index()->tag(1))) day_order.push_back(entry.second);
    for (const auto& entry : by_day) expected_day_order.push_back(entry.second);
    EXPECT_EQ(day_order, expected_day_order);
  };
  std::vector<std::string> cajas;
  // cajas[i] is the caja of record i + 1, built the same way as in the append loop above.
  for (size_t i = 0; i < std::size(rows); ++i) cajas.push_back("0" + std::to_string(i % 10));
  {
    std::unique_ptr<IndexedTable> table;
    IndexedOpenOptions options;
    options.table.mode = OpenMode::kExclusive;
    ASSERT_TRUE(IndexedTable::Open(env_, path, options, table).ok());
    for (const TagDefinition& tag : tags) {
      Status status = table->AddTag(tag);
      ASSERT_TRUE(status.ok()) << status.ToString();
    }
    expect_orders(*table, cajas, "built");
  }
  // Built again from nothing, as a reindex does, then packed.
  std::filesystem::remove(Table::IndexPathFor(path));
  {
    std::unique_ptr<IndexedTable> table;
    IndexedOpenOptions options;
    options.table.mode = OpenMode::kExclusive;
    options.production_index = false;
    ASSERT_TRUE(IndexedTable::Open(env_, path, options, table).ok());
    for (const TagDefinition& tag : tags) ASSERT_TRUE(table->AddTag(tag).ok());
    // The pack drops the third row, the only deleted one, so every later record number falls by
    // one; erasing cajas[2] follows that.
    Status packed = table->table().Pack();
    ASSERT_TRUE(packed.ok()) << packed.ToString();
    cajas.erase(cajas.begin() + 2);
    expect_orders(*table, cajas, "packed");
  }
  // A change to the first record, whose month is 13, through a shared open.
  {
    std::unique_ptr<IndexedTable> table;
    ASSERT_TRUE(IndexedTable::Open(env_, path, {}, table).ok());
    // In a shared open the change is made under a lock on record 1, released after.
    ASSERT_TRUE(table->table().LockRecord(1).ok());
    // Field 1 is the caja, as the next line records; the tags must follow the change while the
    // date bytes, with month 13, stay as they were.
    Status written = table->table().WriteField(1, 1, "77");
    ASSERT_TRUE(written.ok()) << written.ToString();
    ASSERT_TRUE(table->table().UnlockAll().ok());
    cajas[0] = "77";
    expect_orders(*table, cajas, "changed");
  }

  int exit_code = 0;
  // The script counts and lists the records, then dumps each record's 8 date bytes as hex from the
  // raw file, taking the header length, record length and count from the header bytes.
  std::string output = RunPython(folder_.path().string(), R"(
import dbf
t = dbf.Table(')" + path + R"(')
t.open(dbf.READ_ONLY)
print(len(t))
for r in t:
    print(r.caja, dbf.is_deleted(r))
t.close()
raw = open(')" + path + R"(', 'rb').read()
header = int.from_bytes(raw[8:10], 'little')
length = int.from_bytes(raw[10:12], 'little')
for i in range(int.from_bytes(raw[4:8], 'little')):
    print(raw[header + i * length + 1:header + i * length + 9].hex())
)",
                                     exit_code);
  ASSERT_EQ(exit_code, 0) << output;
  std::ostringstream expected;
  expected << kept_dates.size() << "\n";
  // The pack removed the only deleted record, so every listed record shows False.
  for (size_t i = 0; i < kept_dates.size(); ++i) expected << cajas[i] << " False\n";
  for (const std::string& fecha : kept_dates) {
    // Lower-case hex per byte, as Python's hex() prints it: "2020013 " gives 3230323030313320.
    for (unsigned char byte : fecha) expected << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 15];
    expected << "\n";
  }
  // The raw dates match kept_dates byte for byte, so building the tags, rebuilding them, packing
  // and the change all left dates that name no day unrewritten.
  EXPECT_EQ(output, expected.str());
}

}  // namespace
}  // namespace dbf
