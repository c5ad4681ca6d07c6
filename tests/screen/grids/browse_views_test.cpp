/*
 * Tests the helpers for named grid views and column masks. They read a module from the text
 * between brackets, build and list view entries per module, check names before storing them, wrap
 * and unwrap stored masks, and clamp font sizes. A grid's visibility is read and set through masks
 * of one character per column.
 */
#include "screen/grids/browse_views.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/grids/tbrowse.h"
#include "screen/grids/tbrwcolumn.h"
#include "support/qt_application.h"

namespace {

TEST(BrowseViewsTest, ModulesEntriesAndNames) {
  EXPECT_EQ(ViewModule("Catálogo [Prueba]"), "Prueba");
  // The module runs from the first '[' to the last ']', so inner brackets stay in it.
  EXPECT_EQ(ViewModule("Cat [a[b]c] x"), "a[b]c");
  EXPECT_EQ(ViewModule("Sin corchetes"), "");
  // The view name is trimmed and joined to the module with an underscore.
  EXPECT_EQ(ViewEntry("Prueba", "  Mia "), "Prueba_Mia");
  EXPECT_EQ(ViewEntry("", "Mia"), "_Mia");

  for (const char* refused : {"a=b", "[x]", "a]", "a;b", "a\nb", "a\rb", "   ", ""}) {
    EXPECT_FALSE(IsStorableViewName(refused)) << refused;
  }
  EXPECT_TRUE(IsStorableViewName(" Mia "));
  EXPECT_TRUE(IsStorableViewName("Vista ñ 2"));

  const std::vector<std::string> entries = {"Prueba_Mia", "Prueba_Otra", "Ventas_Mia", "Prueba_Sub_Prueba_X"};
  // Every "Prueba_" in an entry is removed, so "Prueba_Sub_Prueba_X" lists as "Sub_X". A module
  // with no entries lists only "General".
  EXPECT_EQ(ViewNames(entries, "Prueba"), (std::vector<std::string>{"Mia", "Otra", "Sub_X"}));
  EXPECT_EQ(ViewNames(entries, "Compras"), std::vector<std::string>{"General"});
  // No module: every view of every module, each without its underscores.
  EXPECT_EQ(ViewNames({"Prueba_Mia", "Ventas_Una_Vista"}, ""), (std::vector<std::string>{"PruebaMia", "VentasUnaVista"}));

  EXPECT_EQ(StoredViewMask("1011"), "0&1011");
  EXPECT_EQ(ViewMaskOf("0&1011"), "1011");
  for (const double size : {0.0, 5.0, 6.0, 12.0, 20.0, 21.0, 999.0}) {
    const int held = ClampGridFontSize(size);
    // Any size is held within 7 to 20, and sizes already inside that range pass unchanged.
    EXPECT_TRUE(held >= 7 && held <= 20) << size;
  }
  EXPECT_EQ(ClampGridFontSize(12), 12);
}

TEST(BrowseViewsTest, OnlyAMaskOfOneCharacterPerColumnThatShowsSomeColumnIsApplied) {
  testing_support::QtApplication app;
  TBrowse grid;
  for (int i = 0; i < 4; ++i) grid.AddCol(nullptr, false);
  grid.aCols()[1]->lVisible = false;
  // '1' marks a visible column, so hiding the second of four columns gives "1011".
  EXPECT_EQ(ColumnMask(grid), "1011");
  const struct {
    const char* mask;
    bool applied;
    const char* shown;
  } cases[] = {
      {"0110", true, "0110"},     // every column
      {"1", false, "0110"},       // a shorter mask was made for another grid
      {"100101", false, "0110"},  // so was a longer one
      {"0000", false, "0110"},    // hiding every column would leave nothing to work on
      {"", false, "0110"},
      {"1001", true, "1001"},
  };
  for (const auto& c : cases) {
    // A refused mask returns false and leaves the last applied mask in place, which is why several
    // cases expect "0110".
    EXPECT_EQ(ApplyColumnMask(grid, c.mask), c.applied) << c.mask;
    EXPECT_EQ(ColumnMask(grid), c.shown) << c.mask;
  }
}

}  // namespace
