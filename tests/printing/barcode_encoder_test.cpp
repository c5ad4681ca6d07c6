#include "printing/barcode_encoder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/debug_output.h"
#include "support/temp_folder.h"

namespace {

using printing::BarcodeModules;

// The published EAN/UPC number sets: L (odd parity), G (even parity); R is L with every module
// inverted.
constexpr const char* kL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr const char* kG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                "0111001", "0000101", "0010001", "0001001", "0010111"};
// Parity of digits 2-7 of EAN-13 by its first digit, and of the five add-on digits by the
// add-on's checksum.
constexpr const char* kEan13Parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                          "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
constexpr const char* kAddOnParity[10] = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                          "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};

std::string R(char digit) {
  std::string code = kL[digit - '0'];
  for (char& module : code) module = module == '1' ? '0' : '1';
  return code;
}

std::string Code(char parity, char digit) { return parity == 'G' ? kG[digit - '0'] : kL[digit - '0']; }

// The symbol of a complete EAN-13 number (check digit included) from the published tables.
std::string Ean13Symbol(const std::string& number) {
  std::string modules = "101";
  for (int i = 1; i <= 6; ++i) modules += Code(kEan13Parity[number[0] - '0'][i - 1], number[size_t(i)]);
  modules += "01010";
  for (size_t i = 7; i <= 12; ++i) modules += R(number[i]);
  return modules + "101";
}

// UPC-A (12 digits) and EAN-8 (8 digits): the left half in L codes, the right half in R codes.
std::string UpcSymbol(const std::string& number) {
  std::string modules = "101";
  const size_t half = number.size() / 2;
  for (size_t i = 0; i < half; ++i) modules += kL[number[i] - '0'];
  modules += "01010";
  for (size_t i = half; i < number.size(); ++i) modules += R(number[i]);
  return modules + "101";
}

std::string AddOnSymbol(const std::string& digits, int checksum) {
  std::string modules = "1011";
  for (size_t i = 0; i < 5; ++i) {
    if (i > 0) modules += "01";
    modules += Code(kAddOnParity[checksum][i], digits[i]);
  }
  return modules;
}

TEST(BarcodeEncoderTest, EanAndUpcSymbolsCarryThePublishedCheckDigits) {
  struct Case {
    int type;
    const char* value;
    std::string expected;
  };
  const Case cases[] = {
      // GS1's and the standards' worked examples.
      {printing::kEan13, "400638133393", Ean13Symbol("4006381333931")},
      {printing::kEan13, "590123412345", Ean13Symbol("5901234123457")},
      // A given 13th digit, wrong here, is replaced by the computed one.
      {printing::kEan13, "5901234123450", Ean13Symbol("5901234123457")},
      // Short values are completed with zeros on the right, non-digits count as 0, blanks trim.
      {printing::kEan13, " 12345 ", Ean13Symbol("1234500000003")},
      {printing::kEan13, "A12", Ean13Symbol("0120000000005")},
      {printing::kUpcA, "03600029145", UpcSymbol("036000291452")},
      {printing::kUpcA, "036000291459999", UpcSymbol("036000291452")},
      {printing::kEan8, "9638507", UpcSymbol("96385074")},
      {printing::kEan8, "55123457", UpcSymbol("55123457")},
      // Add-on checksums: 3 x (5 + 4 + 5) + 9 x (2 + 9) = 141 -> 1; all zeros -> 0.
      {printing::kAddOn5, "52495", AddOnSymbol("52495", 1)},
      {printing::kAddOn5, "00000", AddOnSymbol("00000", 0)},
      {printing::kAddOn5, "0", AddOnSymbol("00000", 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.value);
    EXPECT_EQ(BarcodeModules(c.type, c.value), c.expected);
  }
  EXPECT_EQ(BarcodeModules(printing::kEan13, "590123412345").size(), 95u);
  EXPECT_EQ(BarcodeModules(printing::kUpcA, "03600029145").size(), 95u);
  EXPECT_EQ(BarcodeModules(printing::kEan8, "9638507").size(), 67u);
  EXPECT_EQ(BarcodeModules(printing::kAddOn5, "52495").size(), 47u);
}

TEST(BarcodeEncoderTest, EanGuardSkeletonHasSevenLightModulesPerDigit) {
  EXPECT_EQ(printing::EanGuardModules(12), "101" + std::string(42, '0') + "01010" + std::string(42, '0') + "101");
  EXPECT_EQ(printing::EanGuardModules(7), "101" + std::string(21, '0') + "01010" + std::string(21, '0') + "101");
}

// Code 39 with wide elements of three modules: nine elements and a narrow space per character.
constexpr char kStar[] = "1000101110111010";
constexpr char kA[] = "1110101000101110";

TEST(BarcodeEncoderTest, Code39FramesCleansAndChecks) {
  struct Case {
    int type;
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      {printing::kCode39, "A", std::string(kStar) + kA + kStar},
      {printing::kCode39, "a", std::string(kStar) + kA + kStar},
      // Characters outside the set, "*" among them, are skipped.
      {printing::kCode39, "#*a!", std::string(kStar) + kA + kStar},
      // Modulo 43 of "A" (10) is "A" itself.
      {printing::kCode39Check, "A", std::string(kStar) + kA + kA + kStar},
      // Any unknown type is Code 39 with check.
      {0, "A", std::string(kStar) + kA + kA + kStar},
      {99, "A", std::string(kStar) + kA + kA + kStar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.value);
    EXPECT_EQ(BarcodeModules(c.type, c.value), c.expected);
  }
  // Three characters and the two frames: 80 modules; 40 characters are cut to 32.
  EXPECT_EQ(BarcodeModules(printing::kCode39, "ABC").size(), 80u);
  EXPECT_EQ(BarcodeModules(printing::kCode39, std::string(40, 'A')).size(), 34u * 16);
  EXPECT_EQ(BarcodeModules(printing::kCode39Check, std::string(40, 'A')).size(), 35u * 16);
}

// The Code 128 symbols as module strings, from the published table.
std::string Symbol128(const char* widths) {
  std::string modules;
  bool bar = true;
  for (const char* w = widths; *w != '\0'; ++w, bar = !bar) modules.append(size_t(*w - '0'), bar ? '1' : '0');
  return modules;
}

TEST(BarcodeEncoderTest, Code128ChoosesItsSetAndChecksModulo103) {
  const std::string start_a = Symbol128("211412"), start_b = Symbol128("211214"), start_c = Symbol128("211232");
  const std::string stop = Symbol128("2331112");
  struct Case {
    int type;
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      // Start B, P J J 1 2 3 C; check (104 + 48 + 2x42 + 3x42 + 4x17 + 5x18 + 6x19 + 7x35) % 103 = 55.
      {printing::kCode128B, "PJJ123C",
       start_b + Symbol128("313121") + Symbol128("112133") + Symbol128("112133") + Symbol128("123221") +
           Symbol128("223211") + Symbol128("221132") + Symbol128("131321") + Symbol128("311321") + stop},
      // Digits not beginning with 0: set C in pairs, the odd last digit as Code B and "5";
      // check (105 + 12 + 2x34 + 3x100 + 4x21) % 103 = 54.
      {printing::kCode128Auto, "12345",
       start_c + Symbol128("112232") + Symbol128("131123") + Symbol128("114131") + Symbol128("213212") +
           Symbol128("311123") + stop},
      // Set A: control characters take 64 and up; check (103 + 65 + 2x66 + 3x33) % 103 = 90.
      {printing::kCode128Auto, std::string("\x01\x02" "A", 3),
       start_a + Symbol128("121124") + Symbol128("121421") + Symbol128("111323") + Symbol128("214121") + stop},
      // Half the characters above 31 is not fewer than half: set B, the control character shifted;
      // check (104 + 98 + 2x65 + 3x33) % 103 = 19.
      {printing::kCode128Auto, std::string("\x01" "A", 2),
       start_b + Symbol128("411311") + Symbol128("121124") + Symbol128("111323") + Symbol128("221132") + stop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(BarcodeModules(c.type, c.value), c.expected);
  }
  // The same digits after a 0 take set B; a text of mostly control characters takes set A.
  EXPECT_EQ(BarcodeModules(printing::kCode128Auto, "012345").substr(0, 11), start_b);
  EXPECT_EQ(BarcodeModules(printing::kCode128Auto, std::string("\x01\x02\x03" "ab", 5)).substr(0, 11), start_a);
  EXPECT_EQ(BarcodeModules(printing::kCode128Auto, std::string("\x01\x02" "abc", 5)).substr(0, 11), start_b);
}

TEST(BarcodeEncoderTest, InterleavedTwoOfFivePairsDigitsAndPadsOddCountsInFront) {
  // Start (four narrow elements), 1 in the bars (WNNNW) with 2 in the spaces (NWNNW), stop.
  const std::string twelve = "1010" "111010001010111" "000" "11101";
  EXPECT_EQ(BarcodeModules(printing::kInterleaved25, "12"), twelve);
  // An odd count is padded in front: "123" reads as 0123, never as 1230.
  EXPECT_EQ(BarcodeModules(printing::kInterleaved25, "123"), BarcodeModules(printing::kInterleaved25, "0123"));
  // The check digit of 123: 3x3 + 2 + 3x1 = 14 -> 6.
  EXPECT_EQ(BarcodeModules(printing::kInterleaved25Check, "123"), BarcodeModules(printing::kInterleaved25, "1236"));
  EXPECT_EQ(BarcodeModules(printing::kIndustrial25Check, "1234567"), BarcodeModules(printing::kIndustrial25, "12345670"));
  EXPECT_EQ(BarcodeModules(printing::kMatrix25Check, "123"), BarcodeModules(printing::kMatrix25, "1236"));
  // Non-digits count as 0.
  EXPECT_EQ(BarcodeModules(printing::kMatrix25, "1X3"), BarcodeModules(printing::kMatrix25, "103"));
}

TEST(BarcodeEncoderTest, CodabarDrawsTheValueWithItsOwnStartAndStop) {
  // A (NNWWNWN), 1 (NNNNWWN), B (NWNWNNW), each followed by a narrow space.
  const std::string a = "1" "0" "111" "000" "1" "000" "1" "0";
  const std::string one = "1" "0" "1" "0" "111" "000" "1" "0";
  const std::string b = "1" "000" "1" "000" "1" "0" "111" "0";
  EXPECT_EQ(BarcodeModules(printing::kCodabar, "A1B"), a + one + b);
  // T N * E are other names of A B C D; lower case is raised; unknown characters are skipped.
  EXPECT_EQ(BarcodeModules(printing::kCodabar, "t1n"), BarcodeModules(printing::kCodabar, "A1B"));
  EXPECT_EQ(BarcodeModules(printing::kCodabar, "*9E"), BarcodeModules(printing::kCodabar, "C9D"));
  EXPECT_EQ(BarcodeModules(printing::kCodabar, "A1#B"), BarcodeModules(printing::kCodabar, "A1B"));
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(BarcodeEncoderTest, EmptyAndUnencodableValuesGiveNoModules) {
  testing_support::TempFolder folder;
  const std::filesystem::path log = folder.path() / "debug.txt";
  os::SetDebugFile(log.string());
  struct Case {
    int type;
    std::string value;
    const char* debug;  // what the debug output says, or nullptr for nothing
  };
  const Case cases[] = {
      {printing::kCode39, "", nullptr},
      {printing::kEan13, "   ", nullptr},
      {printing::kCode128Auto, "", nullptr},
      {printing::kCode39, "###", "Barcode Code 39 \"###\": "},
      {printing::kCodabar, "###", "Barcode Codabar \"###\": "},
      {printing::kInterleaved25, std::string(200, '1'), "Barcode interleaved 2 of 5 \"111"},
      {printing::kIndustrial25Check, std::string(200, '7'), "Barcode industrial 2 of 5 \"777"},
      {printing::kMatrix25, std::string(200, '3'), "Barcode matrix 2 of 5 \"333"},
      {printing::kCode128B, "\xE1\xE9", "Barcode Code 128 \"\xE1\xE9\": characters above 127 skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.value);
    std::filesystem::remove(log);
    EXPECT_EQ(BarcodeModules(c.type, c.value), "");
    const std::string seen = std::filesystem::exists(log) ? ReadText(log) : "";
    if (c.debug == nullptr) {
      EXPECT_EQ(seen, "");
    } else {
      EXPECT_NE(seen.find(c.debug), std::string::npos) << seen;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), 1) << seen;
    }
  }
  // Characters above 127 are dropped from Code 128; the rest is encoded.
  EXPECT_EQ(BarcodeModules(printing::kCode128B, "A\xE1" "B"), BarcodeModules(printing::kCode128B, "AB"));
  os::SetDebugFile("");
}

}  // namespace
