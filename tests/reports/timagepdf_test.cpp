/*
 * Tests of TImagePDF, which writes a document recorded by the preview to a PDF file. SetUp records
 * a finished three-page preview document with one text per page and keeps its recorder. The tests
 * convert that recorder through the Convert message, which resolves a relative name with
 * backslashes and adds an extension when it is missing, and through Write. Write takes the pages,
 * a path and a cancel test, and it reports a failure through fault().
 */
#include "reports/timagepdf.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_preview_dc.h"
#include "print_test_support.h"
#include "reports/tprinter.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

class TImagePDFTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPrintClasses();
    // The printer exists only inside SetUp; the recorder taken from it after EndDoc is all the
    // tests need.
    auto printer = kit::MakePrinter();
    printer->Set("lPreview", Value::Logical(true));
    ASSERT_TRUE(printer->StartDoc());
    for (int page = 0; page < 3; ++page) {
      ASSERT_TRUE(printer->StartPage());
      printer->canvas()->Send("TextOut", std::vector<Value>{Value::Integer(600), Value::Integer(600),
                                                            Value::Text("Hoja" + std::to_string(page + 1))});
      ASSERT_TRUE(printer->EndPage());
    }
    ASSERT_TRUE(printer->EndDoc());
    recorder_ = printer->preview_dc();
  }
  static std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the file as raw bytes, which lets the test compare the older file's content exactly.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  testing_support::FilePrintersInPlace printers_{
      std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{QStringLiteral("Archivo")})};
  std::shared_ptr<kit::XPreviewDC> recorder_;
};

TEST_F(TImagePDFTest, TheKitMakesTheSystemsWriter) {
  auto writer = std::dynamic_pointer_cast<TImagePDF>(kit::MakeImagePDF());
  ASSERT_NE(writer, nullptr);
  // Log is sent a text and the number 1, and it answers 0.
  EXPECT_EQ(writer->Send("Log", std::vector<Value>{Value::Text("texto"), Value::Integer(1)}).number(), 0);
}

TEST_F(TImagePDFTest, ConvertResolvesTheNameAndAddsTheExtension) {
  const std::filesystem::path saved = std::filesystem::current_path();
  // The relative names are resolved against the temporary folder. The current directory is set
  // back right after the two calls, before the folder is removed with the fixture.
  std::filesystem::current_path(folder_.path());
  std::filesystem::create_directories(folder_.path() / "Pdf");
  auto writer = kit::MakeImagePDF();
  const Value recorder = Value::FromObject(recorder_);
  const bool first = writer->Send("Convert", std::vector<Value>{recorder, Value::Text("PDF\\Prueba")}).logical();
  const bool second = writer->Send("Convert", std::vector<Value>{recorder, Value::Text("pdf\\Otra.pdf")}).logical();
  std::filesystem::current_path(saved);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  // The folder on disk is "Pdf" while the name asks for "PDF". A name with no extension gets
  // ".PDF", and a name that already ends in ".pdf" keeps it as is.
  EXPECT_EQ(testing_support::PdfInfo(folder_.path() / "Pdf" / "Prueba.PDF", QStringLiteral("Pages")), QStringLiteral("3"));
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "Pdf" / "Otra.pdf"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Pdf" / "Otra.pdf.PDF"));
}

TEST_F(TImagePDFTest, ACancelOrARefusalLeavesNoFileAndKeepsTheOlderOne) {
  const std::filesystem::path older = folder_.path() / "Anterior.pdf";
  std::ofstream(older) << "older";
  const std::filesystem::path fresh = folder_.path() / "Nuevo.pdf";
  auto writer = kit::MakeImagePDF();
  // Called with each page's index, this lets page 0 through and stops at page 1.
  const auto cancel_after_first = [](int page_index) { return page_index < 1; };

  // A cancelled write over an existing file must leave that file untouched, as the ReadAll check
  // further down confirms.
  EXPECT_FALSE(writer->Write(recorder_->pages(), QString::fromStdString(older.string()), {}, cancel_after_first));
  EXPECT_EQ(writer->fault(), kit::XImagePDF::Fault::kCancelled);
  EXPECT_FALSE(writer->Write(recorder_->pages(), QString::fromStdString(fresh.string()), {}, cancel_after_first));
  // An empty page list fails with kNoPages before anything is written.
  EXPECT_FALSE(writer->Write({}, QString::fromStdString(fresh.string()), {}));
  EXPECT_EQ(writer->fault(), kit::XImagePDF::Fault::kNoPages);

  kit::ExportInfo()->Set("cOwnerPassword", Value::Text("secreta"));
  const bool with_password = writer->Write(recorder_->pages(), QString::fromStdString(fresh.string()), {});
  // The owner password lives in the shared export info, so it is cleared right after the call and
  // does not reach other tests.
  kit::ExportInfo()->Set("cOwnerPassword", Value::Text(""));
  EXPECT_FALSE(with_password) << "a PDF that cannot be protected is not written open";
  EXPECT_EQ(writer->fault(), kit::XImagePDF::Fault::kPassword);

  EXPECT_EQ(ReadAll(older), "older");
  EXPECT_FALSE(std::filesystem::exists(fresh));
  std::vector<std::string> left;
  // Listing the folder shows that neither the fresh file nor any temporary file is left next to
  // the older one.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"Anterior.pdf"}) << "no temporary file stays behind";
}

}  // namespace
