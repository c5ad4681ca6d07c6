/*
 * Checks kit::ParseRichText on the subset of RTF that documents use. Each run it returns is
 * flattened into one string, so a whole parse compares as a single vector. The cases cover plain
 * text that is not RTF, line endings, bold, italic and underline switches, font sizes, a color
 * table, hex and Unicode escapes, stray or missing braces, and a nesting depth past which input is
 * read as text.
 */
#include "platform/kit/print/rich_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The runs as "text|biu|points|#rrggbb" (flags as letters, "-" when off).
std::vector<std::string> Runs(std::string_view rtf) {
  std::vector<std::string> out;
  for (const kit::RichRun& run : kit::ParseRichText(rtf)) {
    // Flags are always three characters in b, i, u order, so a run with only underline reads
    // "--u".
    std::string flags = std::string(run.bold ? "b" : "-") + (run.italic ? "i" : "-") + (run.underline ? "u" : "-");
    // Size is written as twice the points: "\fs36" below gives 18 points and prints 36, and a run
    // with no size prints 0. A color prints as its #rrggbb name, or "none" when it is invalid,
    // which is how \cf0 and uncolored text come out.
    out.push_back(run.text.toStdString() + "|" + flags + "|" + std::to_string(int(run.points * 2)) + "|" +
                  (run.color.isValid() ? run.color.name().toStdString() : std::string("none")));
  }
  return out;
}

TEST(RichTextTest, TheSubsetDocumentsUse) {
  struct Case {
    const char* rtf;
    std::vector<std::string> runs;
  };
  // Wraps "b" in 120 nested groups, more than the 100 levels the parser follows.
  const std::string deep = std::string("{\\rtf1 a") + std::string(120, '{') + "b" + std::string(120, '}') + "}";
  for (const Case& c : std::vector<Case>{
           {"Texto sin formato", {"Texto sin formato|---|0|none"}},
           {"uno\r\ndos\rtres\n", {"uno|---|0|none", "\n|---|0|none", "dos|---|0|none", "\n|---|0|none",
                                   "tres|---|0|none", "\n|---|0|none"}},
           {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Uno \\b dos\\b0  tres}", {"Uno |---|0|none", "dos|b--|0|none",
                                                                             " tres|---|0|none"}},
           {"{\\rtf1 {\\i cursiva} \\ul sub\\ulnone ya}", {"cursiva|-i-|0|none", " |---|0|none", "sub|--u|0|none",
                                                          "ya|---|0|none"}},
           {"{\\rtf1 \\fs36 Grande\\par\\fs20 chica}", {"Grande|---|36|none", "\n|---|36|none", "chica|---|20|none"}},
           {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 Rojo\\cf0  negro}", {"Rojo|---|0|#ff0000",
                                                                                 " negro|---|0|none"}},
           {"{\\rtf1 Cami\\'f3n \\u241?and\\'fa}", {"Camión ñandú|---|0|none"}},
           {"{\\rtf1 a\\{b\\}c\\\\d\\tab e\\line f}", {"a{b}c\\d    e|---|0|none", "\n|---|0|none", "f|---|0|none"}},
           {"{\\rtf1 uno} dos} tres", {"uno dos|---|0|none", " tres|---|0|none"}},
           {"{\\rtf1 abierto {\\b sin cerrar", {"abierto |---|0|none", "sin cerrar|b--|0|none"}},
       }) {
    // Printing the source RTF on failure shows which case broke.
    EXPECT_EQ(Runs(c.rtf), c.runs) << c.rtf;
  }
  // Nesting deeper than 100: the rest is plain text.
  const std::vector<std::string> runs = Runs(deep);
  // "a" stays a run of its own, and the second run begins with literal brace characters, so braces
  // past the limit are no longer taken as groups.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], "a|---|0|none");
  EXPECT_EQ(runs[1].substr(0, 3), "{{{");
}

}  // namespace
