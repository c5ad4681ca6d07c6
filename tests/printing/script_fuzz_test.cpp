// Random scripts and alias files: compiling them and running them against a document printer never
// crashes or hangs, each fault names a line that exists, and no file is changed or made outside
// the formats and drivers folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "print_docs_support.h"
#include "printing/vcompiler.h"
#include "printing_test_support.h"

namespace {

using printing_test::ScriptDocument;
using printing_test::RecordingUi;
using printing_test::ScriptFolders;

const char* const kScriptLines[] = {
    "Plantillas", "FinPlantillas", "Encabezado", "FinEncabezado", "Partidas", "FinPartidas", "PieDocumento",
    "FinPieDocumento", "Productos", "FinProductos", "Impuestos", "FinImpuestos", "CajaDesglose", "FinCajaDesglose",
    "CFDiRelacionados", "FinCFDiRelacionados", "ImpuestosCFD", "FinImpuestosCFD", "Ubicaciones", "FinUbicaciones",
    "Procedimiento P", "Procedimiento", "FinProcedimiento", "Si (n > 1)", "Si", "Si(x)", "si (x)", "FinSi",
    "FinSi // fin", "Mientras (n < 0)", "Mientras", "FinMientras", "encabezado", "/*", "*/", "/* a */", "// nota",
    "Texto(1, \"a\")", "Texto(1, \"a\"", "Texto(1, 'b))", "(1/0)", "Campo \"c\" Col 2", "Texto(<Folio>)",
    "Texto(<n>) + <x", ":RunIf(1)", ":RunIf(2)", ":RunWhile(1)", "(MYRUN(\"x\"))", "(VWRITEFILE(\"x\", \"y\"))",
    "Texto(\"http://x.mx/*\") // c", "\"sin cerrar", "'(", ")))", "Texto(:oDocumento:Folio)", ".t.(x)",
    "Texto 1, 2", "(n := n + 1)", "Borra(1)", "#incluye comun", "#incluye f", "#incluye falta", "#incluye ..\\x",
    "#incluye /etc/passwd", "#incluye C:\\x", "#incluye", "#incluye sub\\..\\f",
    // The document printer's own operations, with good and bad arguments.
    "DevOut(1, \"a\")", "DevOut(1, n, \"@s3\", , , .T.)", "DevOut(, , , , 6, .T., -5, .T., \"ROJO\", 99)",
    "Line(1, n * 10, 900, , 0)", "Skip(3)", "Skip(-2)", "SetRow(n * 100)", "NextPage()", "PrintLine(, , 500)",
    "MemoOut(1, \"uno dos tres\", , , 4)", "MemoOut(1, Replicate(\"x \", 300), , , 1)", "DocOut(, \"abc def\", 0)",
    "Rectangle(1, 1, 100, 100, 3, \"AZUL\")", "ImgPaint(\"..\\\\x.png\", 1, 1)", "SheetStamp(\"/etc/passwd\")",
    "PrintBarCode(\"12345\", 1, 1, 100, 50)", "SetFontSize(0)", "SetFont(\"Negrita\")", "SetStyle(\"BIU\")",
    "CashDrawer()", "SetTextColor(\"VERDE\")", "DevCenter(1, \"centro\")",
};

// Lines for the CommandsVars.velko file in the drivers folder, with '&' placed normally, doubled,
// leading, trailing or missing, and some right-hand sides that are broken expressions.
const char* const kAliasLines[] = {
    "--vars--", "--vars-- ", "Campo c Col n&Texto(c, n)", "PartCampo c&Columna(c)", "&&", "Borra&.t.",
    "Texto&Texto(", "Folio&:oDocumento:Folio", "n&5", "x&<Folio>", "&x&", "Si&(.T.)",
};

// Draws one of 20 kinds with equal odds. Kind 0 gives raw bytes, kind 1 gives a bracket run, kind
// 2 drops one character from a pool line and kind 3 pads it with blanks and a tab. Kinds 4 to 19
// (16 in 20) return the pool line as it stands.
std::string RandomLine(std::mt19937& random, const char* const* lines, size_t count) {
  const int kind = std::uniform_int_distribution<int>(0, 19)(random);
  if (kind == 0) {  // any bytes, NUL and 0x80-0xFF included
    // The length is 0 to 120, so the line can be empty.
    std::string bytes(std::uniform_int_distribution<size_t>(0, 120)(random), '\0');
    for (char& c : bytes) {
      c = char(std::uniform_int_distribution<int>(0, 255)(random));
      // CR and LF become blanks so the ending that RandomFile appends is the only line break.
      if (c == '\r' || c == '\n') c = ' ';
    }
    return bytes;
  }
  if (kind == 1) {  // deep or unbalanced brackets and quotes
    // Up to 1500 openers; the closers added in half the cases are all ')', so a run with any '[',
    // '{' or quote stays unbalanced even when closed.
    const size_t depth = std::uniform_int_distribution<size_t>(1, 1500)(random);
    const char* opening[] = {"(", "[", "{", "\"", "'("};
    std::string text = "Texto";
    for (size_t i = 0; i < depth; ++i) text += opening[random() % 5];
    if (random() % 2) text += std::string(depth, ')');
    return text;
  }
  std::string line = lines[random() % count];
  // For example, "FinSi" can lose its 'n' and become "FiSi", which no longer closes the block.
  if (kind == 2 && !line.empty()) line.erase(random() % line.size(), 1);  // a broken word
  if (kind == 3) line = "   \t" + line + "  ";
  return line;
}

// Gives 0 to max_lines lines, each with a CRLF, CR or LF ending picked separately, so one file
// mixes endings; zero lines gives an empty file.
std::string RandomFile(std::mt19937& random, const char* const* lines, size_t count, size_t max_lines) {
  std::string text;
  const size_t line_count = std::uniform_int_distribution<size_t>(0, max_lines)(random);
  const char* endings[] = {"\r\n", "\r", "\n"};
  for (size_t i = 0; i < line_count; ++i) text += RandomLine(random, lines, count) + endings[random() % 3];
  return text;
}

// Maps the path of each regular file under root, at any depth, to its bytes. debug.log is left out
// because it grows during each round.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().filename() == "debug.log") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The fixed seed makes every run replay the same 120 rounds.
TEST(ScriptFuzzTest, RandomScriptsAndAliasFilesCompileAndRunSafely) {
  std::mt19937 random(20261214);
  size_t faults = 0, statements = 0, drawn = 0;
  for (int round = 0; round < 120; ++round) {
    // A new ScriptFolders in each round restarts AppData and the temporary folders.
    ScriptFolders folders;
    // Three rounds in four get an alias file; the rest compile without one.
    if (random() % 4 != 0) {
      folders.WriteAliases(RandomFile(random, kAliasLines, std::size(kAliasLines), 12));
    }
    folders.WriteFormat("f.v", RandomFile(random, kScriptLines, std::size(kScriptLines), 60));
    if (random() % 2) folders.WriteFormat("comun.v", RandomFile(random, kScriptLines, std::size(kScriptLines), 15));
    // A file beside the formats and drivers folders; the snapshot covers it, so changing it fails
    // the round.
    std::filesystem::create_directory(folders.Root() + "/Otra");
    folders.Write(folders.Root() + "/Otra/x.v", "Texto(1)\r\n");
    // Taken after every file is written, so only what compiling and running do shows up as a
    // change.
    const std::map<std::string, std::string> before = Snapshot(folders.Root());

    RecordingUi ui;
    auto compiler = std::make_shared<vCompiler>(&ui);
    compiler->New(folders.Formats() + "/f.v");
    compiler->Load();

    faults += compiler->faults().size();
    statements += compiler->script().commands.size() + compiler->script().ifs.size();
    for (const printing::ScriptFault& fault : compiler->faults()) {
      // A fault's file is relative to the formats folder; the ASSERT stops the test when it names
      // a file that isn't there.
      const std::string path = folders.Formats() + "/" + fault.file;
      ASSERT_TRUE(std::filesystem::exists(path)) << round << " " << fault.file << " " << fault.reason;
      std::ifstream in(path, std::ios::binary);
      const std::string bytes(std::istreambuf_iterator<char>(in), {});
      EXPECT_GE(fault.line, 1) << round << " " << fault.reason;
      // The line must fall within the lines that SplitLines finds in the same bytes, whatever
      // their endings.
      EXPECT_LE(size_t(fault.line), printing::SplitLines(bytes).size()) << round << " " << fault.reason;
    }

    // Made after `folders`, because ScriptFolders resets AppData and ScriptDocument adds its
    // settings on top.
    ScriptDocument printer;
    ASSERT_TRUE(printer.begun) << round;
    printer.PrintWith(compiler);
    // Statements such as "SetRow(n * 100)" and "Si (n > 1)" read `n`, so it starts at 0.
    printer.variables->Set("n", xbase::Value::Integer(0));
    printing::RunScriptStatements(compiler->script().commands, printer.Context());
    printing::RunScriptStatements(compiler->script().header, printer.Context());
    // Only the first body list is run, and its sublist entries are skipped.
    for (const printing::BodyEntry& entry : compiler->script().body[0]) {
      xbase::Value out;
      // A failed statement is allowed; the round checks only that nothing crashes, hangs or writes
      // files.
      if (!entry.is_sublist) (void)printing::RunScriptStatement(entry.statement, printer.Context(), out);
    }
    // Counts only the current page, so what was drawn before a NextPage is not counted.
    drawn += printer.Items().size();

    const std::map<std::string, std::string> after = Snapshot(folders.Root());
    // Every file that existed before must still exist with the same bytes.
    for (const auto& [path, bytes] : before) {
      ASSERT_TRUE(after.contains(path)) << round << " " << path;
      EXPECT_EQ(after.at(path), bytes) << round << " " << path;
    }
    // A new file may appear only inside the formats or drivers folder, and only empty.
    for (const auto& [path, bytes] : after) {
      if (before.contains(path)) continue;
      EXPECT_TRUE(path.starts_with(folders.Formats() + "/") || path.starts_with(folders.Drivers() + "/"))
          << round << " " << path;
      EXPECT_TRUE(bytes.empty()) << round << " " << path;
    }
  }
  // The scripts were mixed: many faults, and many statements filed all the same.
  EXPECT_GT(faults, 500u);
  // These lower bounds catch a generator that has stopped producing statements the compiler files,
  // or drawing that reaches the page.
  EXPECT_GT(statements, 200u);
  EXPECT_GT(drawn, 100u);  // and the document drew what they asked
}

}  // namespace
