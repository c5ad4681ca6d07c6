/*
 * Exercises the VPrintDocs document model through the DocumentTest fixture. Most checks evaluate
 * script text against oSelf with Eval or Run and read back the answer; a few call the C++ members
 * directly. New sets up nineteen structures, each with matching entries in arrays such as aData,
 * aDataLines, aRowsxStruc, aHeadersLine and aTitlesLine. The tests check that these arrays stay in
 * step when structures are added, cleared or copied into. A failing statement shows as Run
 * answering false, and its message is checked through DebugHas.
 */
#include "printing/vprintdocs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "print_docs_support.h"
#include "printing/tbarcode.h"

namespace {

using printing_test::DocumentTest;
using xbase::Value;

using VPrintDocsModelTest = DocumentTest;

// Only the first eight member names and two near the end are pinned, so members may be reordered
// in between; lCompile must sit seventh from the end and Templates last.
TEST_F(VPrintDocsModelTest, NewDeclaresTheMembersWithTheirDefaultsAndNineteenStructures) {
  const std::vector<std::string> names = document_->MemberNames();
  const std::vector<std::string> first(names.begin(), names.begin() + 8);
  EXPECT_EQ(first, (std::vector<std::string>{"oDevice", "nPaperSizeType", "oParent", "nMapMode", "oFontStd", "oFontBld",
                                             "oFontTitle", "oFontBody"}));
  EXPECT_EQ(names[names.size() - 7], "lCompile");
  EXPECT_EQ(names.back(), "Templates");
  for (const auto& [member, text] : std::vector<std::pair<const char*, const char*>>{
           {"nYPos", "100"}, {"nWidth", "2000"}, {"nXOffSet", "1"}, {"nRowsxDeparts", "50"}, {"nRowEndDatas", "50"},
           {"nMapMode", "1"}, {"nCopies", "1"}, {"nOrientation", "1"}, {"nPagoActual", "1"}, {"nPagosNum", "1"}}) {
    // Each default is compared through Str(..., 4), which right-aligns the number in four
    // characters: for nYPos the text "100" gets 4 - 3 = 1 leading space, so " 100" is expected.
    EXPECT_EQ(Eval(std::string("Str(oSelf:") + member + ", 4)").text(), std::string(4 - std::string(text).size(), ' ') + text)
        << member;
  }
  EXPECT_EQ(Eval("oSelf:cJobTitle").text(), "reporte velkosoftware");
  EXPECT_TRUE(Eval("oSelf:lValDocument").logical());
  EXPECT_FALSE(Eval("oSelf:lCompile").logical());
  EXPECT_EQ(Eval("Len(oSelf:aPagos)").number(), 0);
  EXPECT_TRUE(document_->Get("oDevice").is_object());

  // The structure count and the length of aData must agree at nineteen right after New.
  EXPECT_EQ(document_->structure_count(), 19u);
  EXPECT_EQ(Eval("Len(oSelf:aData)").number(), 19);
  // The two defaults of structure 19 are checked only as their sum, 51, not one by one.
  EXPECT_EQ(Eval("oSelf:aDataLines[19] + oSelf:aRowsxStruc[19]").number(), 51);
  // Str(1) takes ten characters, so "         1U" means the header line of structure 3 starts at
  // row 1, holds an empty text and has no font yet (ValType "U").
  EXPECT_EQ(Eval("Str(oSelf:aHeadersLine[3][1]) + oSelf:aHeadersLine[3][2] + ValType(oSelf:aHeadersLine[3][3])").text(),
            "         1U");
  // After New, the seven-element title line has element 1 false, element 4 true, element 7 zero
  // and the rest nil; StructureLinesSettersAndPaper shows which setters write elements 1, 3, 5, 6
  // and 7.
  const Value titles = Eval("oSelf:aTitlesLine[1]");
  ASSERT_EQ(titles.array().size(), 7u);
  EXPECT_FALSE(titles.array()[0].logical());
  EXPECT_TRUE(titles.array()[1].is_nil() && titles.array()[2].is_nil());
  EXPECT_TRUE(titles.array()[3].logical());
  EXPECT_TRUE(titles.array()[4].is_nil() && titles.array()[5].is_nil());
  EXPECT_EQ(titles.array()[6].number(), 0);
  // The whole concatenation is just "U", so the font and style of structure 2 start as empty texts
  // and its font size as nil.
  EXPECT_EQ(Eval("oSelf:aFontStru[2] + oSelf:aStyleStru[2] + ValType(oSelf:aFontSizeStru[2])").text(), "U");

  // oCodeBar must really be a TBarcode; its type and line width are compared with the values New
  // gives it.
  auto barcode = std::dynamic_pointer_cast<TBarcode>(document_->Get("oCodeBar").object_ref());
  ASSERT_NE(barcode, nullptr);
  EXPECT_EQ(barcode->type(), 8);
  EXPECT_EQ(barcode->line_width(), 2);
}

// The OnCreate block must receive the document itself as its first argument, and the counter shows
// Create raises it exactly once.
TEST_F(VPrintDocsModelTest, CreateRaisesOnCreateAndStartsTheStructuresAfresh) {
  int raised = 0;
  document_->Set("OnCreate", Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const Value> args) {
                   EXPECT_EQ(&args[0].object(), document_.get());
                   ++raised;
                   return Value();
                 })));
  // Structure 1, the tax counter and the payment position are changed before Create, so that the
  // reset is visible afterwards.
  Eval("oSelf:AddStru(), oSelf:AddData(1), oSelf:NextImpuesto({}), oSelf:NextPago()");
  // Create answers the document, so a member can be read straight off its result.
  EXPECT_EQ(Eval("oSelf:Create():nPagoActual").number(), 1);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(document_->structure_count(), 19u);
  EXPECT_EQ(Eval("oSelf:NumDatas(1) + oSelf:nImpuestos").number(), 0);
}

TEST_F(VPrintDocsModelTest, ColumnRecordsHaveTheirMembersInOrderTypedAndConverting) {
  // AddCol() with no structure appends to structure 1, like AddCol(1), so oCol2 is the second
  // column there.
  Eval("oCol := oSelf:AddCol(), oCol2 := oSelf:AddCol(1)");
  const auto& column = static_cast<kit::XStructObject&>(Eval("oCol").object()).record();
  std::vector<std::string> names;
  for (const auto& member : column.members()) names.push_back(member.name);
  EXPECT_EQ(names, (std::vector<std::string>{"nPos", "cHeader", "cField", "cFont", "cStyle", "cType", "nLeft", "nSize",
                                             "nWidth", "nAlign", "cPicture", "nRows", "nColor", "lBlankZero", "lFix",
                                             "lTotal", "nTotal", "bWhen"}));
  // "N2C1.t." reads as: nPos is numeric, the second column's nPos is 2, cType is "C", nRows is 1
  // and bWhen holds the text ".t.".
  EXPECT_EQ(Eval("ValType(oCol:nPos) + Str(oCol2:nPos, 1) + oCol:cType + Str(oCol:nRows, 1) + oCol:bWhen").text(),
            "N2C1.t.");
  EXPECT_TRUE(Eval("oCol:lFix .AND. oCol:lTotal .AND. !oCol:lBlankZero").logical());
  // Assignments convert to the member's kind; nPos is text once renumbered.
  EXPECT_EQ(Eval("oCol:nPos := 7, oCol:nSize := \"12\", oCol:lFix := \"N\", ValType(oCol:nPos) + Str(oCol:nSize, 2)")
                .text(),
            "C12");
  // The text "N" assigned to lFix was converted to false.
  EXPECT_FALSE(Eval("oCol:lFix").logical());
  // Writing or reading a member the record lacks fails the statement; the debug output names the
  // member in upper case.
  EXPECT_FALSE(Run("oCol:cNoSuch := 1"));
  EXPECT_FALSE(Run("x := oCol:cNoSuch"));
  EXPECT_TRUE(DebugHas("CNOSUCH"));
}

TEST_F(VPrintDocsModelTest, AddDataCopiesTheColumnsOnlyIntoAStructureWithoutColumns) {
  Eval("oC := oSelf:AddCol(1), oC:cField := \"cDescrip\", oC:cHeader := \"Descripci\xF3n\"");
  // Rows and title settings are given to structure 1 so that their copying into the new structure
  // can be seen.
  Eval("oSelf:DepartsRows(1, 30), oSelf:TitlesRow(1, 400)");
  // AddStru answers the number of the new structure: 20, after the nineteen from New.
  EXPECT_EQ(Eval("oSelf:AddStru()").number(), 20);
  // AddData(1, 20) takes its columns from structure 1 and puts the row into structure 20, which
  // has no columns yet.
  Eval("oRow := oSelf:AddData(1, 20), oRow:cDescrip := \"Uno\"");
  EXPECT_EQ(Eval("Len(oSelf:GetStru(20))").number(), 1);
  // Besides the column, the rows per structure (30) and element 5 of the title line (400) came
  // over from structure 1.
  EXPECT_EQ(Eval("oSelf:GetStru(20)[1]:cHeader + Str(oSelf:aRowsxStruc[20], 3) + Str(oSelf:aTitlesLine[20][5], 4)").text(),
            "Descripci\xF3n 30 400");
  // The copied column is a different object from the column of structure 1.
  EXPECT_FALSE(Eval("oSelf:GetStru(20)[1] == oSelf:GetStru(1)[1]").logical());
  // The row has one member per column of the source, plus lBold; a missing member stays an error.
  EXPECT_EQ(Eval("ValType(oRow:lBold) + oRow:cDescrip").text(), "LUno");
  EXPECT_FALSE(Run("oRow:nImporte := 1"));
  // A second column of structure 1 is not copied, because structure 20 already has columns;
  // AddData only adds the row.
  Eval("oC2 := oSelf:AddCol(1), oC2:cField := \"nImporte\", oSelf:AddData(1, 20)");
  EXPECT_EQ(Eval("Len(oSelf:GetStru(20))").number(), 1);
  EXPECT_EQ(Eval("oSelf:NumDatas(20)").number(), 2);
  // Both rows went into structure 20, so structure 1 and the form with no argument both count 0.
  EXPECT_EQ(Eval("oSelf:NumDatas(1)").number(), 0);
  EXPECT_EQ(Eval("oSelf:NumDatas()").number(), 0);
  // nData defaults to nStruc.
  Eval("oSelf:AddData(1), oSelf:AddData()");
  EXPECT_EQ(Eval("oSelf:NumDatas(1)").number(), 2);
}

TEST_F(VPrintDocsModelTest, ClearDatasEmptiesOneStructureOrLeavesNineteenEmptyLists) {
  Eval("oSelf:AddCol(2), oSelf:AddData(2), oSelf:AddData(2), oSelf:AddData(3)");
  // ClearDatas(2) empties only structure 2: 0 * 10 + 1 = 1, where the 1 is the row kept in
  // structure 3.
  Eval("oSelf:ClearDatas(2)");
  EXPECT_EQ(Eval("oSelf:NumDatas(2) * 10 + oSelf:NumDatas(3)").number(), 1);
  // Six more structures bring the count to 25.
  for (int i = 0; i < 6; ++i) Eval("oSelf:AddStru()");
  Eval("oSelf:AddData(1, 25)");
  // With no argument, ClearDatas resets aData to nineteen empty lists. Structure 25 is still
  // counted but has no list, so AddData into it fails.
  Eval("oSelf:ClearDatas()");
  EXPECT_EQ(Eval("Len(oSelf:aData)").number(), 19);
  EXPECT_EQ(Eval("oSelf:NumDatas(3) + oSelf:NumDatas(25)").number(), 0);
  EXPECT_FALSE(Run("oSelf:AddData(1, 25)"));
  // A structure added afterwards has a list of its own.
  EXPECT_EQ(Eval("oSelf:AddStru()").number(), 26);
  Eval("oSelf:AddData(1, 26)");
  EXPECT_EQ(Eval("oSelf:NumDatas(26)").number(), 1);
  // aData grows to 26 entries to reach the newly added structure.
  EXPECT_EQ(Eval("Len(oSelf:aData)").number(), 26);
}

TEST_F(VPrintDocsModelTest, DelColRemovesOnlyAFixedColumn) {
  // Column a keeps the default lFix, and column b is made free.
  Eval("a := oSelf:AddCol(), a:cField := \"cFijo\", b := oSelf:AddCol(), b:cField := \"cLibre\", b:lFix := .F.");
  // The free column, a field no column has, and a call with no field all remove nothing, so two
  // columns remain.
  Eval("oSelf:DelCol(\"cLibre\"), oSelf:DelCol(\"cOtro\"), oSelf:DelCol()");
  EXPECT_EQ(Eval("Len(oSelf:GetStru(1))").number(), 2);
  Eval("oSelf:DelCol(\"cFijo\")");
  // Removing the fixed column leaves the free one first.
  EXPECT_EQ(Eval("oSelf:GetStru(1)[1]:cField").text(), "cLibre");
}

TEST_F(VPrintDocsModelTest, SumDatasAddsTheExpressionOverTheRows) {
  // With no columns there are no rows to sum, so the answer is 0.
  EXPECT_EQ(Eval("oSelf:SumDatas(\":nImporte * 2\")").number(), 0);
  Eval("c := oSelf:AddCol(), c:cField := \"nImporte\"");
  Eval("oSelf:AddData():nImporte := 1.5, oSelf:AddData():nImporte := 2");
  // Over the two rows: (1.5 + 2) * 2 = 7.
  EXPECT_DOUBLE_EQ(Eval("oSelf:SumDatas(\":nImporte * 2\")").number(), 7);
  // The expression can read the document as well: (1.5 + 100) + (2 + 100) = 203.5, with nYPos at
  // its default of 100.
  EXPECT_DOUBLE_EQ(Eval("oSelf:SumDatas(\":nImporte + oSelf:nYPos\", 1)").number(), 203.5);
  // A parenthesised expression still reaches the row members: 1.5 + 2 = 3.5.
  EXPECT_DOUBLE_EQ(Eval("oSelf:SumDatas(\"(:nImporte)\")").number(), 3.5);
  // A row whose value is not a number fails the call, naming the row.
  Eval("oSelf:AddData():nImporte := \"x\"");
  EXPECT_FALSE(Run("n := oSelf:SumDatas(\":nImporte\")"));
  // The third row holds text, and the message names it as row 3.
  EXPECT_TRUE(DebugHas("SUMDATAS: la partida 3"));
  // The expression is compiled against the safe functions only.
  EXPECT_FALSE(Run("n := oSelf:SumDatas(\"FErase('x')\")"));
}

TEST_F(VPrintDocsModelTest, AdjustDataCountsTheLinesOfARowByItsFreeCrColumns) {
  Eval("oSelf:AdjustData()");
  // With no columns, each row counts one line.
  EXPECT_EQ(Eval("oSelf:aDataLines[1]").number(), 1);
  // Three CR columns: a and c are free, and b stays fixed.
  Eval("a := oSelf:AddCol(), a:cField := \"CR\", a:lFix := .F., b := oSelf:AddCol(), b:cField := \"CR\"");
  Eval("c := oSelf:AddCol(), c:cField := \"CR\", c:lFix := .F.");
  Eval("oSelf:AdjustData(1)");
  EXPECT_EQ(Eval("oSelf:aDataLines[1]").number(), 1);  // no rows yet
  Eval("oSelf:AddData(), oSelf:AdjustData(1)");
  // One base line plus the two free CR columns gives 1 + 2 = 3; the fixed CR column b adds
  // nothing.
  EXPECT_EQ(Eval("oSelf:aDataLines[1]").number(), 3);
}

TEST_F(VPrintDocsModelTest, PaymentsTaxesAndCountersByName) {
  auto pago = xbase::NewObject();
  pago->AddData("nMonto", Value::Integer(10));
  variables_->Set("oPago", Value::FromObject(pago));
  // The second AddPago passes the same object after its nMonto was changed to 99.
  Eval("p := oSelf:AddPago(oPago), oPago:nMonto := 99, oSelf:AddPago(oPago)");
  EXPECT_EQ(Eval("oSelf:nPagosNum").number(), 2);
  // The first payment still reads 10, the value it had when it was added.
  EXPECT_EQ(Eval("oSelf:GetPago():nMonto").number(), 10);
  // NextPago moves to the second payment (99), and CurrPago answers its position, 2: 99 + 2 = 101.
  EXPECT_EQ(Eval("oSelf:NextPago():nMonto + oSelf:CurrPago()").number(), 101);
  // Past the last payment, both NextPago and GetPago answer nil.
  EXPECT_EQ(Eval("ValType(oSelf:NextPago()) + ValType(oSelf:GetPago())").text(), "UU");

  Eval("t := oSelf:AddCol(18), t:cField := \"nTasa\", aImp := {}");
  Eval("i1 := oSelf:AddImpuesto(aImp), i1:nTasa := 16, i2 := oSelf:AddImpuesto(aImp, 1), i2:nTasa := 8");
  // Each AddImpuesto adds a structure: 19 + 2 = 21.
  EXPECT_EQ(document_->structure_count(), 21u);
  EXPECT_EQ(Eval("Len(aImp) + oSelf:NumDatas(20) + oSelf:NumDatas(21) + Len(oSelf:GetStru(21))").number(), 5);
  // NextImpuesto walks aImp in the order the taxes were added: 16 + 8 = 24.
  EXPECT_EQ(Eval("oSelf:NextImpuesto(aImp):nTasa + oSelf:NextImpuesto(aImp):nTasa").number(), 24);
  // A third call runs off the end and answers nil, while nImpuestos counts all three calls.
  EXPECT_EQ(Eval("ValType(oSelf:NextImpuesto(aImp)) + Str(oSelf:nImpuestos, 1)").text(), "U3");

  // Both counters take the variable by reference. The sums fit n being set to 1 and each call
  // answering the new value: 1 + 1 = 2, then 3 * 10 + 3 = 33.
  EXPECT_EQ(Eval("n := 40, oSelf:InitNumData(@n) + n").number(), 2);
  EXPECT_EQ(Eval("oSelf:IncNumData(@n), oSelf:IncNumData(@n) * 10 + n").number(), 33);
  // A counter that is NIL fails the statement.
  EXPECT_FALSE(Run("m := NIL, oSelf:IncNumData(@m)"));

  // The first PopRow runs on an empty stack. SetRow then fixes the row at 250 before it is pushed,
  // and SkipLine(40) moves it to 290.
  Eval("oSelf:PopRow(), oSelf:SetRow(250), oSelf:PushRow(), oSelf:SkipLine(40)");
  EXPECT_EQ(Eval("oSelf:GetRow()").number(), 290);
  // Popping brings back the pushed row, 250.
  Eval("oSelf:PopRow()");
  EXPECT_EQ(Eval("oSelf:nYPos").number(), 250);
  // With the stack empty again, PopRow leaves the row at 10.
  Eval("oSelf:SetRow(10), oSelf:PopRow()");
  EXPECT_EQ(Eval("oSelf:nYPos").number(), 10);
}

TEST_F(VPrintDocsModelTest, EveryOperationRunsByNameWithItsArgumentsOmitted) {
  // Each operation is called with its arguments left out, or with only the value the test passes
  // where one is given, and none may fail.
  for (const char* statement :
       {"oSelf:AddStru()", "oSelf:GetStru()", "oSelf:AddCol()", "oSelf:DelCol()", "oSelf:AddData()",
        "oSelf:ClearDatas()", "oSelf:NumDatas()", "oSelf:SumDatas(\"1\")", "oSelf:AdjustData()", "oSelf:Adjust()",
        "oSelf:AddPago()", "oSelf:GetPago()", "oSelf:NextPago()", "oSelf:CurrPago()", "oSelf:AddImpuesto()",
        "oSelf:NextImpuesto()", "oSelf:InitNumData()", "oSelf:PushRow()", "oSelf:PopRow()", "oSelf:LinesxDocto(30)",
        "oSelf:DepartsRows()", "oSelf:DepartsFont()", "oSelf:DepartsStyle()", "oSelf:DepartsFSize()",
        "oSelf:DepartsFonts()", "oSelf:DepartsStyles()", "oSelf:DepartsFSizes()", "oSelf:SetPagenHeight(2500)",
        "oSelf:GetRow()", "oSelf:SetRow(100)", "oSelf:SkipLine()", "oSelf:SetCopies(2)", "oSelf:SetInterline(2)",
        "oSelf:SetPrinter()", "oSelf:TitLineActivate()", "oSelf:HeadersRow()", "oSelf:TitlesRow()",
        "oSelf:IniDataRow()", "oSelf:EndDataRow()", "oSelf:SetPaperSize()", "oSelf:SetPageOrient(2)",
        "oSelf:SetPageWidth(1900)", "oSelf:SetTicketPage()", "oSelf:SetTextColor()", "oSelf:SetLineColor(255)",
        "oSelf:DefineFontTitle()", "oSelf:DefineFontStd()", "oSelf:DefineFontParts()", "oSelf:DefineFontBold()",
        "oSelf:SetFont(\"Normal\")", "oSelf:SetStyle()", "oSelf:SetFontSize()", "oSelf:DefineFont()",
        "oSelf:CreateForm()", "oSelf:Create()", "oSelf:New()"}) {
    // SetFont needs the fonts made first, so MakeFonts runs just before that one statement.
    if (std::string(statement) == "oSelf:SetFont(\"Normal\")") document_->MakeFonts();
    EXPECT_TRUE(Run(statement)) << statement;
  }
}

TEST_F(VPrintDocsModelTest, ANumberThatNamesNoStructureFailsItsStatement) {
  // Each value is tried as a structure number: zero, negative, fractional, one past the nineteen
  // from New, text, far too large, and logical.
  for (const char* number : {"0", "-1", "1.5", "20", "\"1\"", "1000000000", ".T."}) {
    SCOPED_TRACE(number);
    const std::string n = number;
    // The queries answer 0 and nil rather than failing.
    EXPECT_EQ(Eval("oSelf:NumDatas(" + n + ")").number(), 0);
    EXPECT_TRUE(Eval("oSelf:GetStru(" + n + ")").is_nil());
    for (const std::string& statement :
         {"oSelf:AddCol(" + n + ")", "oSelf:AddData(" + n + ")", "oSelf:AddData(1, " + n + ")",
          "oSelf:DepartsRows(" + n + ", 5)", "oSelf:HeadersRow(" + n + ", \"x\")", "oSelf:TitlesRow(" + n + ", 5)",
          "oSelf:ClearDatas(" + n + ")", "oSelf:SumDatas(\"1\", " + n + ")", "oSelf:Adjust(" + n + ")",
          "oSelf:DepartsFonts(" + n + ", \"x\")", "oSelf:TitLineActivate(" + n + ")"}) {
      // Every statement that needs a structure fails.
      EXPECT_FALSE(Run(statement)) << statement;
    }
  }
  EXPECT_TRUE(DebugHas("ADDCOL: la estructura no existe"));
  // None of the failing calls added a structure.
  EXPECT_EQ(document_->structure_count(), 19u);
}

TEST_F(VPrintDocsModelTest, AddStruStopsAtTheLimitOfStructures) {
  while (document_->structure_count() < VPrintDocs::kMaxStructures) document_->AddStru();
  // Once kMaxStructures is reached, AddStru fails.
  EXPECT_FALSE(Run("oSelf:AddStru()"));
  // AddImpuesto fails as well, since it needs a new structure.
  EXPECT_FALSE(Run("oSelf:AddImpuesto({})"));
  EXPECT_EQ(document_->structure_count(), VPrintDocs::kMaxStructures);
  // The message gives the limit as 10000.
  EXPECT_TRUE(DebugHas("ADDSTRU: el documento ya tiene 10000 estructuras"));
}

TEST_F(VPrintDocsModelTest, StructureLinesSettersAndPaper) {
  // TitLineActivate with the structure left out acts on structure 1.
  Eval("oSelf:HeadersRow(2, \"@DTotal\", 300, \"Negrita\"), oSelf:TitLineActivate(, 10, 1900)");
  Eval("oSelf:TitlesRow(2, 500), oSelf:IniDataRow(2, 560), oSelf:EndDataRow(2, 2400)");
  // A header line holds row, text and font in that order: 300, "@DTotal" and "Negrita".
  EXPECT_EQ(Eval("Str(oSelf:aHeadersLine[2][1], 3) + oSelf:aHeadersLine[2][2] + oSelf:aHeadersLine[2][3]").text(),
            "300@DTotalNegrita");
  const Value titles = Eval("oSelf:aTitlesLine");
  EXPECT_TRUE(titles.array()[0].array()[0].logical());
  EXPECT_EQ(titles.array()[0].array()[2].number(), 1900);
  // Title row 500 plus first data row 560 makes 1060; element 7 holds the end row, 2400.
  EXPECT_EQ(titles.array()[1].array()[4].number() + titles.array()[1].array()[5].number(), 1060);
  EXPECT_EQ(titles.array()[1].array()[6].number(), 2400);
  // DepartsRows answers the value it has just set.
  EXPECT_EQ(Eval("oSelf:DepartsRows(3, 12)").number(), 12);
  EXPECT_EQ(Eval("oSelf:DepartsFonts(3, \"Comprimido\") + oSelf:DepartsStyles(3, \"Negrita\")").text(),
            "ComprimidoNegrita");
  // 9 + 9 + 12 = 30: DepartsFSizes answers the size it stored in aFontSizeStru, and aRowsxStruc
  // keeps the 12 set above.
  EXPECT_EQ(Eval("oSelf:DepartsFSizes(3, 9) + oSelf:aFontSizeStru[3] + oSelf:aRowsxStruc[3]").number(), 30);
  // The document-wide forms set nRowsxDeparts, cFontPartidas, cStylePartidas and nSizePartidas.
  Eval("oSelf:LinesxDocto(40), oSelf:DepartsFont(\"Normal\"), oSelf:DepartsStyle(\"Negrita\"), oSelf:DepartsFSize(9)");
  EXPECT_EQ(Eval("Str(oSelf:nRowsxDeparts, 2) + oSelf:cFontPartidas + oSelf:cStylePartidas + Str(oSelf:nSizePartidas, 1)")
                .text(),
            "40NormalNegrita9");
  // SetTextColor answers the color it replaces: 0 at first, then the 255 just set.
  EXPECT_EQ(Eval("oSelf:SetTextColor(255)").number(), 0);
  EXPECT_EQ(Eval("oSelf:SetTextColor(0)").number(), 255);
  Eval("oSelf:SetPrinter(\"Archivo\"), oSelf:SetCopies(3), oSelf:SetPagenHeight(2600), oSelf:SetPageOrient(2)");
  // 3 copies + 2600 height + orientation 2 = 2605.
  EXPECT_EQ(Eval("oSelf:cPrinterName + Str(oSelf:nCopies + oSelf:nPageHeight + oSelf:nOrientation, 4)").text(),
            "Archivo2605");

  struct Paper {
    const char* name;
    int type;
    int row_end;
  };
  // Each paper starts from a fresh Create with nRowEndDatas at 50, so a 0 afterwards shows that
  // SetPaperSize cleared it.
  for (const Paper& paper : {Paper{"Carta", 0, 50}, Paper{"Ticket", 2, 0}, Paper{"MediaOficio", 256, 0},
                             Paper{"MediaCarta", 6, 50}, Paper{"Oficio", 0, 50}}) {
    document_->Create();
    document_->Set("nRowEndDatas", Value::Integer(50));
    Eval(std::string("oSelf:SetPaperSize(\"") + paper.name + "\")");
    EXPECT_EQ(Eval("oSelf:nPaperSizeType").number(), paper.type) << paper.name;
    EXPECT_EQ(Eval("oSelf:nRowEndDatas").number(), paper.row_end) << paper.name;
  }
  EXPECT_EQ(VPrintDocs::PaperKindFor("MediaOficio").paper_length, 1760);
  EXPECT_EQ(VPrintDocs::PaperKindFor("MediaCarta").paper_length, 1397);
  EXPECT_TRUE(VPrintDocs::PaperKindFor("Ticket").ticket);
  // A ticket whose end row is 0 answers its width and the current row.
  Eval("oSelf:SetPaperSize(\"Ticket\"), oSelf:SetPageWidth(720), oSelf:SetRow(1234)");
  // With the end row at 0, SetTicketPage answers the width and the current row: 720 + 1234 = 1954.
  EXPECT_EQ(Eval("oSelf:SetTicketPage()[1] + oSelf:SetTicketPage()[2]").number(), 1954);
  Eval("c := oSelf:AddCol(), oSelf:AddData(), oSelf:AddData(), oSelf:AddData()");
  // The ticket's height follows its three rows; the expected value is (3 + 80) * 38.
  EXPECT_EQ(TicketPageHeight(*document_), (3 + 80) * 38);
}

TEST(VPrintDocsTextTest, AlignmentCodesOfHeadersAndTitles) {
  struct Case {
    const char* text;
    int alignment;
    const char* words;
  };
  for (const Case& c : {Case{"@IFecha", 0, "Fecha"}, Case{"@DImporte", 2, "Importe"}, Case{"@CConcepto", 6, "Concepto"},
                        Case{"@XOtro", 6, "Otro"}, Case{"Total", 6, "Total"}, Case{"AB@C", 6, "@C"},
                        Case{"@", 6, ""}, Case{"", 6, ""}}) {
    // A code is read only at the very start and spans two characters: @I, @D and @C give their own
    // values, and an unknown letter is stripped but gets the same value as @C. Text without a
    // leading code, including one with "@" further in, keeps its whole text at that value.
    const VPrintDocs::AlignedText split = VPrintDocs::SplitAlignCode(c.text);
    EXPECT_EQ(split.alignment, c.alignment) << c.text;
    EXPECT_EQ(split.text, c.words) << c.text;
  }
}

TEST_F(VPrintDocsModelTest, DefineFontOperationsWriteTheSettings) {
  Eval("oSelf:DefineFontStd(\"Arial\", 12, 8), oSelf:DefineFontParts(\"Courier New\", 9, 7)");
  Eval("oSelf:DefineFontTitle(\"Arial Narrow\", 16), oSelf:DefineFontBold(\"Arial\", 13)");
  // Each DefineFont call stores its face, height and width as settings. 9 * 10 + 7 = 97 checks the
  // parts height and width together, and 16 + 13 = 29 the title and bold heights.
  EXPECT_EQ(OptionalSetting("FUENTES_StdAlto").number(), 12);
  EXPECT_EQ(OptionalSetting("Fuentes_StdAncho").number(), 8);
  EXPECT_EQ(OptionalSetting("FUENTES_PARTNOMBRE").text(), "Courier New");
  EXPECT_EQ(OptionalSetting("FUENTES_PartAlto").number() * 10 + OptionalSetting("FUENTES_PartAncho").number(), 97);
  EXPECT_EQ(OptionalSetting("FUENTES_TituloAlto").number() + OptionalSetting("FUENTES_BldAlto").number(), 29);
  // They take effect when the fonts are made.
  document_->MakeFonts();
  // The stored settings show up in the font objects only after MakeFonts.
  EXPECT_EQ(FontMember("oFontStd").Get("nSize").number(), 12);
  EXPECT_EQ(FontMember("oFontStd").Get("nWidth").number(), 8);
  EXPECT_EQ(FontMember("oFontTitle").Get("cFaceName").text(), "Arial Narrow");
}

}  // namespace
