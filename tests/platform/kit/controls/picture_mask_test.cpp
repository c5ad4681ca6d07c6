/*
 * Checks PictureMask and MaskedValue together. Type filters keys against a picture into the text
 * an edit shows while typing. MaskedValue::Commit parses text back into a value and renders it
 * through the picture as display(). A refused Commit keeps the previous value and display and
 * explains itself in reason(). The typing cases always feed Type's output to Commit, so anything
 * the key filter lets through must also commit.
 */
#include "platform/kit/controls/picture_mask.h"

#include <gtest/gtest.h>

#include "platform/kit/app/qt_text.h"

namespace kit {
namespace {

using Kind = PictureMask::Kind;

// Keys typed into an empty edit: what the edit shows while typing, and what it shows once the
// text is committed (a dBase picture as a worked example would print it).
struct TypingCase {
  const char* picture;
  Kind kind;
  const char* keys;
  const char* typed;
  const char* committed;
};

// Each case types into an empty edit, then commits. For example, under "999,999.99" the keys
// "1234.5" stay as typed and commit right-aligned in the ten-character width as "  1,234.50".
// Under "@E" the roles of "." and "," swap, so a typed "." shows as ",". A picture with no
// decimals drops the "." key. "0012345.6.78" under "999.99" keeps "00123.67": the second "." and
// any digit past two decimals are refused, and the leading zeros vanish on commit.
TEST(PictureMaskTest, TypingAndCommittingFollowThePicture) {
  const TypingCase cases[] = {
      {"999,999.99", Kind::kNumber, "1234.5", "1234.5", "  1,234.50"},
      {"999,999.99", Kind::kNumber, "12a3b", "123", "    123.00"},
      {"999,999.99", Kind::kNumber, "-12.5", "-12.5", "    -12.50"},
      {"999,999.99", Kind::kNumber, "5-1", "51", "     51.00"},
      {"@E 999,999.99", Kind::kNumber, "1234,5", "1234,5", "  1.234,50"},
      {"@E 999,999.99", Kind::kNumber, "1234.5", "1234,5", "  1.234,50"},
      {"9999999999", Kind::kNumber, "42.7", "427", "       427"},
      // Digits beyond what the template holds are refused as they are typed.
      {"@E 999,999.99", Kind::kNumber, "1234567,891", "123456,89", "123.456,89"},
      {"999.99", Kind::kNumber, "0012345.6.78", "00123.67", "123.67"},
      {"@!", Kind::kText, "abc d1", "ABC D1", "ABC D1"},
      {"9999999999", Kind::kText, "12ab-345678901", "1234567890", "1234567890"},
      {"!XA9", Kind::kText, "ab1c2", "Abc2", "Abc2"},
      {"@! NNNN", Kind::kText, "a-b1c", "AB1C", "AB1C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " <- " + c.keys);
    const PictureMask mask(QString::fromUtf8(c.picture), c.kind);
    // Type starts from an empty current text, as if the edit held nothing.
    const QString typed = mask.Type(QString(), QString::fromUtf8(c.keys));
    EXPECT_EQ(typed.toStdString(), c.typed);
    // The starting value has the kind the mask expects: number 0 for numeric pictures, empty text
    // otherwise.
    MaskedValue value(mask, c.kind == Kind::kNumber ? xbase::Value::Number(0) : TextValue(""));
    EXPECT_TRUE(value.Commit(typed)) << value.reason().toStdString();
    EXPECT_EQ(value.display().toStdString(), c.committed);
    // A successful commit leaves no reason behind.
    EXPECT_TRUE(value.reason().isEmpty());
  }
}

// Texts that reach Commit without passing the key filter (pasted, or set from outside).
struct RejectCase {
  const char* picture;
  Kind kind;
  const char* text;
  const char* reason;
};

// Each text goes straight to Commit, past the key filter. The reason quotes the kept value as the
// picture shows it: "7,25" under "@E", "7" where no decimals are allowed, and "0007" for the text
// picture. "1234567" has seven integer digits where "999,999.99" holds six. "1.234" has three
// decimals where two fit.
TEST(PictureMaskTest, TextThatDoesNotParseKeepsTheLastValidValueAndSaysWhy) {
  const RejectCase cases[] = {
      {"999,999.99", Kind::kNumber, "12x", "«12x» no es un número válido; se conserva 7.25"},
      {"999,999.99", Kind::kNumber, "-", "«-» no es un número válido; se conserva 7.25"},
      {"999,999.99", Kind::kNumber, "1.2.3", "«1.2.3» no es un número válido; se conserva 7.25"},
      {"999,999.99", Kind::kNumber, "1234567",
       "El número 1234567 no cabe en el formato 999,999.99; se conserva 7.25"},
      {"999,999.99", Kind::kNumber, "1.234",
       "El formato 999,999.99 admite 2 decimales como máximo; se conserva 7.25"},
      {"9999999999", Kind::kNumber, "3.5",
       "El formato 9999999999 no admite decimales; se conserva 7"},
      {"@E 999,999.99", Kind::kNumber, "12,3,4",
       "«12,3,4» no es un número válido; se conserva 7,25"},
      {"9999", Kind::kText, "12345", "«12345» no corresponde al formato 9999; se conserva 0007"},
      {"9999", Kind::kText, "12a4", "«12a4» no corresponde al formato 9999; se conserva 0007"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " <- " + c.text);
    const PictureMask mask(QString::fromUtf8(c.picture), c.kind);
    const xbase::Value initial =
        c.kind == Kind::kNumber ? xbase::Value::Number(7.25, 2) : TextValue("0007");
    MaskedValue value(mask, initial);
    const QString before = value.display();
    EXPECT_FALSE(value.Commit(QString::fromUtf8(c.text)));
    // A refusal leaves the shown text exactly as it was before the attempt.
    EXPECT_EQ(value.display(), before);
    EXPECT_EQ(value.reason().toStdString(), c.reason);
  }
}

TEST(PictureMaskTest, ThousandsSeparatorsAndBlanksAreReadBack) {
  MaskedValue plain(PictureMask("999,999.99", Kind::kNumber), xbase::Value::Number(0));
  // Surrounding blanks and the picture's own thousands separator are read back, so "  12,345.6 "
  // is 12345.6.
  ASSERT_TRUE(plain.Commit("  12,345.6 "));
  EXPECT_DOUBLE_EQ(plain.value().number(), 12345.6);
  // An empty text commits as zero rather than being refused.
  EXPECT_TRUE(plain.Commit(""));
  EXPECT_DOUBLE_EQ(plain.value().number(), 0);

  MaskedValue european(PictureMask("@E 999,999.99", Kind::kNumber), xbase::Value::Number(0));
  ASSERT_TRUE(european.Commit("12.345,6"));
  EXPECT_DOUBLE_EQ(european.value().number(), 12345.6);
  // Two decimals are padded out and the result is right-aligned in ten characters.
  EXPECT_EQ(european.display().toStdString(), " 12.345,60");

  // A valid commit after a refused one clears the reason.
  ASSERT_FALSE(european.Commit("abc"));
  EXPECT_FALSE(european.reason().isEmpty());
  ASSERT_TRUE(european.Commit("1"));
  EXPECT_TRUE(european.reason().isEmpty());
}

}  // namespace
}  // namespace kit
