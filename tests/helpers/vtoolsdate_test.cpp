#include "helpers/vtoolsdate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "helpers/vfunctions.h"
#include "helpers/vmessagehook.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expression.h"
#include "support/temp_folder.h"

namespace {

using xbase::Date;
using xbase::MakeDate;
using xbase::Value;

std::string DateCp1252(std::string_view utf8) { return os::Utf8ToCp1252(utf8); }

TEST(VToolsDateTest, DatePictures) {
  const Value december_5 = Value::FromDate(MakeDate(2024, 12, 5));  // a Thursday
  struct Case {
    Value date;
    const char* picture;
    bool fix, numbers;
    std::string expected;
  };
  const Case cases[] = {
      {december_5, "", false, false, "05 de Diciembre de 2024"},
      {december_5, "dd/MM/yyyy", false, false, "05/12/2024"},
      {december_5, "DDD dd", false, false, "Jue 05"},
      {december_5, "mmm-yy", false, false, "Dic-24"},
      {december_5, "mmmmmmmmmm", true, false, "Diciembre "},
      {december_5, "mmmmmmmmmm", false, false, "Diciembre"},
      {december_5, "ddd", false, false, "005"},
      {december_5, "dd/mm/yyyy", false, false, "05/Di/2024"},
      {Value::FromDate(MakeDate(2024, 12, 4)), "DDD", false, false, "Mié"},
      {Value::FromDate(MakeDate(2024, 12, 7)), "DDDDDDDDDD", false, false, "Sábado"},
      {Value::FromDate(MakeDate(2024, 5, 1)), "DDDDDDDDDD, dd de mmmmmmmmmm", true, false, "Miércoles , 01 de Mayo      "},
      {Value::Text("20241205"), "dd/mm/yyyy", false, true, "05/12/2024"},
      {Value::Text("20241205"), "dd/mm/yyyy", false, false, "05/Di/2024"},
      {Value::Text("20241205"), "<dd>/mmm/yy", false, false, "05>/Dic/24"},
      {Value::Text("20241205"), "DDD MM", false, false, "DDD MM"},
      {Value::FromDate(Date{}), "dd/mm/yyyy", false, false, "        "},
      {Value::Text("2024"), "dd/mm/yyyy", false, false, "        "},
      {Value::Text("20241305"), "dd/mm/yyyy", false, false, "        "},
      {Value(), "", false, false, "        "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VDTOSTR(c.date, c.picture, c.fix, c.numbers), DateCp1252(c.expected))
        << "picture \"" << c.picture << "\"";
  }
}

TEST(VToolsDateTest, MonthNamesAndTheStopBox) {
  std::vector<std::string> shown;
  helpers::SetStopBoxHook([&](std::string_view text, std::string_view title) {
    shown.push_back(std::string(title) + "|" + std::string(text));
  });
  EXPECT_EQ(VSTRMONTH(Value::FromDate(MakeDate(2024, 12, 5))), "Diciembre");
  EXPECT_EQ(VSTRMONTH(Value::Text("3")), "Marzo");
  EXPECT_EQ(VSTRMONTH(Value::Integer(1)), "Enero");
  EXPECT_EQ(VSTRMONTH(Value::FromTimestamp(xbase::MakeTimestamp(MakeDate(2024, 9, 1), 0))), "Septiembre");
  EXPECT_EQ(VSTRMONTH(Value::Integer(0)), "          ");
  EXPECT_EQ(VSTRMONTH(Value::FromDate(Date{})), "          ");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(VSTRMONTH(Value::Logical(true)), "          ");
  EXPECT_EQ(VSTRMONTH(Value::Integer(13)), "          ");
  helpers::SetStopBoxHook(nullptr);
  const std::vector<std::string> expected = {DateCp1252("vStrMonth|Tipo de Dato Inválido"),
                                             DateCp1252("vStrMonth|Tipo de Dato Inválido")};
  EXPECT_EQ(shown, expected);
}

TEST(VToolsDateTest, WithoutAMessageBoxTheStopBoxIsADebugLine) {
  testing_support::TempFolder folder;
  const std::string log = folder.File("debug.log");
  os::SetDebugFile(log);
  EXPECT_EQ(VSTRMONTH(Value::Logical(false)), "          ");
  os::SetDebugFile("");
  std::ifstream file(log, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "vStrMonth: Tipo de Dato Inválido\n");
}

// A filter or print format evaluates VSTRMONTH once per record: inside text compiled against the
// safe registry the stop box is a debug line, while the program's own expressions keep the box.
TEST(VToolsDateTest, InsideAFilterTheStopBoxIsADebugLine) {
  RegisterTextDateNumberFunctions();
  testing_support::TempFolder folder;
  const std::string log = folder.File("debug.log");
  os::SetDebugFile(log);
  int boxes = 0;
  helpers::SetStopBoxHook([&](std::string_view, std::string_view) { ++boxes; });
  const auto filter = xbase::Expression::Compile("Empty(VSTRMONTH(13))", {&xbase::SafeRegistry(), nullptr});
  for (int record = 0; record < 3; ++record) EXPECT_TRUE(filter.Evaluate().logical());
  EXPECT_EQ(boxes, 0);
  xbase::EvaluateText("VSTRMONTH(13)", {&xbase::FullRegistry(), nullptr});
  EXPECT_EQ(boxes, 1);
  helpers::SetStopBoxHook(nullptr);
  os::SetDebugFile("");
  std::ifstream file(log, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string line = "vStrMonth: Tipo de Dato Inválido\n";
  EXPECT_EQ(written, line + line + line);
}

TEST(VToolsDateTest, CalendarFacts) {
  EXPECT_FALSE(ISLEAPYEAR(MakeDate(2100, 1, 1)));
  EXPECT_TRUE(ISLEAPYEAR(MakeDate(2000, 1, 1)));
  EXPECT_TRUE(ISLEAPYEAR(MakeDate(2024, 6, 1)));
  EXPECT_FALSE(ISLEAPYEAR(MakeDate(2023, 6, 1)));
  EXPECT_FALSE(ISLEAPYEAR(Date{}));
  EXPECT_EQ(VDAYSOFMONTH(MakeDate(2024, 2, 10)), 29);
  EXPECT_EQ(VDAYSOFMONTH(MakeDate(2023, 2, 10)), 28);
  EXPECT_EQ(VDAYSOFMONTH(MakeDate(2100, 2, 10)), 28);
  EXPECT_EQ(VDAYSOFMONTH(MakeDate(2024, 4, 10)), 30);
  EXPECT_EQ(VDAYSOFMONTH(MakeDate(2024, 12, 10)), 31);
  EXPECT_EQ(LASTDAY(MakeDate(2024, 2, 15)), MakeDate(2024, 2, 29));
  EXPECT_EQ(LASTDAY(MakeDate(2024, 11, 1)), MakeDate(2024, 11, 30));
  EXPECT_TRUE(LASTDAY(Date{}).empty());
}

TEST(VToolsDateTest, AddDaysCountsMonthsAndCarriesWholeYears) {
  struct Case {
    Date from;
    double days;
    Date expected;
  };
  const Case cases[] = {
      {MakeDate(2024, 1, 31), 30, MakeDate(2024, 2, 29)},
      {MakeDate(2024, 11, 15), 65, MakeDate(2025, 1, 20)},
      {MakeDate(2024, 1, 1), 0, MakeDate(2024, 1, 1)},
      {MakeDate(2024, 1, 1), 29, MakeDate(2024, 1, 30)},
      // Years outside 2000-2099 and spans past the next year are carried in full.
      {MakeDate(1999, 3, 10), 10, MakeDate(1999, 3, 20)},
      {MakeDate(1999, 12, 15), 30, MakeDate(2000, 1, 15)},
      {MakeDate(2024, 6, 15), 400, MakeDate(2025, 7, 25)},
      {MakeDate(2099, 12, 31), 30, MakeDate(2100, 1, 31)},
      {MakeDate(2024, 3, 31), 30 * 25 + 2, MakeDate(2026, 5, 2)},
      {MakeDate(2024, 1, 1), -1, Date{}},
      {Date{}, 10, Date{}},
      {MakeDate(9999, 12, 1), 60, Date{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VADDDAYS(c.from, c.days), c.expected) << "from " << xbase::DateToText(c.from) << " + " << c.days;
  }
}

TEST(VToolsDateTest, SmallConversions) {
  const Date december_5 = MakeDate(2024, 12, 5);
  const Date may_5 = MakeDate(2024, 5, 5);
  EXPECT_EQ(VSTRDOW(december_5), "Jueves");
  EXPECT_EQ(VSTRDOW(MakeDate(2024, 12, 7)), "Sabado");
  EXPECT_EQ(VSTRDOW(MakeDate(2024, 12, 4)), DateCp1252("Miércoles"));
  EXPECT_EQ(VSTRDOW(Date{}), "");
  EXPECT_EQ(VNMONTH(may_5), "05");
  EXPECT_EQ(VNMONTH(Date{}), "  ");
  EXPECT_EQ(VCMONTH(may_5), "5");
  EXPECT_EQ(VCMONTH(may_5, true), "05");
  EXPECT_EQ(VCMONTH(december_5), "12");
  EXPECT_EQ(VCMONTH(Date{}), " ");
  EXPECT_EQ(VNYEAR(december_5), 2024);
  EXPECT_EQ(VNYEAR(december_5, true), 24);
  EXPECT_EQ(VCYEAR(december_5), "2024");
  EXPECT_EQ(VCYEAR(december_5, true), "24");
  EXPECT_EQ(VSTRYMONTH(december_5), "202412");
  EXPECT_EQ(VDTOCH(december_5), "2024-12-05");
  EXPECT_EQ(VNTOCDAY(december_5), "5");
  EXPECT_EQ(VNTOCDAY(Date{}), "");
  EXPECT_EQ(VDT2D("2024-12-05 10:30:00"), december_5);
  EXPECT_TRUE(VDT2D("garbage").empty());
  EXPECT_TRUE(VISDATE("05/12/2024"));
  EXPECT_FALSE(VISDATE("5/12/2024"));
  EXPECT_FALSE(VISDATE("31/02/2024"));
  EXPECT_FALSE(VISDATE("05-12-2024"));
  EXPECT_FALSE(VISDATE("  /  /    "));
}

TEST(VToolsDateTest, ElapsedYearsAndWeeks) {
  EXPECT_EQ(VNELAPYEARS(MakeDate(2000, 1, 1), MakeDate(2024, 1, 1)), 24);
  EXPECT_EQ(VNELAPYEARS(MakeDate(2000, 1, 1), MakeDate(2023, 12, 31)), 23);
  EXPECT_EQ(VCELAPYEARS(MakeDate(2000, 1, 1), MakeDate(2024, 1, 1)), "24");
  struct Case {
    Date from, to;
    int64_t weeks;
  };
  const Case cases[] = {
      {MakeDate(2024, 12, 2), MakeDate(2024, 12, 8), 1},   // Monday to Sunday
      {MakeDate(2024, 12, 2), MakeDate(2024, 12, 9), 2},   // Monday to next Monday
      {MakeDate(2024, 12, 2), MakeDate(2024, 12, 2), 1},   // one day
      {MakeDate(2024, 12, 1), MakeDate(2024, 12, 2), 2},   // Sunday to Monday
      {MakeDate(2024, 12, 7), MakeDate(2024, 12, 9), 2},   // Saturday to Monday
      {MakeDate(2024, 12, 7), MakeDate(2024, 12, 8), 1},   // Saturday to Sunday
      {MakeDate(2024, 12, 4), MakeDate(2024, 12, 24), 4},  // Wednesday to the Tuesday 20 days on
      {MakeDate(2024, 12, 9), MakeDate(2024, 12, 2), 2},   // either order
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VNELAPWEEKS(c.from, c.to), c.weeks) << xbase::DateToText(c.from) << " - " << xbase::DateToText(c.to);
  }
  EXPECT_EQ(VCELAPWEEKS(MakeDate(2024, 12, 2), MakeDate(2024, 12, 9)), "2");
}

}  // namespace
