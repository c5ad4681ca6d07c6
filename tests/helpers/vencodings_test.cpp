#include "helpers/vencodings.h"

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"

namespace {

TEST(vEncodingsTest, RecognisesAsciiUtf8AndOtherBytes) {
  struct Case {
    const char* bytes;
    int pending;
    int expected;
  };
  const Case cases[] = {
      {"abc", 0, 2},
      {"\xC3\xA1" "b", 0, 1},      // "á" in UTF-8, then b
      {"\xE1" "b", 0, 3},          // "á" in code page 1252
      {"\xE2\x82\xAC", 0, 1},      // euro sign
      {"\xF0\x9F\x98\x80", 0, 1},  // four bytes
      {"\xC0\xAF", 0, 3},          // overlong
      {"\xED\xA0\x80", 0, 3},      // surrogate
      {"\xF4\x90\x80\x80", 0, 3},  // past U+10FFFF
      {"\xC3", 0, 3},              // cut short
      {"\x80" "a", 0, 3},          // stray continuation byte
      {"\x80" "a", 1, 1},          // ... expected from before the text
      {"a", 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(VSTRISUTF8(c.bytes, c.pending), c.expected);
  }
}

TEST(vEncodingsTest, ConversionsUseTheWindows1252Table) {
  EXPECT_EQ(VASC2UTF8("\x80"), "\xE2\x82\xAC");  // euro
  EXPECT_EQ(VASC2UTF8("\x93"), "\xE2\x80\x9C");  // left double quotation mark
  EXPECT_EQ(VASC2UTF8("a"), "a");
  EXPECT_EQ(VSTR2UTF8("a\xF1o"), "a\xC3\xB1o");
  EXPECT_EQ(VUTF8TOSTR("a\xC3\xB1o"), "a\xF1o");
  EXPECT_EQ(VUTF8TOSTR("\xE2\x82\xAC" "x"), "\x80x");
  EXPECT_EQ(VUTF8TOSTR("\xE4\xB8\xAD"), "?");  // no 1252 byte: never a NUL
  EXPECT_EQ(VUTF8TOSTR("a\xFF" "b"), "a b");
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  EXPECT_EQ(VUTF8TOSTR(VSTR2UTF8(all)), all);
}

TEST(vEncodingsTest, OneSequenceAdvancesThePositionByItsLengthLessOne) {
  int64_t position = 10;
  EXPECT_EQ(VUTF8TOASC("\xC3\x91xyz", position), "\xD1");
  EXPECT_EQ(position, 11);
  EXPECT_EQ(VUTF8TOASC("\xE2\x82\xAC", position), "\x80");
  EXPECT_EQ(position, 13);
  EXPECT_EQ(VUTF8TOASC("\xE2\x82", position), " ");
  EXPECT_EQ(position, 13);
  EXPECT_EQ(VUTF8TOASC("", position), " ");
}

TEST(vEncodingsTest, EscapesBase64AndXmlCleaning) {
  EXPECT_EQ(JAVA2UTF8("a\\xC3\\xB1o\\x4"), "a\xC3\xB1o\\x4");
  // "España" written in UTF-8 and read as single bytes: "Espa" + Chr(195) + Chr(177) + "a".
  EXPECT_TRUE(VSTRISSCAPED("Espa\xC3\xB1" "a"));
  EXPECT_FALSE(VSTRISSCAPED("Espa\xF1" "a"));
  EXPECT_EQ(VSCAPEDTOSTRING("x"), "x");
  EXPECT_EQ(VSTR2BASE64("Man"), "TWFu");
  EXPECT_EQ(VBASE64TOSTR("TWE="), "Ma");
  EXPECT_EQ(XMLVALID("  <a>\r\n\t<b>  x  </b>\\n</a>  "), "<a><b>x</b></a>");
}

TEST(vEncodingsTest, CertificateDatesBecomeDigitsAndTime) {
  EXPECT_EQ(X509TOSTRDATETIME("Dec  5 09:15:00 2024 GMT"), "20241205 - 09:15:00");
  EXPECT_EQ(X509TOSTRDATETIME("jan 31 23:59:58 2025 GMT"), "20250131 - 23:59:58");
  const std::string today = xbase::DateToKey(xbase::Today());
  for (const char* bad : {"Dec", "Xyz  5 09:15:00 2024 GMT", "Dec  0 09:15:00 2024 GMT", "Dec  5 09:15:00 0000 GMT"}) {
    SCOPED_TRACE(bad);
    const std::string now = X509TOSTRDATETIME(bad);
    ASSERT_EQ(now.size(), 19u);
    EXPECT_EQ(now.substr(0, 11), today + " - ");
  }
}

TEST(vEncodingsTest, NewNodeBuildsAnXmlElement) {
  xbase::Value attributes = xbase::Value::NewHash();
  attributes.hash().Set("Version", xbase::Value::Text("4.0"));
  attributes.hash().Set("Nombre", xbase::Value::Text("A&B \"C\""));
  const auto node = NEWNODE("cfdi:Emisor", attributes, xbase::Value::Text("  ni\xF1o  "));
  EXPECT_EQ(node->name(), "cfdi:Emisor");
  EXPECT_EQ(node->data(), "ni\xF1o");
  EXPECT_EQ(node->ToXml(), "<cfdi:Emisor Version=\"4.0\" Nombre=\"A&amp;B &quot;C&quot;\">ni\xF1o</cfdi:Emisor>");
  EXPECT_EQ(NEWNODE("x")->ToXml(), "<x/>");
}

}  // namespace
