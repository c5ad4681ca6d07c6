#include "platform/dbf/field_codec.h"

#include <gtest/gtest.h>

namespace dbf {
namespace {

Field MakeField(FieldType type, uint32_t length, uint32_t decimals = 0) {
  Field field;
  field.name = "F";
  field.type = type;
  field.length = length;
  field.decimals = decimals;
  field.offset = 1;
  return field;
}

std::string RecordWith(std::string_view bytes) { return " " + std::string(bytes); }

TEST(FieldCodecTest, NumbersAreWrittenRightAlignedAndRoundedHalfAway) {
  struct Case {
    double value;
    uint32_t width, decimals;
    const char* text;  // nullptr: does not fit
  };
  const Case cases[] = {
      {12.5, 10, 2, "     12.50"},   {-3, 6, 0, "    -3"},     {1.005, 6, 2, "  1.01"},
      {-1.005, 6, 2, " -1.01"},      {2.675, 5, 2, " 2.68"},    {0.1 + 0.2, 4, 1, " 0.3"},
      {-0.001, 5, 2, " 0.00"},       {99.995, 5, 2, nullptr},   {99.995, 6, 2, "100.00"},
      {123456, 5, 0, nullptr},       {0, 3, 0, "  0"},           {1e15, 16, 0, "1000000000000000"},
      {0.5, 1, 0, "1"},              {-12345.678, 12, 3, "  -12345.678"},
  };
  for (const Case& c : cases) {
    Field field = MakeField(FieldType::kNumeric, c.width, c.decimals);
    std::string record = RecordWith(std::string(c.width, '#'));
    Status status = WriteNumber(field, record, c.value);
    if (c.text == nullptr) {
      EXPECT_EQ(status.kind(), ErrorKind::kInvalidArgument) << c.value;
      EXPECT_EQ(record, RecordWith(std::string(c.width, '#'))) << c.value;
      continue;
    }
    ASSERT_TRUE(status.ok()) << c.value << ": " << status.ToString();
    EXPECT_EQ(FieldBytes(field, record), c.text) << c.value;
  }
}

TEST(FieldCodecTest, NumbersAreReadFromTheFieldText) {
  struct Case {
    const char* text;
    bool ok;
    double value;
    bool blank;
  };
  const Case cases[] = {
      {"     12.50", true, 12.5, false}, {"       -3 ", true, -3, false}, {"          ", true, 0, true},
      {"+7", true, 7, false},            {"  1.2.3   ", false, 0, false}, {"**********", false, 0, false},
      {"  12abc   ", false, 0, false},   {"     .5   ", true, 0.5, false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    Field field = MakeField(FieldType::kNumeric, static_cast<uint32_t>(text.size()), 2);
    double value = -1;
    bool blank = false;
    Status status = ReadNumber(field, RecordWith(text), value, &blank);
    EXPECT_EQ(status.ok(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(status.kind(), ErrorKind::kDamaged) << c.text;
    }
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    EXPECT_EQ(blank, c.blank) << c.text;
  }
}

TEST(FieldCodecTest, DatesAreYearMonthDay) {
  Field field = MakeField(FieldType::kDate, 8);
  std::string record = RecordWith("        ");
  ASSERT_TRUE(WriteDate(field, record, {2024, 2, 29}).ok());
  EXPECT_EQ(FieldBytes(field, record), "20240229");
  EXPECT_EQ(WriteDate(field, record, {2023, 2, 29}).kind(), ErrorKind::kInvalidArgument);
  EXPECT_EQ(FieldBytes(field, record), "20240229");
  ASSERT_TRUE(WriteDate(field, record, {}).ok());
  EXPECT_EQ(FieldBytes(field, record), "        ");

  // As the other xBase engines read the eight bytes: each byte less '0' is a digit, and what names
  // no real day is the empty date.
  struct Case {
    std::string text;
    CalendarDate date;
  };
  const Case cases[] = {
      {"19991231", {1999, 12, 31}}, {"20000229", {2000, 2, 29}}, {"        ", {}},
      {std::string(8, '\0'), {}},    {"00000000", {}},            {"20201301", {}},
      {"20200001", {}},             {"20200100", {}},            {"20200230", {}},
      {"19000229", {}},             {"2020  01", {}},            {"2020 1 1", {}},
      {"202001  ", {}},             {"2020010 ", {}},            {"    0101", {}},
      {"abcdefgh", {}},             {"2020-1-5", {}},            {"\xFF" "0200101", {}},
      {"2020013 ", {2020, 1, 14}},  {"00000101", {0, 1, 1}},     {"20200:01", {2020, 10, 1}},
      {"2020011:", {2020, 1, 20}},  {"99991231", {9999, 12, 31}},
  };
  for (const Case& c : cases) {
    CalendarDate date{1, 1, 1};
    Status status = ReadDate(field, RecordWith(c.text), date);
    EXPECT_TRUE(status.ok()) << c.text;
    EXPECT_EQ(date, c.date) << c.text;
  }
}

TEST(FieldCodecTest, LogicalsAndMemoReferences) {
  Field logical = MakeField(FieldType::kLogical, 1);
  const std::pair<const char*, std::optional<bool>> logicals[] = {
      {"T", true}, {"y", true}, {"F", false}, {"n", false}, {" ", std::nullopt}, {"?", std::nullopt}};
  for (const auto& [text, value] : logicals) EXPECT_EQ(ReadLogical(logical, RecordWith(text)), value) << text;
  std::string record = RecordWith(" ");
  WriteLogical(logical, record, false);
  EXPECT_EQ(record, " F");

  Field memo = MakeField(FieldType::kMemo, 10);
  uint32_t block = 99;
  ASSERT_TRUE(ReadMemoBlock(memo, RecordWith("        12"), block).ok());
  EXPECT_EQ(block, 12u);
  ASSERT_TRUE(ReadMemoBlock(memo, RecordWith("          "), block).ok());
  EXPECT_EQ(block, 0u);
  EXPECT_EQ(ReadMemoBlock(memo, RecordWith("      1x 2"), block).kind(), ErrorKind::kDamaged);
  record = RecordWith("          ");
  WriteMemoBlock(memo, record, 4321);
  EXPECT_EQ(FieldBytes(memo, record), "      4321");

  Field binary_memo = MakeField(FieldType::kMemo, 4);
  ASSERT_TRUE(ReadMemoBlock(binary_memo, RecordWith(std::string("\x10\x01\0\0", 4)), block).ok());
  EXPECT_EQ(block, 0x110u);
}

TEST(FieldCodecTest, VisualFoxProBinaryFieldsReadAsTheirLayouts) {
  Field integer = MakeField(FieldType::kInteger, 4);
  EXPECT_EQ(ReadInteger(integer, RecordWith(std::string("\xFE\xFF\xFF\xFF", 4))), -2);
  Field currency = MakeField(FieldType::kCurrency, 8);
  // 12.3456 is stored as 123456 ten-thousandths.
  EXPECT_EQ(ReadCurrency(currency, RecordWith(std::string("\x40\xE2\x01\0\0\0\0\0", 8))), 123456);
  Field real = MakeField(FieldType::kDouble, 8);
  EXPECT_DOUBLE_EQ(ReadDouble(real, RecordWith(std::string("\0\0\0\0\0\0\xF8\x3F", 8))), 1.5);
  Field stamp = MakeField(FieldType::kDateTime, 8);
  // Julian day 2451545 is 2000-01-01; 3,600,000 ms is 01:00.
  DateTime when = ReadDateTime(stamp, RecordWith(std::string("\x59\x68\x25\0\x80\xEE\x36\0", 8)));
  EXPECT_EQ(when.date, (CalendarDate{2000, 1, 1}));
  EXPECT_EQ(when.milliseconds, 3600000u);
}

}  // namespace
}  // namespace dbf
