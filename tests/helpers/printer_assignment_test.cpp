#include "helpers/printer_assignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using helpers::PrinterFields;

TEST(PrinterAssignmentTest, SplitsTheFieldsAndReadsSiInBothEncodings) {
  struct Case {
    const char* assignment;
    const char* printer;
    bool has_preview;
    bool preview;
    const char* copies;
  };
  const Case cases[] = {
      {"Default;No;3", "Default", true, false, "3"},
      {"Epson-Caja;S\xED;12;Si", "Epson-Caja", true, true, "12"},
      {"Epson-Caja;S\xC3\xAD;2", "Epson-Caja", true, true, "2"},  // "Sí" as a UTF-8 editor writes it
      {"HP ; S\xED ; 4 ", "HP ", true, false, "4"},                // "Sí " is not "Sí"
      {"HP;  S\xED;1", "HP", true, true, "1"},                     // leading blanks go
      {"HP;si;1", "HP", true, false, "1"},
      {"HP;Si", "HP", true, false, ""},
      {"epson", "epson", false, false, ""},
      {"", "", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    const PrinterFields fields = helpers::SplitPrinterFields(c.assignment);
    EXPECT_EQ(fields.printer(), c.printer);
    EXPECT_EQ(fields.has_preview(), c.has_preview);
    EXPECT_EQ(fields.preview(), c.preview);
    EXPECT_EQ(fields.copies_text(), c.copies);
  }
  EXPECT_FALSE(helpers::IsPreviewYes("S"));
  EXPECT_FALSE(helpers::IsPreviewYes("S\xC3"));
}

TEST(PrinterAssignmentTest, PiecesJoinAndFormats) {
  EXPECT_EQ(helpers::AssignmentPieces("Epson;S\xED;3,HP;No;1"), (std::vector<std::string>{"Epson;S\xED;3", "HP;No;1"}));
  EXPECT_EQ(helpers::AssignmentPieces("Epson,HP;S\xED;3"), (std::vector<std::string>{"Epson", "HP;S\xED;3"}));
  EXPECT_EQ(helpers::AssignmentPieces(""), (std::vector<std::string>{""}));
  EXPECT_EQ(helpers::FirstAssignmentPiece("HP-Oficina,Epson-Caja;S\xED;4"), "HP-Oficina");
  EXPECT_EQ(helpers::FirstAssignmentPiece("Default;No;1"), "Default;No;1");

  EXPECT_EQ(helpers::JoinPrinterAssignment("Epson-Caja", true, 12), "Epson-Caja;S\xED;12");
  EXPECT_EQ(helpers::JoinPrinterAssignment("Default", false, 1, true), "Default;No;1;Si");
  const PrinterFields back = helpers::SplitPrinterFields(helpers::JoinPrinterAssignment("Impresi\xF3n", true, 7, true));
  EXPECT_EQ(back.printer(), "Impresi\xF3n");
  EXPECT_TRUE(back.preview());
  EXPECT_EQ(back.copies_text(), "7");

  EXPECT_EQ(helpers::FormatAssignmentFile("Vale.v;otro"), "Vale.v");
  EXPECT_EQ(helpers::FormatAssignmentFile("Vale.v  "), "Vale.v  ");
  EXPECT_EQ(helpers::FormatAssignmentFile(""), "");
}

TEST(PrinterAssignmentTest, NamesThatAnAssignmentCanCarry) {
  struct Case {
    QString name;
    bool fits;
  };
  const Case cases[] = {
      {QStringLiteral("HP-Oficina"), true},
      {QStringLiteral("Impresión de Caja"), true},
      {QStringLiteral("€-Térmica"), true},  // "€" is in code page 1252
      {QStringLiteral("a;b"), false},
      {QStringLiteral("a,b"), false},
      {QStringLiteral("Caja\t2"), false},
      {QString(QChar(0x85)) + QStringLiteral("x"), false},  // a C1 control
      {QStringLiteral("打印机"), false},
      {QStringLiteral("Łódź"), false},
      {QString(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(helpers::FitsAssignment(c.name), c.fits) << c.name.toStdString();
}

}  // namespace
