/*
 * Checks how the document builds its four fonts from the application settings with MakeFonts, how
 * SetFont, SetStyle, SetFontSize and DefineFont change the selected font and the row and column
 * sizes taken from the letter B, and that the fonts reach a PDF embedded with the expected letter
 * width. Each test works on the fixture's document_ and reads the font objects back by member name
 * through FontMember. DebugLines and DebugHas look at the debug log that the fallbacks write to.
 * Script statements run against the document as oSelf through Eval, while Run only reports whether
 * a statement failed.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <QProcess>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_image_pdf.h"
#include "print_docs_support.h"
#include "printing/vprintdocs.h"
#include "reports/tcanvas.h"
#include "reports/tprinter.h"

namespace {

using xbase::Value;

using VPrintDocsFontTest = printing_test::DocumentTest;

// With the fixture's settings untouched, each member must carry its configured face, size, width
// and boldness, and building them must write nothing to the debug log.
TEST_F(VPrintDocsFontTest, TheFourFontsComeFromTheSettings) {
  document_->MakeFonts();
  struct Expect {
    const char* member;
    const char* face;
    double size;
    double width;
    bool bold;
  };
  // oFontBld and oFontTitle are the only bold members and the only ones expected with a width of
  // 0.
  for (const Expect& e : {Expect{"oFontBody", "Courier New", 10, 9, false}, Expect{"oFontStd", "Arial", 10, 6, false},
                          Expect{"oFontBld", "Times New Roman", 11, 0, true},
                          Expect{"oFontTitle", "Arial Narrow", 14, 0, true}}) {
    const kit::XFont& font = FontMember(e.member);
    EXPECT_EQ(font.Get("cFaceName").text(), e.face) << e.member;
    EXPECT_EQ(font.Get("nSize").number(), e.size) << e.member;
    EXPECT_EQ(font.Get("nWidth").number(), e.width) << e.member;
    EXPECT_EQ(font.Get("lBold").logical(), e.bold) << e.member;
  }
  EXPECT_TRUE(DebugLines().empty());
}

// The cases show the settings of a font being read in the order name, width, height, with
// everything from a cleared setting onward taking its fallback.
TEST_F(VPrintDocsFontTest, AClearedSettingEndsTheReadingOfItsFontAndTheFallbacksApply) {
  struct Case {
    const char* setting;
    Value value;
    const char* member;
    const char* face;
    double size;
    double width;
    const char* debug;  // "" none
  };
  // For example, clearing FUENTES_PartAncho keeps Courier New but gives width 10 and size 12,
  // while an unreadable height keeps the name and the width 9 and only the size falls back to 12.
  // Blanks, zeros and negatives are replaced quietly without ending the reading, and a height of
  // 900 is cut to 500 with its own debug line.
  for (const Case& c : std::vector<Case>{
           {"FUENTES_PartNombre", Value(), "oFontBody", "Courier", 12, 10, "No Body"},
           {"FUENTES_PartAncho", Value(), "oFontBody", "Courier New", 12, 10, "No Body"},
           {"FUENTES_PartAlto", Value::Text("grande"), "oFontBody", "Courier New", 12, 9, "No Body"},
           {"FUENTES_PartNombre", Value::Text("  "), "oFontBody", "Courier", 10, 9, ""},
           {"FUENTES_PartAncho", Value::Integer(0), "oFontBody", "Courier New", 10, 10, ""},
           {"FUENTES_StdNombre", Value(), "oFontStd", "Arial", 10, 0, "No Standar"},
           {"FUENTES_StdAlto", Value::Integer(-3), "oFontStd", "Arial", 10, 6, ""},
           {"FUENTES_BldAlto", Value(), "oFontBld", "Times New Roman", 10, 0, "No Bold"},
           {"FUENTES_BldAlto", Value::Integer(900), "oFontBld", "Times New Roman", 500, 0, "reducido a 500"},
           {"FUENTES_TituloNombre", Value(), "oFontTitle", "Arial", 12, 0, "No Titulo"},
           {"FUENTES_TituloAlto", Value::Integer(0), "oFontTitle", "Arial Narrow", 12, 0, ""}}) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.debug);
    // The current value is saved so that each case starts from the fixture's settings, and it is
    // put back at the end of the loop.
    const Value kept = OptionalSetting(c.setting);
    AppData().AddData(c.setting, c.value);
    // The log is removed so that the single line expected below belongs to this case alone.
    std::filesystem::remove(folder_.File("debug.log"));
    document_->MakeFonts();
    const kit::XFont& font = FontMember(c.member);
    EXPECT_EQ(font.Get("cFaceName").text(), c.face);
    EXPECT_EQ(font.Get("nSize").number(), c.size);
    EXPECT_EQ(font.Get("nWidth").number(), c.width);
    if (std::string(c.debug).empty()) {
      EXPECT_TRUE(DebugLines().empty());
    } else {
      EXPECT_TRUE(DebugHas(c.debug));
      EXPECT_EQ(DebugLines().size(), 1u);
    }
    // The title font stays bold whichever setting was cleared, even when its name fell back to
    // Arial.
    EXPECT_TRUE(FontMember("oFontTitle").Get("lBold").logical());
    AppData().AddData(c.setting, kept);
  }
}

// Choosing a font by name makes the row 1.2 heights of B and the column one width of B. The canvas
// must hold the very member object, which the pointer comparison checks.
TEST_F(VPrintDocsFontTest, RowHeightsFollowTheLetterBOfTheCurrentFont) {
  document_->MakeFonts();
  for (const auto& [name, member] : std::vector<std::pair<const char*, const char*>>{
           {"Comprimido", "oFontBody"}, {"Normal", "oFontStd"}, {"Negrita", "oFontBld"}, {"Titulo", "oFontTitle"}}) {
    Eval(std::string("oSelf:SetFont(\"") + name + "\")");
    const kit::XFont& font = FontMember(member);
    EXPECT_DOUBLE_EQ(Eval("oSelf:nHeightRow").number(), 1.2 * HeightOfB(font)) << name;
    EXPECT_EQ(Eval("oSelf:nWidthCol").number(), WidthOfB(font)) << name;
    EXPECT_EQ(document_->canvas().font_object().get(), &font);
  }
  // A font object is selected as it is; anything else fails the statement.
  Eval("oSelf:SetFont(oSelf:oFontBody)");
  EXPECT_EQ(document_->canvas().font_object().get(), &FontMember("oFontBody"));
  // An unknown font name and a missing argument both make the statement fail instead of leaving
  // the current font in place.
  EXPECT_FALSE(Run("oSelf:SetFont(\"Cursiva\")"));
  EXPECT_FALSE(Run("oSelf:SetFont()"));

  Eval("oSelf:SetFont(\"Normal\")");
  kit::XFont& standard = FontMember("oFontStd");
  struct Style {
    const char* name;
    const char* previous;
    bool bold;
    bool underline;
  };
  // SetStyle returns the style it replaces. Subrayado after Negrita keeps the bold and adds the
  // underline, while Normal clears both. Cursiva is reported as the previous style but sets
  // neither flag.
  for (const Style& s : {Style{"Negrita", "Normal", true, false}, Style{"Subrayado", "Negrita", true, true},
                         Style{"Normal", "Subrayado", false, false}, Style{"Subrayado", "Normal", false, true},
                         Style{"Cursiva", "Subrayado", false, false}}) {
    EXPECT_EQ(Eval(std::string("oSelf:SetStyle(\"") + s.name + "\")").text(), s.previous) << s.name;
    EXPECT_EQ(standard.Get("lBold").logical(), s.bold) << s.name;
    EXPECT_EQ(standard.Get("lUnderline").logical(), s.underline) << s.name;
    // After SetStyle the row is a plain height of B, without the 1.2 factor that SetFont applies.
    EXPECT_DOUBLE_EQ(Eval("oSelf:nHeightRow").number(), HeightOfB(standard)) << s.name;
  }
  // The previous style reported after SetFont is Normal, so the Negrita set before it is not
  // carried over. A numeric style leaves the title's 1.2 row factor in place.
  Eval("oSelf:SetStyle(\"Negrita\"), oSelf:SetFont(\"Titulo\")");
  EXPECT_EQ(Eval("oSelf:SetStyle(7)").text(), "Normal");
  EXPECT_DOUBLE_EQ(Eval("oSelf:nHeightRow").number(), 1.2 * HeightOfB(FontMember("oFontTitle")));
}

TEST_F(VPrintDocsFontTest, FontSizesFallBackAndAreBounded) {
  document_->MakeFonts();
  Eval("oSelf:SetFont(\"Normal\")");
  kit::XFont& standard = FontMember("oFontStd");
  // Before anything was recorded a missing size is 8; the first call records the font's own.
  Eval("oSelf:SetFontSize()");
  EXPECT_EQ(standard.Get("nSize").number(), 8);
  EXPECT_EQ(Eval("oSelf:nFontStdSize").number(), 10);
  // SetFontSize gives the row a factor of 1.05 instead of the 1.2 that SetFont uses.
  EXPECT_DOUBLE_EQ(Eval("oSelf:nHeightRow").number(), 1.05 * HeightOfB(standard));
  struct Case {
    const char* argument;
    double size;
  };
  // Positive sizes apply, fractions included. Empty, zero, negative and text arguments go back to
  // the recorded 10, and 900 is cut to 500.
  for (const Case& c : {Case{"14", 14}, Case{"", 10}, Case{"0", 10}, Case{"-2", 10}, Case{"\"x\"", 10},
                        Case{"900", 500}, Case{"12.5", 12.5}}) {
    Eval(std::string("oSelf:SetFontSize(") + c.argument + ")");
    EXPECT_EQ(standard.Get("nSize").number(), c.size) << c.argument;
  }
  EXPECT_TRUE(DebugHas("reducido a 500"));
  // The recorded size stays the first one, 10, although the font has since been set to 14 and
  // 12.5.
  EXPECT_EQ(Eval("oSelf:nFontStdSize").number(), 10);

  // Without arguments DefineFont resets the standard font to Arial at 12, and the row height is
  // one height of B.
  Eval("oSelf:DefineFont()");
  EXPECT_EQ(standard.Get("cFaceName").text(), "Arial");
  EXPECT_EQ(standard.Get("nSize").number(), 12);
  EXPECT_DOUBLE_EQ(Eval("oSelf:nHeightRow").number(), HeightOfB(standard));
  Eval("oSelf:DefineFont(\"Courier New\", 9, .T., .T.)");
  EXPECT_TRUE(standard.Get("lBold").logical() && standard.Get("lUnderline").logical());
  EXPECT_EQ(Eval("oSelf:nWidthCol").number(), WidthOfB(standard));
  // A size of 0 falls back to 12, as the call without arguments does.
  Eval("oSelf:DefineFont(\"Arial\", 0)");
  EXPECT_EQ(standard.Get("nSize").number(), 12);
}

// A page with the four document fonts through the PDF writer: the Liberation families stand in
// for the Windows names, embedded, and the line-item font keeps its width of 9: nine tenths of the
// face's own, so that a letter of Liberation Mono (0.6 em) at 10 points is 5.4 points wide.
TEST_F(VPrintDocsFontTest, APageWithTheFourFontsWrittenToPdf) {
  document_->MakeFonts();
  // In preview the printer records its pages instead of sending them, and the test writes those
  // recorded pages to the PDF itself.
  auto printer = std::static_pointer_cast<TPrinter>(kit::MakePrinter());
  printer->Set("lPreview", Value::Logical(true));
  ASSERT_TRUE(printer->StartDoc());
  ASSERT_TRUE(printer->StartPage());
  document_->set_device(printer);
  auto& canvas = static_cast<TCanvas&>(document_->canvas());
  canvas.SetMapMode(1);
  double y = 100;
  for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{{"Comprimido", "MMMMMMMMMMMMMMMMMMMM"},
                                                                                   {"Normal", "Normal"},
                                                                                   {"Negrita", "Negrita"},
                                                                                   {"Titulo", "Titulo"}}) {
    Eval(std::string("oSelf:SetFont(\"") + name + "\")");
    canvas.TextOut(std::vector<Value>{Value::Integer(100), Value::Number(y), Value::Text(text)});
    // Lines are two row heights apart so that the words do not overlap when pdftotext reads them
    // back.
    y += Eval("oSelf:nHeightRow").number() * 2;
  }
  ASSERT_TRUE(printer->EndPage());
  ASSERT_TRUE(printer->EndDoc());
  const std::filesystem::path pdf = folder_.path() / "fuentes.pdf";
  auto writer = kit::MakeImagePDF();
  ASSERT_TRUE(writer->Write(printer->preview_dc()->pages(), QString::fromStdString(pdf.string()), QStringLiteral("Fuentes")));

  const QString fonts = testing_support::RunTool(QStringLiteral("pdffonts"), {QString::fromStdString(pdf.string())});
  for (const char* family : {"LiberationMono", "LiberationSans", "LiberationSerif-Bold", "LiberationSansNarrow-Bold"}) {
    bool embedded = false;
    for (const QString& line : fonts.split(QLatin1Char('\n'))) {
      const QStringList fields = line.simplified().split(QLatin1Char(' '));
      // A row counts only when its name ends with the family, which allows a subset prefix, and
      // the emb column is yes. That column is counted fifth from the end so that font types
      // written as two words do not shift it.
      if (fields.size() > 4 && fields[0].endsWith(QLatin1String(family)) && fields[fields.size() - 5] == "yes") {
        embedded = true;
      }
    }
    EXPECT_TRUE(embedded) << family << "\n" << fonts.toStdString();
  }
  const auto pages = testing_support::PdfWords(pdf);
  ASSERT_EQ(pages.size(), 1u);
  bool found = false;
  for (const auto& word : pages[0]) {
    if (word.text != QStringLiteral("MMMMMMMMMMMMMMMMMMMM")) continue;
    found = true;
    // Averaging over the twenty letters gives the advance of one letter, with a 2% tolerance for
    // rounding in the PDF.
    EXPECT_NEAR((word.x_max - word.x_min) / 20, 5.4, 5.4 * 0.02);
  }
  EXPECT_TRUE(found);
}

}  // namespace
