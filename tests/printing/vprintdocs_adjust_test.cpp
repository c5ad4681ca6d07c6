/*
 * Tests how Adjust lays out the line item columns of a voucher from the values of its rows. SetUp
 * builds one column of each kind through script, and each test adds rows with AddRow, runs Adjust
 * through Eval and reads every column's nLeft, nWidth and nSize back with Member. Expected widths
 * are counts of characters times unit_, the WidthOfB of the body font, so they hold for any font
 * metrics. The order of the columns in SetUp fixes the indices that every test uses.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_docs_support.h"
#include "printing/vprintdocs.h"

namespace {

using xbase::Value;

// The line items of a voucher: every kind of column Adjust meets, over the Liberation Mono line
// item font (Courier New 10 points, 9 wide).
class VPrintDocsAdjustTest : public printing_test::DocumentTest {
 protected:
  // The fonts must exist before they can be measured. unit_ must be positive, because with a zero
  // unit every width check below would pass trivially.
  void SetUp() override {
    document_->MakeFonts();
    unit_ = WidthOfB(FontMember("oFontBody"));
    ASSERT_GT(unit_, 0);
    // name, kind, picture, free, blank zero, left
    struct Column {
      const char* field;
      const char* type;
      const char* picture;
      bool free;
      bool blank_zero;
      int left;
    };
    // The columns are built in this order, and the tests use these zero-based indices. nCant
    // starts the running x at 50, and nLote is fixed at 1500. cOculto is the only fixed column,
    // because lFix is the negation of free.
    for (const Column& c : std::vector<Column>{{"nCant", "C", "9999", true, false, 50},
                                               {"CR", "C", "", true, false, 0},
                                               {"Leyenda", "T", "", true, false, 0},
                                               {"cOculto", "C", "XXXXXXXXXXXXXXXXXXXX", false, false, 0},
                                               {"cDescrip", "C", "@s20", true, false, 0},
                                               {"cClave", "C", "@S8", true, false, 0},
                                               {"nImporte", "C", "@z999,999.99", true, false, 0},
                                               {"nDesc", "C", "999.99", true, true, 0},
                                               {"cFoto", "R", "XXXXXXXX", true, false, 0},
                                               {"OffSet", "C", "9999", true, false, 0},
                                               {"cNota", "C", "", true, false, 0},
                                               {"cRef", "C", "@!", true, false, 0},
                                               {"nLote", "C", "99", true, false, 1500}}) {
      variables_->Set("cF", Value::Text(c.field));
      variables_->Set("cT", Value::Text(c.type));
      variables_->Set("cP", Value::Text(c.picture));
      variables_->Set("lFree", Value::Logical(c.free));
      variables_->Set("lBZ", Value::Logical(c.blank_zero));
      variables_->Set("nL", Value::Integer(c.left));
      // Every column starts with lTotal false, and one test later turns it on for the first
      // column.
      Eval("o := oSelf:AddCol(), o:cField := cF, o:cType := cT, o:cPicture := cP, o:lFix := !lFree, "
           "o:lBlankZero := lBZ, o:nLeft := nL, o:lTotal := .F.");
    }
  }

  // Adds a row: the members named get their values, the others stay nil.
  void AddRow(const std::vector<std::pair<const char*, Value>>& values) {
    // Every row goes to structure 1, which Member reads. A name missing from values leaves that
    // member nil, which is what Adjust treats as an incomplete row.
    auto row = document_->AddData(1, 1);
    for (const auto& [name, value] : values) row->Set(name, value);
  }
  // Every column gets a value. ref sets the length of cRef, the one measured column whose picture
  // gives no width, so its width comes from its value.
  static std::vector<std::pair<const char*, Value>> Complete(const char* ref) {
    return {{"nCant", Value::Integer(3)},
            {"Leyenda", Value::Text("x")},
            {"CR", Value::Text("")},
            {"cOculto", Value::Text("x")},
            {"cDescrip", Value::Text("Una descripci\xF3n de m\xE1s de veinte letras")},
            {"cClave", Value::Text("CLAVE-0001-XYZ")},
            {"nImporte", Value::Number(1234.5, 2)},
            {"nDesc", Value::Integer(7)},
            {"cFoto", Value::Text("{\\rtf1 x}")},
            {"OffSet", Value::Integer(40)},
            {"cNota", Value::Text("nota larga sin formato")},
            {"cRef", Value::Text(ref)},
            {"nLote", Value::Integer(5)}};
  }
  // column is zero-based into the columns of structure 1, and the member is read as a number.
  double Member(size_t column, const char* name) const {
    return document_->structure(1).columns[column]->record().Get(name).number();
  }

  double unit_ = 0;
};

TEST_F(VPrintDocsAdjustTest, TheFirstCompleteRowGivesEveryColumnItsPlaceAndWidth) {
  AddRow({{"nCant", Value::Integer(1)}});  // incomplete: stops at cDescrip
  AddRow(Complete("abc"));
  // Adjust measures only up to the first complete row, so cRef gets 3 characters from "abc" and
  // never 12 from this row.
  AddRow(Complete("abcdefghijkl"));  // never visited
  Eval("oSelf:Adjust()");
  EXPECT_EQ(Eval("oSelf:nWidthCol").number(), unit_);
  struct Expect {
    size_t column;
    double chars;   // width in column units; -1: no width
    double size;
  };
  // Each measured column starts one past the end of the one before. nCant takes 4u at x 50, then
  // cDescrip goes at 50+4u+1 with 20u, then cClave with 8u. nImporte takes 10u, because "@z" is
  // dropped from "@z999,999.99", and nDesc takes 6u. cRef takes 3u. nSize is set only by "@s20"
  // and "@S8".
  double running = 50;
  for (const Expect& e : {Expect{0, 4, 0}, Expect{4, 20, 20}, Expect{5, 8, 8}, Expect{6, 10, 0}, Expect{7, 6, 0},
                          Expect{11, 3, 0}}) {
    SCOPED_TRACE(e.column);
    EXPECT_EQ(Member(e.column, "nLeft"), running);
    EXPECT_DOUBLE_EQ(Member(e.column, "nWidth"), e.chars * unit_);
    EXPECT_EQ(Member(e.column, "nSize"), e.size);
    running += e.chars * unit_ + 1;
  }
  // A column placed by the script keeps its x; the running x goes on from where it was.
  EXPECT_EQ(Member(12, "nLeft"), 1500);
  EXPECT_DOUBLE_EQ(Member(12, "nWidth"), 2 * unit_);
  // Fixed, "T", "CR", "R", "OffSet" and columns without a picture get neither place nor width.
  for (size_t column : {1u, 2u, 3u, 8u, 9u, 10u}) {
    EXPECT_EQ(Member(column, "nLeft") + Member(column, "nWidth"), 0) << column;
  }
  // The picture's functions stay in the column; only the measure drops them.
  EXPECT_EQ(Eval("oSelf:GetStru()[5]:cPicture + oSelf:GetStru()[7]:cPicture").text(), "@s20@z999,999.99");
  // No column is a total, so the totals flag of structure 1 stays false.
  EXPECT_FALSE(Eval("oSelf:aTitlesLine[1][4]").logical());
}

TEST_F(VPrintDocsAdjustTest, WhenNoRowIsCompleteEveryRowIsVisitedToItsMissingValue) {
  auto first = Complete("abcd");
  first.erase(first.begin() + 4);  // no cDescrip
  AddRow(first);
  auto second = Complete("abcdefg");
  second.erase(second.begin() + 5);  // no cClave
  AddRow(second);
  Eval("oSelf:GetStru()[1]:lTotal := .T.");
  // Neither row is complete, so each row is measured up to its first nil value. The first row
  // stops before cDescrip, and the second gives cDescrip its 20 characters but stops at cClave.
  // Every column after that stays unmeasured.
  Eval("oSelf:Adjust(1)");
  EXPECT_DOUBLE_EQ(Member(0, "nWidth"), 4 * unit_);
  EXPECT_EQ(Member(4, "nLeft"), 50 + 4 * unit_ + 1);
  EXPECT_DOUBLE_EQ(Member(4, "nWidth"), 20 * unit_);
  for (size_t column : {5u, 6u, 7u, 11u, 12u}) EXPECT_EQ(Member(column, "nWidth"), 0) << column;
  // The total set on the first column turns on the totals flag of structure 1.
  EXPECT_TRUE(Eval("oSelf:aTitlesLine[1][4]").logical());
}

TEST_F(VPrintDocsAdjustTest, TheLineItemFontOfTheScriptGivesTheColumnUnit) {
  AddRow(Complete("a"));
  // The script changes the line item font to "Normal" at 20 points. Adjust then measures with
  // oFontStd, so the unit differs from the body font's.
  Eval("oSelf:DepartsFont(\"Normal\"), oSelf:DepartsFSize(20)");
  Eval("oSelf:Adjust()");
  kit::XFont& standard = FontMember("oFontStd");
  EXPECT_EQ(standard.Get("nSize").number(), 20);
  EXPECT_EQ(Eval("oSelf:nWidthCol").number(), WidthOfB(standard));
  EXPECT_DOUBLE_EQ(Member(0, "nWidth"), 4 * WidthOfB(standard));
  EXPECT_NE(WidthOfB(standard), unit_);
}

TEST_F(VPrintDocsAdjustTest, NothingIsLaidOutWithoutRowsOrColumns) {
  // With no rows and no columns, neither call lays anything out, and the totals flag of structure
  // 1 reads true.
  Eval("oSelf:Adjust(), oSelf:Adjust(2)");
  EXPECT_EQ(Member(0, "nWidth"), 0);
  EXPECT_TRUE(Eval("oSelf:aTitlesLine[1][4]").logical());
  // An empty row in structure 2 makes Adjust(2) clear that structure's totals flag while still
  // measuring nothing.
  document_->AddData(1, 2);  // a row without values: nothing is measured, no totals
  Eval("oSelf:Adjust(2)");
  EXPECT_FALSE(Eval("oSelf:aTitlesLine[2][4]").logical());
  EXPECT_EQ(document_->structure(2).columns[0]->record().Get("nWidth").number(), 0);
}

}  // namespace
