#include "platform/kit/grid/cell_value.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/xbase/convert.h"

namespace {

using xbase::Type;

TEST(CellValueFromText, EveryTypeReadsTheTypedTextAsTheRunTimeDoes) {
  struct Case {
    const char* typed;
    Type type;
    const char* picture;
    const char* value;  // the value's text form; null: refused
  };
  const Case cases[] = {
      // A logical: only "T", "Y", "S", ".T." (any case) or a number other than 0 are true.
      {".F.", Type::kLogical, "", ".F."},
      {"F", Type::kLogical, "", ".F."},
      {"N", Type::kLogical, "", ".F."},
      {"", Type::kLogical, "", ".F."},
      {".x.", Type::kLogical, "", ".F."},
      {"0", Type::kLogical, "", ".F."},
      {".T.", Type::kLogical, "", ".T."},
      {" s ", Type::kLogical, "", ".T."},
      {"y", Type::kLogical, "", ".T."},
      {"T", Type::kLogical, "", ".T."},
      {"2", Type::kLogical, "", ".T."},
      // Dates: dd/mm/yyyy; blank is the empty date; anything else is refused.
      {"05/03/2024", Type::kDate, "", "05/03/2024"},
      {"", Type::kDate, "", "  /  /    "},
      {"31/02/2024", Type::kDate, "", nullptr},
      {"ayer", Type::kDate, "", nullptr},
      // Numbers through the picture's separators.
      {"1,234.50", Type::kNumber, "999,999.99", "1234.50"},
      {"1.234,50", Type::kNumber, "@E 999,999.99", "1234.50"},
      {"12a", Type::kNumber, "999.99", nullptr},
      // Text through the picture.
      {"abc", Type::kText, "@!", "ABC"},
      {"texto libre", Type::kText, "", "texto libre"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.picture);
    QString reason;
    const auto read = kit::CellValueFromText(QString::fromUtf8(c.typed), c.type, QString::fromUtf8(c.picture), &reason);
    if (c.value == nullptr) {
      EXPECT_FALSE(read.has_value());
      EXPECT_FALSE(reason.isEmpty());
      continue;
    }
    ASSERT_TRUE(read.has_value()) << reason.toStdString();
    EXPECT_EQ(read->type(), c.type);
    EXPECT_EQ(xbase::TextForm(*read), c.value);
  }
}

}  // namespace
