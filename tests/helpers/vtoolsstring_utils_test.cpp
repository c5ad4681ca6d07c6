#include "helpers/vtoolsstring_utils.h"

#include <gtest/gtest.h>

#include "platform/os/codepage.h"

namespace {

using xbase::Value;

std::string StringCp1252(std::string_view utf8) { return os::Utf8ToCp1252(utf8); }

TEST(VToolsStringUtilsTest, StrtranRepeatsUntilGoneButNeverForEver) {
  EXPECT_EQ(VSTRTRAN("a     b  c", "  ", " "), "a b c");
  EXPECT_EQ(VSTRTRAN("xxxx", "xx", "x"), "x");
  // A replacement that holds the searched text would grow for ever: one pass only.
  EXPECT_EQ(VSTRTRAN("aa", "a", "aa"), "aaaa");
  EXPECT_EQ(VSTRTRAN("abc", "", "x"), "abc");
  EXPECT_EQ(VSTRTRAN("", "a", "b"), "");
}

TEST(VToolsStringUtilsTest, SmallUtilities) {
  const Value number = VVAL("1,234.50");
  EXPECT_EQ(number.number(), 1234.5);
  EXPECT_EQ(number.decimals(), 2);
  EXPECT_EQ(VLEN(Value::Text("abc")), 3);
  EXPECT_EQ(VLEN(Value::Number(12.5, 1)), 4);
  EXPECT_EQ(VRZERO("12.50"), "12.5 ");
  EXPECT_EQ(VRZERO("12.00"), "12   ");
  EXPECT_EQ(VRZERO("100"), "100");
  EXPECT_EQ(VSTR2ASCII("AB"), "65,66,");
  EXPECT_TRUE(VISCHAR("a"));
  EXPECT_TRUE(VISCHAR("XYZ"));
  EXPECT_FALSE(VISCHAR("1"));
  EXPECT_FALSE(VISCHAR(""));
  EXPECT_EQ(VSTRNORIGHT("abcd", 1), "abc");
  EXPECT_EQ(VSTRNORIGHT("abcd", 2), "ab");
  EXPECT_EQ(VSTRNORIGHT("ab", 5), "");
  EXPECT_EQ(VRIGHTCHAR("abcdef"), "f");
  EXPECT_EQ(VRIGHTCHAR("abcdef", 2), "e");
  EXPECT_EQ(VRIGHTCHAR("abcdef", 2, 3), "cde");
  EXPECT_EQ(VRIGHTCHAR("ab", 9, 3), "");
  EXPECT_EQ(VSTRNOBORDERS("[abc]", 1, 1), "abc");
  EXPECT_EQ(VSTRNOBORDERS("xxabcx", 2, 1), "abc");
  EXPECT_EQ(VSTRNOBORDERS("ab", 2, 2), "");
  EXPECT_EQ(VSTRDIV("abcdefg", 3, "|"), "abc|def|g");
  EXPECT_EQ(VSTRDIV("abcdef", 3, "|"), "abc|def");
  EXPECT_EQ(VSTRDIV("abc", 0, "|"), "abc");
  EXPECT_EQ(VUPLOWERSTR("hOLA  mUNDO"), "Hola Mundo");
  EXPECT_EQ(VUPLOWERSTR(StringCp1252("ñandú,élite"), ","), StringCp1252("Ñandú Élite"));
  EXPECT_EQ(VTF(true), "True");
  EXPECT_EQ(VTF(false), "False");
  EXPECT_EQ(VCHARTOBIN("A"), "01000001");
  EXPECT_EQ(VSTRTOBIN("AB"), "0100000101000010");
  EXPECT_TRUE(COMPARECHARCRC(Value::Text(" ab "), Value::Text("ab")));
  EXPECT_FALSE(COMPARECHARCRC(Value::Text("ab"), Value::Text("ba")));
  EXPECT_TRUE(COMPARECHARCRC(Value::Integer(12), Value::Text("12")));
}

TEST(VToolsStringUtilsTest, RandomTextHasTheLengthAndAlphabet) {
  const std::string text = VSTRRANDOM(200);
  ASSERT_EQ(text.size(), 200u);
  for (const char c : text) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  EXPECT_EQ(VSTRRANDOM(0), "");
  EXPECT_EQ(VSTRRANDOM().size(), 1u);
}

TEST(VToolsStringUtilsTest, BlankLinesAndTagSpacing) {
  EXPECT_EQ(VSTRDELBLANKLINE("<a> \r\n\r\n  \r\n <b>  x", "\r\n", true), "<a>\r\n<b>x");
  EXPECT_EQ(VSTRDELBLANKLINE("one\r\n\r\ntwo   words"), "onetwo words");
}

TEST(VToolsStringUtilsTest, EscapesToHtml) {
  EXPECT_EQ(VDECODEESC2HTML("a\r\nb\\r\\nc\\td"), "a<br>b<br>c\td");
  EXPECT_EQ(VDECODEESC2HTML("x\\ny \\\\ \\q"), "x\ny \\ \\q");
  EXPECT_EQ(VDECODEESC2HTML("end\\"), "end\\");
}

}  // namespace
