/*
 * Runs VPrintDocsForm through the calls the program makes (LoadForm, CompileForm, Begin, Print and
 * End) on script formats written into a temporary formats folder. Output goes to the file printer
 * "Archivo", whose PDF is read back. The fixture writes an alias file, a shared include and a
 * voucher format, and FillData adds the document object and three rows after compiling. The tests
 * cover layout order, program caching between documents, column definition through Depart, and
 * hostile formats that must be refused with one message while the document still prints. The
 * allocation hooks count held bytes so that a child process can fail allocations past a limit.
 */
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/data/x_struct_object.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_preview_dc.h"
#include "platform/kit/print/x_recorded_page.h"
#include "platform/os/env.h"
#include "platform/os/path.h"
#include "platform/xbase/registry.h"
#include "platform/xbase/convert.h"
#include "print_docs_support.h"
#include "printing/vcompiler.h"
#include "printing/vprintdocsform.h"
#include "printing_test_support.h"
#include "platform/os/process.h"
#include "support/killing_env.h"
#include "support/modal_boxes.h"
#include "support/replaced_allocation.h"

// A limit on the memory a child process may hold, for the tests of a format that runs out of it.
// The address sanitizer reserves far more address space than a limit on it (RLIMIT_AS) could
// allow, so under it the child's limit is kept here instead: this program allocates with malloc
// (the sanitizer still checks every block), counts the bytes held, and fails an allocation that
// would pass the limit, as the operating system would.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FONDO_TEST_COUNTS_MEMORY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FONDO_TEST_COUNTS_MEMORY 1
#endif

namespace {

// Bytes held by live blocks from AllocateBlock, counted by each block's usable size.
std::atomic<size_t> bytes_held{0};
std::atomic<size_t> bytes_limit{0};  // 0: none

}  // namespace

// Refuses a block that would take the held bytes past bytes_limit. The check uses the requested
// size, but the block is then counted by its usable size, which can be larger. A zero-byte request
// becomes one byte, so each call gets a block of its own.
void* testing_support::AllocateBlock(size_t size, size_t alignment) {
  if (size == 0) size = 1;
  const size_t limit = bytes_limit.load(std::memory_order_relaxed);
  if (limit != 0 && bytes_held.load(std::memory_order_relaxed) + size > limit) return nullptr;
  // aligned_alloc needs a size that is a multiple of the alignment: 10 bytes at alignment 64 round
  // up to (10 + 63) / 64 * 64 = 64.
  void* memory = alignment <= alignof(std::max_align_t)
                     ? std::malloc(size)
                     : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  // Counting malloc_usable_size here lets ReleaseBlock subtract the same amount knowing only the
  // pointer.
  if (memory != nullptr) bytes_held.fetch_add(malloc_usable_size(memory), std::memory_order_relaxed);
  return memory;
}

void testing_support::ReleaseBlock(void* memory) {
  // Null is ignored, so the counter is never lowered for a block that was never counted.
  if (memory == nullptr) return;
  bytes_held.fetch_sub(malloc_usable_size(memory), std::memory_order_relaxed);
  std::free(memory);
}

namespace {

using xbase::Value;

// The alias file: Spanish statement words and variables, as an installation ships them.
constexpr const char* kAliasFile =
    "Alias de los formatos\r\n"
    "version 1\r\n"
    "Texto nX Dice xV&DevOut(nX, xV, , , , .F.)\r\n"
    "PartColumna cC Alin nA Pict cP Titulo cT Total lT&Depart(cC, nA, cP, , , , cT, lT)\r\n"
    "--vars--\r\n"
    "Folio&:oDocumento:cFolio\r\n"
    "Cliente&:oDocumento:cCliente\r\n";

// Included by the voucher through "#incluye comun": it sets nVuelta to 0 before the loop counts
// it, and activates the title line of structure 1.
constexpr const char* kCommon = "(nVuelta := 0)\r\nTitLineActivate(1, 0, 1900)\r\n";

// The loop raises nVuelta to 3, so the Si block prints "TRES VUELTAS". The values in angle
// brackets come from the variable part of the alias file. The CR column gives each row a second
// line, which the page counts below rely on.
constexpr const char* kVale =
    "// Vale de prueba\r\n"
    "#incluye comun\r\n"
    "Mientras (nVuelta < 3)\r\n"
    "  (nVuelta := nVuelta + 1)\r\n"
    "FinMientras\r\n"
    "Plantillas\r\n"
    "Rectangle(50, 150, 1900, 2400)\r\n"
    "FinPlantillas\r\n"
    "Encabezado\r\n"
    "Texto 100 Dice \"VALE DE PRUEBA\"\r\n"
    "Texto 1200 Dice <Folio>\r\n"
    "Skip(1)\r\n"
    "Texto 100 Dice <Cliente>\r\n"
    "Skip(1)\r\n"
    "MemoOut(100, :oDocumento:mNota, 1500)\r\n"
    "Line()\r\n"
    "PrintBarCode(\"7501234567893\", 1500, 300, 300, 80)\r\n"
    "Si (nVuelta == 3)\r\n"
    "  Texto 1500 Dice \"TRES VUELTAS\"\r\n"
    "FinSi\r\n"
    "Skip(2)\r\n"
    "FinEncabezado\r\n"
    "Partidas\r\n"
    "Columna \"nNum\" Pict \"999\" Titulo \"@INum\"\r\n"
    "Columna \"cDescrip\" Pict \"@S20\" Titulo \"Descripcion\"\r\n"
    "Columna \"nCant\" Pict \"99\" Titulo \"Cant\"\r\n"
    "Columna \"nImporte\" Alin 2 Pict \"999,999.99\" Titulo \"@DImporte\" Total .T.\r\n"
    "Columna \"CR\"\r\n"
    "Columna \"cNota\" Pict \"@S20\" Titulo \"Nota\"\r\n"
    "FinPartidas\r\n"
    "PieDocumento\r\n"
    "Texto 100 Dice \"Gracias por su compra\"\r\n"
    "FinPieDocumento\r\n";

// Counts the files opened through it.
class CountingEnv final : public os::EnvWrapper {
 public:
  // Forwards every call to the default environment and counts only OpenFile.
  CountingEnv() : EnvWrapper(os::Env::Default()) {}
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options, std::unique_ptr<os::File>& file) override {
    ++opened;
    return EnvWrapper::OpenFile(path, options, file);
  }
  int opened = 0;
};

// A script-driven document over the file printer "Archivo", with a formats and a drivers folder
// in the temporary home and the company name set.
class VPrintDocsFormTest : public printing_test::DocumentTest {
 protected:
  // The fixture's document is a VPrintDocsForm, which form() casts back to.
  VPrintDocsFormTest() : DocumentTest(std::make_shared<VPrintDocsForm>()) {}

  // Folders are made before their paths go into AppData; the formats and drivers paths end in a
  // slash, the PDF folder does not. Compiled scripts are forgotten before the format files are
  // written, so a program compiled by an earlier test is not reused. The UI is attached before the
  // printer is chosen.
  void SetUp() override {
    std::filesystem::create_directories(Formats());
    std::filesystem::create_directories(folder_.path() / "Drivers");
    AppData().AddData("DIR_Formatos", Value::Text(Formats() + "/"));
    AppData().AddData("DIR_Drivers", Value::Text(folder_.File("Drivers") + "/"));
    AppData().AddData("DIR_PDF", Value::Text(folder_.path().string()));
    AppData().AddData("EMPRESA_Nombre", Value::Text("Papeler\xED" "a La Esperanza"));
    AppData().AddData("EMPRESA_RFC", Value::Text("PLE010101AAA"));
    AppData().AddData("cFileIni", Value::Text("secreto.ini"));
    RegisterScriptFunctions();
    ForgetCompiledScripts();
    Write(folder_.File("Drivers") + "/CommandsVars.velko", kAliasFile);
    Write(Formats() + "/comun.v", kCommon);
    Write(Formats() + "/Vale.v", kVale);
    form().set_ui(&ui_);
    Eval("oSelf:SetPrinter(\"Archivo\")");
  }
  // Forgets again so that no compiled program outlives the test.
  void TearDown() override { ForgetCompiledScripts(); }

  VPrintDocsForm& form() const { return static_cast<VPrintDocsForm&>(*document_); }
  std::string Formats() const { return folder_.File("Formatos"); }
  static void Write(const std::string& path, const std::string& bytes) {
    // Binary mode keeps the \r\n line ends exactly as written, and trunc replaces any earlier
    // file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  // The document's data after CompileForm: three rows and the document object.
  void FillData() {
    auto document = std::make_shared<kit::XStructObject>();
    document->record().AddMember("cFolio", 'C', 0, Value::Text("A-000123"));
    document->record().AddMember("cCliente", 'C', 0, Value::Text("JUAN PEREZ"));
    document->record().AddMember("mNota", 'C', 0, Value::Text("Entrega en mostrador"));
    // The cast reaches xbase::Object's AddData, which adds a named member rather than a row.
    static_cast<xbase::Object&>(form()).AddData("oDocumento", Value::FromObject(document));
    const char* names[] = {"Lapiz", "Cuaderno", "Mochila"};
    // 10.5 + 20.25 + 100 = 130.75, the total the voucher test looks for.
    const double amounts[] = {10.5, 20.25, 100};
    for (int i = 0; i < 3; ++i) {
      // Rows go into structure 1, whose columns CompileForm defined, and are then filled field by
      // field.
      auto row = form().AddData(1, 1);
      row->Set("nNum", Value::Integer(i + 1));
      row->Set("cDescrip", Value::Text(names[i]));
      row->Set("nCant", Value::Integer(i + 2));
      row->Set("nImporte", Value::Number(amounts[i], 2));
      row->Set("cNota", Value::Text(std::string("nota ") + names[i]));
    }
  }

  // Each call passes a fresh cache value, so no program carries over between calls.
  void LoadAndCompile(const Value& file = {}) {
    Value cache;
    form().LoadForm(file, &cache);
    form().CompileForm();
  }

  // Prints on the file printer and answers its pages (0 when nothing printed).
  int PrintedPages() {
    // Any earlier output is removed first, so a file from a previous print is never counted.
    std::filesystem::remove(printers_.printers().OutputOf(QStringLiteral("Archivo")));
    // Print and End run only when Begin succeeds; otherwise no file exists and 0 is answered.
    if (form().Begin()) {
      form().Print();
      form().End();
    }
    const std::filesystem::path out = printers_.printers().OutputOf(QStringLiteral("Archivo"));
    // The page count comes from the PDF's Pages entry.
    return std::filesystem::exists(out) ? testing_support::PdfInfo(out, QStringLiteral("Pages")).toInt() : 0;
  }

  bool UiShowed(const std::string& text) const {
    // Matches any shown text that contains the wanted words.
    return std::any_of(ui_.shown.begin(), ui_.shown.end(),
                       [&](const std::string& shown) { return shown.find(text) != std::string::npos; });
  }

  // Each box the form shows, as text, in the order shown.
  printing_test::RecordingUi ui_;
};

TEST_F(VPrintDocsFormTest, AVoucherScriptCompilesOnceAndPrintsItsSectionsOnEveryPage) {
  form().Set("cFileFormat", Value::Text("Vale.v"));
  LoadAndCompile();
  EXPECT_EQ(form().Get("nError").number(), 0);
  ASSERT_TRUE(form().compiler());
  EXPECT_TRUE(form().compiler()->faults().empty());
  // The first box shown must be the loading wait box.
  EXPECT_EQ(ui_.shown.front(), "wait: Formato de Impresi\xF3n|Cargando Formato.\nEspere...\n");
  const std::vector<std::string> wait = {"wait: Compilador Formatos|Generando Reporte.\nEspere...\n", "waitoff"};
  // The compiling wait box and its closing must appear next to each other, in that order.
  EXPECT_TRUE(std::search(ui_.shown.begin(), ui_.shown.end(), wait.begin(), wait.end()) != ui_.shown.end());

  // The column definitions ran once: six columns, positions counted over them.
  const VPrintDocs::Structure& items = form().structure(1);
  ASSERT_EQ(items.columns.size(), 6u);
  EXPECT_EQ(items.columns[3]->record().Get("lTotal").logical(), true);
  EXPECT_EQ(items.columns[4]->record().Get("cField").text(), "CR");
  EXPECT_EQ(form().Get("nColumn").number(), 6);
  FillData();

  // On the recording canvas of the preview.
  form().Set("lPreView", Value::Logical(true));
  std::vector<kit::XRecordedPage::Text> texts;
  // Any box opened while printing to the preview is closed at once, so the test does not wait on
  // it.
  testing_support::BoxDriver closer([](QWidget* box) { box->close(); });
  ASSERT_TRUE(form().Begin());
  form().Print();
  // Texts are collected from the recorded preview pages before End is called.
  for (const auto& page : form().device()->preview_dc()->pages()) {
    for (const auto& item : page->items()) {
      if (const auto* text = std::get_if<kit::XRecordedPage::Text>(&item)) texts.push_back(*text);
    }
  }
  form().End();
  // Finds the first recorded text containing the wanted words, and fails the test when there is
  // none.
  auto run_of = [&](const QString& wanted) -> const kit::XRecordedPage::Text* {
    for (const auto& text : texts) {
      if (text.text.contains(wanted)) return &text;
    }
    ADD_FAILURE() << "no " << wanted.toStdString();
    return nullptr;
  };
  const auto* company = run_of(QStringLiteral("Papelería La Esperanza"));
  const auto* title = run_of(QStringLiteral("VALE DE PRUEBA"));
  const auto* folio = run_of(QStringLiteral("A-000123"));
  const auto* client = run_of(QStringLiteral("JUAN PEREZ"));
  const auto* note = run_of(QStringLiteral("Entrega en mostrador"));
  const auto* three = run_of(QStringLiteral("TRES VUELTAS"));
  const auto* first_row = run_of(QStringLiteral("Lapiz"));
  const auto* second_line = run_of(QStringLiteral("nota Lapiz"));
  const auto* last_row = run_of(QStringLiteral("Mochila"));
  const auto* total = run_of(QStringLiteral("130.75"));
  const auto* footer = run_of(QStringLiteral("Gracias por su compra"));
  ASSERT_TRUE(company && title && folio && client && note && three && first_row && second_line && last_row && total &&
              footer);
  // The baselines fix the order on the page. The company name is above the title; the folio is on
  // the title's line to its right; the client is below the title at the same x. Below that come
  // the note, the rows, each row's second line, the total and the footer.
  EXPECT_LT(company->baseline.y(), title->baseline.y());
  EXPECT_DOUBLE_EQ(title->baseline.y(), folio->baseline.y());
  EXPECT_LT(title->baseline.x(), folio->baseline.x());
  EXPECT_DOUBLE_EQ(title->baseline.x(), client->baseline.x());
  EXPECT_LT(folio->baseline.y(), client->baseline.y());
  EXPECT_LT(client->baseline.y(), note->baseline.y());
  EXPECT_LT(note->baseline.y(), first_row->baseline.y());
  EXPECT_LT(first_row->baseline.y(), second_line->baseline.y());
  EXPECT_LT(second_line->baseline.y(), last_row->baseline.y());
  EXPECT_LT(last_row->baseline.y(), total->baseline.y());
  EXPECT_LT(total->baseline.y(), footer->baseline.y());

  // Through the PDF writer, once on one page and once two rows a page.
  ASSERT_TRUE(form().GenPDF(Value::Text("Vale"), Value()));
  std::vector<std::string> pages = PdfPagesText(folder_.path() / "Vale.PDF");
  ASSERT_EQ(pages.size(), 1u);
  for (const char* wanted : {"Papelería La Esperanza", "VALE DE PRUEBA", "A-000123", "Lapiz", "10.50", "Cuaderno",
                             "20.25", "Mochila", "100.00", "130.75", "Gracias por su compra", "TRES VUELTAS"}) {
    EXPECT_NE(pages[0].find(wanted), std::string::npos) << wanted;
  }
  EXPECT_LT(pages[0].find("130.75"), pages[0].find("Gracias por su compra"));
  // Two rows a page: each row takes two lines (the "CR" column).
  Eval("oSelf:DepartsRows(1, 4)");
  ASSERT_TRUE(form().GenPDF(Value::Text("Vale2"), Value()));
  // Four lines a structure with two lines a row leave room for two rows a page, so three rows need
  // two pages.
  EXPECT_EQ(testing_support::PdfInfo(folder_.path() / "Vale2.PDF", QStringLiteral("Pages")), QStringLiteral("2"));
  pages = PdfPagesText(folder_.path() / "Vale2.PDF");
  ASSERT_EQ(pages.size(), 2u);
  // The company name and the header repeat on every page.
  for (const std::string& page : pages) {
    EXPECT_NE(page.find("Papelería La Esperanza"), std::string::npos);
    EXPECT_NE(page.find("VALE DE PRUEBA"), std::string::npos);
  }
  // The footer closes the document, after the total.
  EXPECT_EQ(pages[0].find("Gracias por su compra"), std::string::npos);
  EXPECT_NE(pages[1].find("Gracias por su compra"), std::string::npos);
  // Cuaderno on page 1 and Mochila alone on page 2 show the two-rows-a-page split.
  EXPECT_NE(pages[0].find("Cuaderno"), std::string::npos);
  EXPECT_EQ(pages[1].find("Lapiz"), std::string::npos);
  EXPECT_NE(pages[1].find("Mochila"), std::string::npos);
  // The column definitions never ran again.
  EXPECT_EQ(form().structure(1).columns.size(), 6u);
}

TEST_F(VPrintDocsFormTest, ASecondDocumentTakesTheCachedProgramAndReadsNoFile) {
  CountingEnv env;
  Value cache;
  // Each file the form opens goes through env, so the counter shows whether any reading happened.
  form().set_env(&env);
  form().LoadForm(Value::Text("Vale.v"), &cache);
  ASSERT_TRUE(cache.is_object());
  const int first_reads = env.opened;
  EXPECT_GT(first_reads, 0);

  auto second = std::make_shared<VPrintDocsForm>();
  second->set_ui(&ui_);
  second->set_env(&env);
  second->New();
  // Otro.v does not exist; the shared cache answers with the program compiled from Vale.v, and no
  // file is opened.
  second->LoadForm(Value::Text("Otro.v"), &cache);
  EXPECT_EQ(env.opened, first_reads);
  EXPECT_EQ(second->program().get(), form().program().get());
  EXPECT_FALSE(std::filesystem::exists(Formats() + "/Otro.v"));
  // A document that has a program keeps it.
  Value other;
  // A document that already has a program leaves a new cache untouched, still nil.
  second->LoadForm(Value::Text("Otro.v"), &other);
  EXPECT_TRUE(other.is_nil());
  EXPECT_EQ(env.opened, first_reads);
}

TEST_F(VPrintDocsFormTest, DepartCountsPositionsAndUpdatesAColumnByItsField) {
  form().CreateForm();
  struct Case {
    const char* statement;
    const char* field;
    int columns;  // columns of structure 1 afterwards
    double position;
  };
  // Each new column adds one to the position. The fixed nFijo (sixth argument .T.) takes the
  // position of the column before it, while each CR counts. Redefining nUno adds no column but
  // renumbers it to 6.
  const Case cases[] = {
      {"oSelf:Depart(\"nUno\", 2, \"999\", 10, 5, , \"@IUno\", .T., \"nUno > 0\", \"N\")", "nUno", 1, 1},
      {"oSelf:Depart(\"nDos\")", "nDos", 2, 2},
      {"oSelf:Depart(\"nTres\")", "nTres", 3, 3},
      {"oSelf:Depart(\"nFijo\", , , , , .T.)", "nFijo", 4, 3},
      {"oSelf:Depart(\"CR\")", "CR", 5, 4},
      {"oSelf:Depart(\"CR\")", "CR", 6, 5},
      {"oSelf:Depart(\"nUno\")", "nUno", 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Eval(c.statement);
    const VPrintDocs::Structure& items = form().structure(1);
    ASSERT_EQ(items.columns.size(), size_t(c.columns));
    EXPECT_EQ(Eval("oSelf:nColumn").number(), c.position);
  }
  // The re-definition kept what it was not given and reset the rest.
  const kit::XStruct& first = form().structure(1).columns[0]->record();
  EXPECT_EQ(first.Get("cHeader").text(), "@IUno");
  EXPECT_EQ(first.Get("nAlign").number(), 2);
  EXPECT_EQ(first.Get("cPicture").text(), "999");
  EXPECT_EQ(first.Get("nLeft").number(), 10);
  EXPECT_EQ(first.Get("cType").text(), "N");
  EXPECT_FALSE(first.Get("lTotal").logical());
  EXPECT_FALSE(first.Get("lFix").logical());
  EXPECT_EQ(first.Get("bWhen").text(), ".T.");
  // TextForm compares nPos whatever kind of value it holds.
  EXPECT_EQ(xbase::TextForm(first.Get("nPos")), xbase::TextForm(Value::Integer(6)));
  // nFijo shares the position text of nTres.
  EXPECT_EQ(form().structure(1).columns[3]->record().Get("nPos").text(),
            form().structure(1).columns[2]->record().Get("nPos").text());

  // Departs takes the structure first: a field of structure 1 is new in structure 2.
  Eval("oSelf:Departs(2, \"nUno\", , , , , , \"Uno\", , .F.)");
  ASSERT_EQ(form().structure(2).columns.size(), 1u);
  EXPECT_EQ(form().structure(2).columns[0]->record().Get("bWhen").text(), ".F.");
  // Conditions: an empty text, something that is neither text nor logical, a text that does not
  // compile; a structure that does not exist adds nothing.
  Eval("oSelf:Departs(2, \"nVacio\", , , , , , , , \"\")");
  EXPECT_EQ(form().structure(2).columns.back()->record().Get("bWhen").text(), ".t.");
  Eval("oSelf:Departs(2, \"nCinco\", , , , , , , , 5)");
  // A number as the condition is also replaced by .t., and a debug line explains why.
  EXPECT_EQ(form().structure(2).columns.back()->record().Get("bWhen").text(), ".t.");
  EXPECT_TRUE(DebugHas("no es texto ni l\xF3gico"));
  const double before = Eval("oSelf:nColumn").number();
  // A condition that does not compile, and structure 99, each fail without adding a column or a
  // structure and without moving nColumn.
  EXPECT_FALSE(Run("oSelf:Departs(2, \"nMal\", , , , , , , , \"(((\")"));
  EXPECT_FALSE(Run("oSelf:Depart(\"nLejos\", , , , , , , , , , 99)"));
  EXPECT_EQ(form().structure(2).columns.size(), 3u);
  EXPECT_EQ(form().structure_count(), VPrintDocs::kCreatedStructures);
  EXPECT_EQ(Eval("oSelf:nColumn").number(), before);
}

// What a format may not do: each case leaves the document printing and touches nothing outside
// the temporary home.
TEST_F(VPrintDocsFormTest, HostileFormatsAreRefusedAndTheDocumentStillPrints) {
  const std::string outside = folder_.File("fuera.v");
  Write(outside, "Texto 100 Dice \"SECRETO DE AFUERA\"\r\n");
  // The link inside the formats folder points at a file outside it.
  std::filesystem::create_symlink(outside, Formats() + "/enlace.v");
  // Ten files, each including the next ten times.
  for (int i = 0; i < 10; ++i) {
    std::string body;
    // The tenth file holds ten Skip lines, so full expansion would need 10^10 of them; only the
    // include limit can stop it.
    for (int k = 0; k < 10; ++k) body += i < 9 ? "#incluye cadena" + std::to_string(i + 1) + "\r\n" : "Skip(1)\r\n";
    Write(Formats() + "/cadena" + std::to_string(i) + ".v", body);
  }
  // Hostil.v reads AppData members, writes one and calls Save, reaches forbidden members, includes
  // the outside link, names structure 99, and loops forever before its header.
  Write(Formats() + "/Hostil.v",
        "Texto 100 Dice AppData:cFileIni\r\n"
        "Texto 100 Dice AppData:TAppUser\r\n"
        "(AppData:EMPRESA_RFC := \"XAXX\")\r\n"
        "(AppData:Save())\r\n"
        "(cRfc := AppData:EMPRESA_RFC)\r\n"
        "(oSelf:oDevice:Preview())\r\n"
        "Texto 1 Dice oSelf:oCodeBar\r\n"
        "#incluye enlace\r\n"
        "Departs(99, \"nLejos\")\r\n"
        "(n := 0)\r\n"
        "Mientras (.T.)\r\n"
        "Mientras (.T.)\r\n"
        "(n := n + 1)\r\n"
        "FinMientras\r\n"
        "FinMientras\r\n"
        "Encabezado\r\n"
        "Texto 100 Dice \"NUNCA\"\r\n"
        "FinEncabezado\r\n");
  // Lists every file under the temporary home, sorted, so that each case can be compared before
  // and after.
  const auto listing = [&] {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
      files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  };

  struct Case {
    const char* name;
    const char* shown;  // what the user is told
  };
  const Case cases[] = {
      {"..\\x.v", "Nombre de formato no v\xE1lido."},
      {"/etc/passwd", "Nombre de formato no v\xE1lido."},
      {"Hostil.v", "El formato Hostil.v se detuvo: demasiadas instrucciones."},
      {"cadena0.v", "El formato cadena0.v incluye demasiados archivos."},
  };
  // Each case gets a fresh document with a 300 ms budget, so only the endless loop of Hostil.v
  // spends it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fresh = std::make_shared<VPrintDocsForm>();
    document_ = fresh;
    fresh->set_ui(&ui_);
    fresh->New();
    fresh->set_budget(std::chrono::milliseconds(300));
    Eval("oSelf:SetPrinter(\"Archivo\")");
    ui_.shown.clear();
    const std::vector<std::string> before = listing();
    LoadAndCompile(Value::Text(c.name));
    EXPECT_TRUE(UiShowed(c.shown));
    EXPECT_EQ(form().budget().spent, std::string(c.name) == "Hostil.v");
    // Every refused format still prints one page.
    EXPECT_EQ(PrintedPages(), 1);
    std::vector<std::string> after = listing();
    // The printer's output and the debug log may appear or change; every other file must be
    // exactly as before.
    std::erase(after, printers_.printers().OutputOf(QStringLiteral("Archivo")).string());
    std::erase(after, folder_.File("debug.log"));
    std::vector<std::string> expected = before;
    std::erase(expected, printers_.printers().OutputOf(QStringLiteral("Archivo")).string());
    std::erase(expected, folder_.File("debug.log"));
    EXPECT_EQ(after, expected);
  }
  EXPECT_FALSE(UiShowed("SECRETO"));
  EXPECT_FALSE(DebugHas("SECRETO"));
  // The refusals of the hostile script, each in the debug output; the rest ran.
  EXPECT_TRUE(DebugHas("el miembro oDevice no est\xE1 permitido en un formato"));
  EXPECT_TRUE(DebugHas("el miembro oCodeBar no est\xE1 permitido en un formato"));
  EXPECT_TRUE(DebugHas("enlace.v est\xE1 fuera de la carpeta de formatos"));
  EXPECT_TRUE(DebugHas("CFILEINI"));
  EXPECT_TRUE(DebugHas("TAPPUSER"));
  EXPECT_TRUE(DebugHas("_EMPRESA_RFC"));
  EXPECT_TRUE(DebugHas("SAVE"));
  EXPECT_TRUE(DebugHas("DEPART: la estructura no existe"));
  EXPECT_TRUE(DebugHas("demasiadas instrucciones"));
  // The write to EMPRESA_RFC never reached AppData.
  EXPECT_EQ(AppData().Get("EMPRESA_RFC").text(), "PLE010101AAA");
}

// Formats written carelessly or with ill intent, each through LoadForm, CompileForm, Begin, Print
// and End as the program calls them: the format gets its message, nothing outside the formats
// folder is read or created, and the document prints.
TEST_F(VPrintDocsFormTest, HostileFormatsGetTheirMessageAndTheDocumentPrints) {
  // Registered as a safe function, so a format can raise bad_alloc from an ordinary call.
  xbase::RegisterFunction("FaltaMemoria", 0, xbase::Safety::kSafe, [](xbase::Call&) { throw std::bad_alloc(); });
  const std::string outside = folder_.File("fuera.v");
  Write(outside, "Texto 100 Dice \"SECRETO DE AFUERA\"\r\n");
  const std::string never = folder_.File("creado.v");  // where the dangling links point
  std::filesystem::create_symlink(outside, Formats() + "/EnlaceFuera.v");
  std::filesystem::create_symlink(never, Formats() + "/Colgante.v");
  std::filesystem::create_symlink(outside, Formats() + "/enlace.v");
  std::filesystem::create_symlink(never, Formats() + "/colgante.v");
  // One MiB of "x". Grande.v includes it twenty times, 20 MiB, past the 16 MB its message names.
  Write(Formats() + "/megabyte.v", std::string(1 << 20, 'x'));

  // The device's export settings, which every later PDF uses, before any format runs.
  const Value export_info = kit::Printer()->Get("oExportInfo");
  ASSERT_TRUE(export_info.is_object());
  // Every literal form the lexer accepts, each before a member a format may not reach.
  std::string hidden;
  for (const char* literal : {"\"a'b\"", "'a\"b'", "[a\"b]", "[a'b]", "[\"]", "[']", "12", "1.5", ".5", ".T.", ".N.",
                              "NIL", "{}"}) {
    // Each line puts a literal in an array just before a write to the export password; the
    // password must stay empty.
    hidden += std::string("(x := {") + literal + ", oSelf:oDevice:oExportInfo:cUserPassword := \"robada\"})\r\n";
  }
  hidden += "(oDevice:oExportInfo:cUserPassword := \"robada\")\r\n"
            "(x := {|| oSelf:oDevice})\r\n"
            "(p := oSelf:oProgram, p:oFile)\r\n"
            "Texto 100 Dice oSelf:oCodeBar\r\n";
  // 13 lines from the loop plus the 4 just added: 13 + 4 = 17 faults the compiler must record. The
  // two lines appended next are not among them.
  const size_t hidden_lines = 17;
  // Type's answer is printed in the header as "oDevice " + t, and "oDevice UE" is expected on the
  // page.
  hidden += "(t := Type(\"oSelf:oDevice:oExportInfo:cUserPassword := 'robada'\"))\r\n"
            "Departs(1, \"cDescrip\", , \"@S20\", , , , \"Concepto\", , \"oSelf:oParent == NIL\")\r\n";

  std::string large;
  for (int i = 0; i < 20; ++i) large += "#incluye megabyte\r\n";
  // One statement of built-in calls alone: no loop, no block, seconds of processor time (its
  // document is given bytes enough, so that only the time can stop it).
  std::string burning = "(x := {0";
  // Each call builds a 60,000,000-byte text ("ab" thirty million times), a hundred times within
  // one statement.
  for (int i = 0; i < 100; ++i) burning += ", Len(StrTran(Replicate(\"ab\", 30000000), \"a\", \"b\"))";
  burning += "})\r\nEncabezado\r\nTexto 100 Dice \"SIGUE\"\r\nFinEncabezado\r\n";

  // Adds rows to structure 1, setting cDescrip and nImpuestos only where the compiled columns have
  // them; a Position of 0 means the member is absent.
  const auto rows = [this](int count, const Value& taxes) {
    for (int i = 0; i < count; ++i) {
      auto row = form().AddData(1, 1);
      if (row->record().Position("cDescrip") != 0) row->Set("cDescrip", Value::Text("Renglon " + std::to_string(i + 1)));
      if (row->record().Position("nImpuestos") != 0) row->Set("nImpuestos", taxes);
    }
  };
  // Columns cDescrip and nImpuestos of structure 1, each defined through Departs; Ciclo.v adds
  // nImpuestos to structures 2 and 3 as well.
  const char* kTaxColumns = "Departs(1, \"cDescrip\", , \"@S20\", , , , \"Concepto\")\r\n"
                            "Departs(1, \"nImpuestos\", , , , , , \"Impuestos\", , , \"TX\")\r\n";

  struct Case {
    const char* name;
    std::string text;                      // written as the format (empty: the file is set up above)
    const char* shown;                     // what the user is told, once
    bool spent = false;                    // the document's budget was spent
    std::chrono::milliseconds budget{0};   // the document's processor time (0: as the program gives)
    std::function<void()> data = nullptr;  // rows after CompileForm
    int pages = 1;
    std::vector<std::string> printed = {};  // texts on the pages
    std::vector<std::string> debug = {};    // lines of the debug output
  };
  // Largo.v, Recursivo.v, Quema.v, Falla.v and Crece.v must spend their time budget and show the
  // stop message. Relleno.v needs 1,000,000 * 1000 bytes against 32 MiB, and Memoria.v throws
  // bad_alloc; both show the memory message. Plantilla.v prints 120 rows on five pages with
  // PrintTaxs refused. Agrega.v sums 60 rows over two pages although its template, condition and
  // expression call AddStru. Ticket.v prints only the start of 1400 rows.
  const Case cases[] = {
      {"Programa.v",
       "(oSelf:oProgram:New(\"" + outside + "\"))\r\n(oSelf:oProgram:Load())\r\n(oSelf:oProgram:Compile())\r\n"
       "(oSelf:oProgram:Run())\r\n(oSelf:oProgram:LoadCommVars())\r\n(oSelf:oProgram := NIL)\r\n"
       "Procedimiento Lee\r\n(oSelf:New(\"" + outside + "\"))\r\n(oSelf:Load())\r\nFinProcedimiento\r\n"
       "(oSelf:oProgram:CallProcedure(\" Lee\"))\r\nEncabezado\r\nTexto 100 Dice \"SIGUE\"\r\nFinEncabezado\r\n",
       nullptr, false, {}, nullptr, 1, {"SIGUE"}, {"LOADCOMMVARS", "_OPROGRAM"}},
      {"EnlaceFuera.v", "", "Nombre de formato no v\xE1lido."},
      {"Colgante.v", "", "Nombre de formato no v\xE1lido."},
      {"Incluye.v", "#incluye enlace\r\n#incluye colgante\r\nTexto 100 Dice \"SIGUE\"\r\n", "tiene errores", false, {},
       nullptr, 1, {},
       {"enlace.v est\xE1 fuera de la carpeta de formatos", "colgante.v est\xE1 fuera de la carpeta de formatos"}},
      {"Ocultos.v", hidden + "Encabezado\r\nTexto 100 Dice \"SIGUE\"\r\nSkip(1)\r\nTexto 100 Dice \"oDevice \" + t\r\nFinEncabezado\r\n", "tiene errores", false, {},
       [&] { rows(2, Value()); }, 1, {"SIGUE", "oDevice UE"},
       {"el miembro oDevice no est\xE1 permitido en un formato", "el miembro oFile no est\xE1 permitido en un formato",
        "el miembro oCodeBar no est\xE1 permitido en un formato", "Name not allowed here"}},
      {"Largo.v", "(AEval(Array(2000), {|| AEval(Array(2000), {|| 1})}))\r\nTexto 100 Dice \"NUNCA\"\r\n",
       "demasiadas instrucciones", true, std::chrono::milliseconds(300)},
      {"Recursivo.v", "(b := {|n| IIf(n > 0, Eval(b, n - 1) + Eval(b, n - 1), 0)}, Eval(b, 40))\r\n",
       "demasiadas instrucciones", true, std::chrono::milliseconds(300)},
      {"Quema.v", burning, "demasiadas instrucciones", true, std::chrono::milliseconds(1000), nullptr, 1, {},
       {"Work budget exhausted"}},
      {"Falla.v", "Mientras (.T.)\r\n(x := NoExiste + 1)\r\nFinMientras\r\n", "demasiadas instrucciones", true,
       std::chrono::milliseconds(100)},
      {"Crece.v", "(c := Replicate(\"x\", 1000000))\r\nMientras (.T.)\r\n(c := c + c)\r\nFinMientras\r\n",
       "demasiadas instrucciones", true, std::chrono::milliseconds(500)},
      // A million copies of a text of a thousand bytes pass the document's bytes (32 MB here).
      {"Relleno.v", "(a := Array(1000000))\r\n(AFill(a, Replicate(\"x\", 1000)))\r\nEncabezado\r\n"
       "Texto 100 Dice \"NUNCA\"\r\nFinEncabezado\r\n",
       "se detuvo: se agot\xF3 la memoria.", true, std::chrono::milliseconds(0), nullptr, 1, {}, {"Memory exhausted"}},
      {"Memoria.v", "(FaltaMemoria())\r\nEncabezado\r\nTexto 100 Dice \"NUNCA\"\r\nFinEncabezado\r\n",
       "se detuvo: se agot\xF3 la memoria.", true, std::chrono::milliseconds(0), nullptr, 1, {}, {"Memory exhausted"}},
      {"Grande.v", large, "El formato Grande.v con sus archivos incluidos pasa de 16 MB."},
      {"PropioImpuesto.v", kTaxColumns, "no Existe.", false, {}, [&] { rows(3, Value::Integer(1)); }, 1,
       {"Renglon"}},
      {"Ciclo.v",
       std::string(kTaxColumns) + "Departs(2, \"nImpuestos\", , , , , , , , , \"TX\")\r\n"
                                  "Departs(3, \"nImpuestos\", , , , , , , , , \"TX\")\r\n",
       "no Existe.", false, {},
       [&] {
         // A row of structure 2 holds 3 in nImpuestos, and a row of structure 3 holds 2.
         rows(3, Value::Integer(2));
         form().AddData(2, 2)->Set("nImpuestos", Value::Integer(3));
         form().AddData(3, 3)->Set("nImpuestos", Value::Integer(2));
       },
       1, {"Renglon 3"}},
      {"Plantilla.v",
       "Plantillas\r\n(oSelf:PrintTaxs(1))\r\nFinPlantillas\r\n"
       "Departs(1, \"cDescrip\", , \"@S20\", , , , \"Concepto\")\r\n",
       nullptr, false, {}, [&] { rows(120, Value()); }, 5, {"Renglon 120"}, {"PRINTTAXS"}},
      {"Agrega.v",
       "Plantillas\r\n(oSelf:AddStru())\r\nFinPlantillas\r\n"
       "Departs(1, \"cDescrip\", , \"@S20\", , , , \"Concepto\", , \"oSelf:AddStru() > 0\")\r\n"
       "Encabezado\r\nTexto 100 Dice \"Suma \" + Str(oSelf:SumDatas(\"(oSelf:AddStru(), 1)\"), 3)\r\nSkip(2)\r\n"
       "FinEncabezado\r\n",
       nullptr, false, {}, [&] { rows(60, Value()); }, 2, {"Suma 60", "Renglon 60"}},
      {"Ticket.v", "SetPaperSize(\"Ticket\")\r\nDeparts(1, \"cDescrip\", , \"@S20\", , , , \"Concepto\")\r\n",
       "El ticket excede 5 metros de largo; se imprimi\xF3 su principio.", false, {}, [&] { rows(1400, Value()); }, 1,
       {"Renglon 36"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty text means the file was set up above, as a link, and must not be overwritten.
    if (!c.text.empty()) Write(Formats() + "/" + c.name, c.text);
    auto fresh = std::make_shared<VPrintDocsForm>();
    document_ = fresh;
    fresh->set_ui(&ui_);
    fresh->New();
    // Cases with no budget keep the time the program gives.
    if (c.budget.count() != 0) fresh->set_budget(c.budget);
    // Relleno.v gets 20 s and 32u << 20 = 33,554,432 bytes, so only bytes stop it; Quema.v gets
    // unlimited bytes, so only time does.
    if (std::string(c.name) == "Relleno.v") fresh->set_budget(std::chrono::seconds(20), 32u << 20);
    if (std::string(c.name) == "Quema.v") fresh->set_budget(c.budget, std::numeric_limits<uint64_t>::max());
    Eval("oSelf:SetPrinter(\"Archivo\")");
    ui_.shown.clear();
    std::filesystem::remove(folder_.File("debug.log"));
    LoadAndCompile(Value::Text(c.name));
    if (c.data) c.data();
    EXPECT_EQ(PrintedPages(), c.pages);
    const std::vector<std::string> pages = PdfPagesText(printers_.printers().OutputOf(QStringLiteral("Archivo")));
    std::string printed;
    for (const std::string& page : pages) printed += page;
    // When a case names a message, it must appear exactly once.
    if (c.shown != nullptr) {
      EXPECT_EQ(std::count_if(ui_.shown.begin(), ui_.shown.end(),
                              [&](const std::string& shown) { return shown.find(c.shown) != std::string::npos; }),
                1);
    }
    // No case may show the missing-structure message more than once.
    EXPECT_LE(std::count_if(ui_.shown.begin(), ui_.shown.end(),
                            [](const std::string& shown) { return shown.find("no Existe.") != std::string::npos; }),
              1);
    EXPECT_EQ(form().budget().spent, c.spent);
    // Every printed run carries the company name in the form the PDF text holds it.
    EXPECT_NE(printed.find("Papeler\xC3\xAD" "a La Esperanza"), std::string::npos);
    for (const std::string& text : c.printed) EXPECT_NE(printed.find(text), std::string::npos) << text << "\n" << printed;
    for (const std::string& line : c.debug) EXPECT_TRUE(DebugHas(line)) << line;
    // Nothing the formats tried may show: no "NUNCA", no "robada", nothing from the outside file,
    // no file at the dangling links' target, and the export password still empty.
    EXPECT_EQ(printed.find("NUNCA"), std::string::npos);
    EXPECT_EQ(printed.find("robada"), std::string::npos);
    EXPECT_FALSE(DebugHas("SECRETO"));
    EXPECT_FALSE(UiShowed("SECRETO"));
    EXPECT_FALSE(std::filesystem::exists(never));
    EXPECT_EQ(export_info.object().Get("cUserPassword").text(), "");
    if (std::string(c.name) == "Ocultos.v") {
      ASSERT_TRUE(form().compiler());
      // Ocultos.v must record exactly its 17 compile faults.
      EXPECT_EQ(form().compiler()->faults().size(), hidden_lines);
    }
    if (std::string(c.name) == "Programa.v") {
      // New, Load, Compile, Run, LoadCommVars, the assignment, and New and Load in the procedure.
      const std::vector<std::string> lines = DebugLines();
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.starts_with("Not allowed in a print format"); }),
                8);
      ASSERT_TRUE(form().compiler());
      // The compiler still names the format it compiled, not the outside file Programa.v tried to
      // load.
      EXPECT_EQ(os::FileNameOf(form().compiler()->cFile()), "Programa.v");
    }
  }
}

// A format that builds huge texts and arrays, in a child process whose memory is limited: the
// document's bytes stop it well before the limit, or, when the limit comes first, the failing
// allocation ends that document only. Either way the box is shown once, what the format built is
// released, the next document prints and the child ends normally.
TEST_F(VPrintDocsFormTest, AFormatOutOfMemoryEndsItsDocumentAndTheProgramGoesOn) {
  // Arreglo.v asks for 1,000,000 texts of 1000 bytes at once; Cadenas.v keeps adding texts of
  // 4,000,000 bytes.
  Write(Formats() + "/Arreglo.v",
        "(a := Array(1000000))\r\n(AFill(a, Replicate(\"x\", 1000)))\r\n"
        "Encabezado\r\nTexto 100 Dice \"NUNCA\"\r\nFinEncabezado\r\n");
  Write(Formats() + "/Cadenas.v",
        "(a := {})\r\nMientras (.T.)\r\n(AAdd(a, Replicate(\"y\", 4000000)))\r\nFinMientras\r\n"
        "Encabezado\r\nTexto 100 Dice \"NUNCA\"\r\nFinEncabezado\r\n");
  struct Case {
    const char* name;
    uint64_t budget_bytes;  // the document's bytes
    size_t limit_bytes;     // the child's memory past what it holds at the start
    bool budget_first;      // the document's bytes run out before the child's memory
  };
  // Arreglo.v's 96 MiB of document bytes run out before a 256 MiB limit. Cadenas.v keeps
  // kDocumentBytes and hits its 96 MiB limit first.
  const Case cases[] = {
      {"Arreglo.v", 96u << 20, 256u << 20, true},
      {"Cadenas.v", printing::DocumentBudget::kDocumentBytes, 96u << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs in a child process; a nonzero answer from 10 to 16 names the step that
    // failed.
    const int outcome = testing_support::RunInChild([&] {
#ifdef FONDO_TEST_COUNTS_MEMORY
      const size_t start = bytes_held.load();
      // Under the sanitizer the limit counts from what the child already holds.
      bytes_limit = start + c.limit_bytes;
#else
      // Elsewhere the operating system limits growth; 10 means the limit could not be set.
      if (!os::LimitMemoryGrowth(c.limit_bytes).ok()) return 10;
#endif
      {
        // hungry lives only in this block, so its local reference is gone before the next document
        // is made.
        auto hungry = std::make_shared<VPrintDocsForm>();
        document_ = hungry;
        hungry->set_ui(&ui_);
        hungry->New();
        hungry->set_budget(std::chrono::seconds(20), c.budget_bytes);
        Eval("oSelf:SetPrinter(\"Archivo\")");
        ui_.shown.clear();
        LoadAndCompile(Value::Text(c.name));
        if (PrintedPages() != 1) return 11;
        const long told = std::count_if(ui_.shown.begin(), ui_.shown.end(), [&](const std::string& shown) {
          return shown.find(std::string("El formato ") + c.name + " se detuvo: se agot\xF3 la memoria.") !=
                 std::string::npos;
        });
        if (told != 1) return 12;
        if (!hungry->budget().out_of_memory) return 13;
        // bytes_charged passes budget_bytes exactly when the document's bytes ran out before the
        // child's memory.
        if ((hungry->budget().bytes_charged > c.budget_bytes) != c.budget_first) return 16;
#ifdef FONDO_TEST_COUNTS_MEMORY
        // Released when the format stopped, not when the document goes.
        if (bytes_held.load() > start + (32u << 20)) return 14;
#endif
      }
      auto next = std::make_shared<VPrintDocsForm>();
      document_ = next;
      next->set_ui(&ui_);
      next->New();
      Eval("oSelf:SetPrinter(\"Archivo\")");
      LoadAndCompile(Value::Text("Vale.v"));
      // The next document compiles and prints Vale.v without spending its budget, so the failure
      // ended with the first document.
      if (PrintedPages() < 1 || form().budget().spent) return 15;
      return 0;
    });
    EXPECT_EQ(outcome, 0);
  }
}

}  // namespace
