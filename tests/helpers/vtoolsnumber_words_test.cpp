#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "helpers/vtoolsnumber.h"
#include "platform/os/codepage.h"
#include "platform/xbase/error.h"

namespace {

std::string WordsCp1252(std::string_view utf8) { return os::Utf8ToCp1252(utf8); }

// The whole part in words as the vouchers print it, written out by hand at the boundaries of
// every group (units, tens, hundreds, thousands, millions).
struct Words {
  long whole;
  const char* words;
};

const Words kBoundaries[] = {
    {0, "Cero "},
    {1, "un "},
    {9, "nueve "},
    {10, "diez "},
    {11, "once "},
    {15, "quince "},
    {16, "dieciseis "},
    {19, "diecinueve "},
    {20, "veinte "},
    {21, "veintiun "},
    {22, "veintidos "},
    {29, "veintinueve "},
    {30, "treinta "},
    {31, "treinta y un "},
    {99, "noventa y nueve "},
    {100, "cien "},
    {101, "ciento un "},
    {110, "ciento diez "},
    {199, "ciento noventa y nueve "},
    {200, "doscientos "},
    {500, "quinientos "},
    {999, "novecientos noventa y nueve "},
    {1000, "un mil "},
    {1001, "un mil un "},
    {1100, "un mil cien "},
    {2000, "dos mil "},
    {9999, "nueve mil novecientos noventa y nueve "},
    {10000, "diez mil "},
    {16016, "dieciseis mil dieciseis "},
    {21000, "veintiun mil "},
    {99999, "noventa y nueve mil novecientos noventa y nueve "},
    {100000, "cien mil "},
    {101000, "ciento un mil "},
    {999999, "novecientos noventa y nueve mil novecientos noventa y nueve "},
    {1000000, "un millón "},
    {1000001, "un millón un "},
    {1001000, "un millón un mil "},
    {1234567, "un millón doscientos treinta y cuatro mil quinientos sesenta y siete "},
    {1999999, "un millón novecientos noventa y nueve mil novecientos noventa y nueve "},
    {2000000, "dos millones "},
    {10000000, "diez millones "},
    {21000000, "veintiun millones "},
    {100000000, "cien millones "},
    {101000100, "ciento un millones cien "},
    {101001100, "ciento un millones un mil cien "},
    {200000000, "doscientos millones "},
    {999999999, "novecientos noventa y nueve millones novecientos noventa y nueve mil novecientos noventa y nueve "},
};

TEST(VToolsNumberWordsTest, EveryCentAtEveryGroupBoundary) {
  for (const Words& boundary : kBoundaries) {
    for (int cents = 0; cents < 100; ++cents) {
      // The amount as a user types it, so that 0.29 carries its binary error as it would.
      char typed[40];
      std::snprintf(typed, sizeof typed, "%ld.%02d", boundary.whole, cents);
      char cents_text[16];
      std::snprintf(cents_text, sizeof cents_text, "%02d", cents);
      const std::string expected = WordsCp1252(std::string("( ") + boundary.words + "pesos " + cents_text + "/100 m.n. )");
      ASSERT_EQ(VNTOSTR(std::strtod(typed, nullptr)), expected) << typed;
    }
  }
}

TEST(VToolsNumberWordsTest, TheExamplesOfTheVouchers) {
  EXPECT_EQ(VNTOSTR(1234567.89),
            WordsCp1252("( un millón doscientos treinta y cuatro mil quinientos sesenta y siete pesos 89/100 m.n. )"));
  EXPECT_EQ(VNTOSTR(0.50), "( Cero pesos 50/100 m.n. )");
  EXPECT_EQ(VNTOSTR(200000000), "( doscientos millones pesos 00/100 m.n. )");
  EXPECT_EQ(VNTOSTR(5, "d"), WordsCp1252("( cinco Dolares de los Estados Unidos de América 00/100 USD )"));
  EXPECT_EQ(VNTOSTR(21.07, "D"), WordsCp1252("( veintiun Dolares de los Estados Unidos de América 07/100 USD )"));
  EXPECT_EQ(VNTOSTR(5, "X"), "( cinco pesos 00/100 m.n. )");
}

TEST(VToolsNumberWordsTest, CentsAreRoundedOnceBeforeTheWords) {
  EXPECT_EQ(VNTOSTR(1.995), "( dos pesos 00/100 m.n. )");
  EXPECT_EQ(VNTOSTR(0.999), "( un pesos 00/100 m.n. )");
  EXPECT_EQ(VNTOSTR(0.995), "( un pesos 00/100 m.n. )");
  EXPECT_EQ(VNTOSTR(0.994), "( Cero pesos 99/100 m.n. )");
  EXPECT_EQ(VNTOSTR(1.005), "( un pesos 01/100 m.n. )");
  EXPECT_EQ(VNTOSTR(0.001), "( Cero pesos 00/100 m.n. )");
  EXPECT_EQ(VNTOSTR(999999999.995), "( un mil millones pesos 00/100 m.n. )");
}

TEST(VToolsNumberWordsTest, AmountsOutsideTheVoucherRange) {
  EXPECT_EQ(VNTOSTR(-5), "( menos cinco pesos 00/100 m.n. )");
  EXPECT_EQ(VNTOSTR(-0.001), "( Cero pesos 00/100 m.n. )");
  EXPECT_EQ(VNTOSTR(2500000000.0), "( dos mil quinientos millones pesos 00/100 m.n. )");
  EXPECT_EQ(VNTOSTR(1001000000.0), "( un mil un millones pesos 00/100 m.n. )");
  EXPECT_EQ(VNTOSTR(999999999999.99),
            "( novecientos noventa y nueve mil novecientos noventa y nueve millones novecientos noventa y nueve mil "
            "novecientos noventa y nueve pesos 99/100 m.n. )");
  EXPECT_THROW(VNTOSTR(1e12), xbase::Error);
  EXPECT_THROW(VNTOSTR(1.0 / 0.0), xbase::Error);
}

}  // namespace
