#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "helpers/vfunctions.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_recorded_page.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/expression.h"
#include "printing/vcompiler.h"
#include "printing/vprintdocs.h"
#include "printing/vtranscommand.h"
#include "printing_test_support.h"
#include "reports/print_test_support.h"
#include "reports/tprinter.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace printing_test {

// The document font settings in AppData, named after the Windows fonts that the Liberation
// families stand for.
inline void AddDocumentFontSettings() {
  for (const auto& [name, value] : std::vector<std::pair<const char*, xbase::Value>>{
           {"FUENTES_PartNombre", xbase::Value::Text("Courier New")},
           {"FUENTES_PartAncho", xbase::Value::Integer(9)},
           {"FUENTES_PartAlto", xbase::Value::Integer(10)},
           {"FUENTES_StdNombre", xbase::Value::Text("Arial")},
           {"FUENTES_StdAncho", xbase::Value::Integer(6)},
           {"FUENTES_StdAlto", xbase::Value::Integer(10)},
           {"FUENTES_BldNombre", xbase::Value::Text("Times New Roman")},
           {"FUENTES_BldAlto", xbase::Value::Integer(11)},
           {"FUENTES_TituloNombre", xbase::Value::Text("Arial Narrow")},
           {"FUENTES_TituloAlto", xbase::Value::Integer(14)}}) {
    AppData().AddData(name, value);
  }
}

// The items of a recorded page as "text <text>", "line <y in tenths of a millimetre>", "box" and
// "picture", in the order they were drawn.
inline std::vector<std::string> RecordedItems(const kit::XRecordedPage& page) {
  std::vector<std::string> items;
  for (const auto& item : page.items()) {
    if (const auto* text = std::get_if<kit::XRecordedPage::Text>(&item)) {
      items.push_back("text " + text->text.toStdString());
    } else if (const auto* line = std::get_if<kit::XRecordedPage::Line>(&item)) {
      items.push_back("line " + std::to_string(std::lround(line->line.y1() * 254.0 / kit::kLayoutDpi)));
    } else {
      items.push_back(std::holds_alternative<kit::XRecordedPage::Box>(item) ? "box" : "picture");
    }
  }
  return items;
}

// A real document printer for script statements to run against: previewed (nothing reaches a
// printer), begun and on its first page, over a file printer of a temporary folder of its own;
// what the statements draw is on its page (Items). Make it after ScriptFolders, which starts
// AppData afresh. Its statements, and the blocks of the program it prints with, share
// `variables`.
class ScriptDocument {
 public:
  ScriptDocument() {
    RegisterTextDateNumberFunctions();
    AddDocumentFontSettings();
    InstallPrintClasses();
    kit::ResetPrinter();
    document->New();
    document->set_ui(&ui);
    document->Set("lPreView", xbase::Value::Logical(true));
    begun = document->Begin();
    document->StartPage();
  }
  ~ScriptDocument() {
    document.reset();
    kit::ResetPrinter();
  }
  ScriptDocument(const ScriptDocument&) = delete;
  ScriptDocument& operator=(const ScriptDocument&) = delete;

  void PrintWith(std::shared_ptr<vProgram> program) { document->set_program(std::move(program), variables); }
  xbase::EvalContext Context() const {
    xbase::EvalContext context;
    context.self = xbase::Value::FromObject(document);
    context.variables = variables;
    return context;
  }
  // The page being drawn (none between pages) and its items.
  std::vector<std::string> Items() const {
    const kit::XRecordedPage* page = document->canvas().page();
    return page == nullptr ? std::vector<std::string>{} : RecordedItems(*page);
  }

  testing_support::QtApplication application;
  testing_support::TempFolder folder;
  testing_support::FilePrintersInPlace printers{
      std::make_unique<testing_support::FilePrinters>(folder.path(), QStringList{QStringLiteral("Archivo")},
                                                      QStringLiteral("Archivo"))};
  RecordingUi ui;
  std::shared_ptr<VPrintDocs> document = std::make_shared<VPrintDocs>();
  std::shared_ptr<xbase::Variables> variables = std::make_shared<xbase::Variables>();
  bool begun = false;
};

// A document printer made with New, over a file printer, with the document font settings in
// AppData named after the Windows fonts that the Liberation families stand for; the debug output
// goes to a file of the temporary folder.
class DocumentTest : public ::testing::Test {
 protected:
  DocumentTest() : DocumentTest(std::make_shared<VPrintDocs>()) {}
  // The same over a document of a derived class.
  explicit DocumentTest(std::shared_ptr<VPrintDocs> document) : document_(std::move(document)) {
    ResetAppData();
    RegisterTextDateNumberFunctions();
    os::SetDebugFile(folder_.File("debug.log"));
    AddDocumentFontSettings();
    InstallPrintClasses();
    kit::ResetPrinter();
    document_->New();
  }
  ~DocumentTest() override {
    document_.reset();
    kit::ResetPrinter();
    os::SetDebugFile("");
    ResetAppData();
  }

  // Runs one statement as a print format does: compiled against the safe functions, with the
  // document as oSelf and the test's variables; false when it failed (written to the debug output).
  bool Run(const std::string& statement, xbase::Value* out = nullptr) {
    printing::ScriptStatement compiled{statement, {}, "prueba.v", 1};
    try {
      compiled.code = xbase::Expression::Compile(statement, {&xbase::SafeRegistry(), nullptr});
    } catch (const std::exception& error) {
      ADD_FAILURE() << statement << ": " << error.what();
      return false;
    }
    xbase::EvalContext context;
    context.self = xbase::Value::FromObject(document_);
    context.variables = variables_;
    xbase::Value result;
    const bool ran = printing::RunScriptStatement(compiled, context, result);
    if (out != nullptr) *out = result;
    return ran;
  }
  xbase::Value Eval(const std::string& statement) {
    xbase::Value out;
    EXPECT_TRUE(Run(statement, &out)) << statement;
    return out;
  }

  std::vector<std::string> DebugLines() const {
    std::ifstream in(folder_.File("debug.log"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool DebugHas(const std::string& text) const {
    for (const std::string& line : DebugLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The text of each page of a PDF file as pdftotext -layout reads it, with single blanks between
  // words (the stretched line-item font spreads them).
  static std::vector<std::string> PdfPagesText(const std::filesystem::path& pdf) {
    const QString text = testing_support::RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    std::vector<std::string> pages;
    for (const QString& page : text.split(QLatin1Char('\f'))) {
      pages.push_back(std::regex_replace(page.toStdString(), std::regex(" +"), " "));
    }
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
    return pages;
  }

  // "B" of a font on the 600 dpi layout, in tenths of a millimetre as the document rounds it.
  static double UnitsOf(double pixels) { return double(std::lround(pixels * 254.0 / kit::kLayoutDpi)); }
  static double WidthOfB(const kit::XFont& font) {
    return UnitsOf(font.LayoutMetrics().horizontalAdvance(QStringLiteral("B")));
  }
  static double HeightOfB(const kit::XFont& font) {
    const QFontMetricsF metrics = font.LayoutMetrics();
    return UnitsOf(std::ceil(metrics.ascent() + metrics.descent()));
  }
  kit::XFont& FontMember(const char* member) const {
    return static_cast<kit::XFont&>(document_->Get(member).object());
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  testing_support::FilePrintersInPlace printers_{
      std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{QStringLiteral("Archivo")},
                                                      QStringLiteral("Archivo"))};
  std::shared_ptr<VPrintDocs> document_;
  std::shared_ptr<xbase::Variables> variables_ = std::make_shared<xbase::Variables>();
};

}  // namespace printing_test
