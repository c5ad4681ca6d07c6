#include "helpers/vtoolsmemo.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(vToolsMemoTest, SplitWrapsAtBlanksPadsLinesAndKeepsHardBreaks) {
  struct Case {
    const char* text;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {"uno dos tres", 7, "uno dos|tres   "},
      {"uno dos tres", 5, "uno  |dos  |tres "},
      {"abcdefghij", 4, "abcd|efgh|ij  "},          // a word longer than a line is cut
      {"uno\r\ndos", 5, "uno  |dos  "},              // hard breaks stay
      {"uno\r\n\r\ndos", 3, "uno|   |dos"},           // and so do empty lines
      {"", 3, "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VMEMOSPLIT(c.text, c.width, "|"), c.expected);
  }
  EXPECT_EQ(VMEMOSPLIT("ab cd", 2), "ab\r\ncd");
  EXPECT_EQ(VMEMOSPLIT("ab cd", 0), "ab cd");
  // Widths from scripts are held to 255, as VSTR and VFILLZERO hold theirs: a format that asks
  // for 2000000000 gets lines of 255, not a text of gigabytes.
  EXPECT_EQ(VMEMOSPLIT("ab", 2000000000), "ab" + std::string(253, ' '));
}

TEST(vToolsMemoTest, LongestLineAndBlankLines) {
  EXPECT_EQ(MEMOMAXSTR("ab\r\ncde\r\nfgh\r\nx"), "cde");
  EXPECT_EQ(MEMOMAXLINE("ab\r\ncde\nx"), 3);
  EXPECT_EQ(MEMOMAXLINE(""), 0);
  EXPECT_EQ(MEMONOLINEBLANK("a\r\n  \r\n\r\nb\n\t\nc"), "a\r\nb\r\nc");
  EXPECT_EQ(MEMONOLINEBLANK("a\r\n\r\nb", ";"), "a;b");
}

}  // namespace
