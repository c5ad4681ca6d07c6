/*
 * Checks vCompiler from script text to compiled lists and to drawing. Each test writes format
 * files into a ScriptFolders tree, builds a compiler with Loaded (New, then Load), and compares
 * three things: Dump's one-line-per-list text of the compiled script, the fault list flattened by
 * Faults, and the windows RecordingUi recorded. Some tests then bind a ScriptDocument printer with
 * PrintWith and run statements through its Context(), checking the drawn items. Other tests cover
 * include and link refusal, pipes, sharing compiled scripts between loads, limits on loops and
 * recursion, and functions refused at compile time.
 */
#include "printing/vcompiler.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "helpers/settings_functions.h"
#include "helpers/vfilefunctions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "print_docs_support.h"
#include "printing_test_support.h"

namespace {

using printing::CompiledScript;
using printing::ScriptStatement;
using printing_test::ScriptDocument;
using printing_test::RecordingUi;
using printing_test::ScriptFolders;
using xbase::Value;

// Joins statement texts with "; ". The separator depends on whether anything has been written yet,
// so an empty text adds nothing and the next text follows without a separator.
std::string Join(const std::vector<ScriptStatement>& statements) {
  std::string out;
  for (const ScriptStatement& statement : statements) out += (out.empty() ? "" : "; ") + statement.text;
  return out;
}

// Every non-empty list of a compiled script, one line each.
std::string Dump(const CompiledScript& script) {
  std::string out;
  // Skips empty lists, so a script that only has commands dumps a single line and an empty script
  // dumps "".
  auto add = [&](const std::string& name, const std::string& items) {
    if (!items.empty()) out += name + ": " + items + "\n";
  };
  add("commands", Join(script.commands));
  add("templates", Join(script.templates));
  add("header", Join(script.header));
  add("footer", Join(script.footer));
  // Body slots are numbered from 1 and empty slots are skipped, so "body7" is index 6.
  for (size_t i = 0; i < script.body.size(); ++i) {
    std::string items;
    for (const printing::BodyEntry& entry : script.body[i]) {
      // A sublist entry (a nested CFDiRelacionados block) prints in brackets. A plain entry prints
      // its statement text.
      items += (items.empty() ? "" : "; ") + (entry.is_sublist ? "[" + Join(entry.sublist) + "]" : entry.statement.text);
    }
    add("body" + std::to_string(i + 1), items);
  }
  // Ifs and whiles are numbered from 1, matching the n in the RunIf(n) and RunWhile(n) statements.
  // The " => " text is never empty, so an if with an empty condition and no statements still
  // prints as "if1:  => ".
  for (size_t i = 0; i < script.ifs.size(); ++i) {
    add("if" + std::to_string(i + 1), script.ifs[i].condition.text + " => " + Join(script.ifs[i].statements));
  }
  for (size_t i = 0; i < script.whiles.size(); ++i) {
    add("while" + std::to_string(i + 1), script.whiles[i].condition.text + " => " + Join(script.whiles[i].statements));
  }
  // The name is quoted so that leading blanks stay visible, as in "' Total'". Procedures print in
  // the map's own order.
  for (const auto& [name, statements] : script.procedures) add("procedure '" + name + "'", Join(statements));
  return out;
}

// Faults are rendered as "file:line: reason" in the order the compiler recorded them, which is not
// always source order.
std::vector<std::string> Faults(const vCompiler& compiler) {
  std::vector<std::string> out;
  for (const printing::ScriptFault& fault : compiler.faults()) {
    out.push_back(fault.file + ":" + std::to_string(fault.line) + ": " + fault.reason);
  }
  return out;
}

// A compiler over `path` that has loaded it.
std::shared_ptr<vCompiler> Loaded(const std::string& path, ScriptUi& ui) {
  // The UI is handed over by address. Every caller keeps its RecordingUi alive for the whole test,
  // and Load reads the path that New set.
  auto compiler = std::make_shared<vCompiler>(&ui);
  compiler->New(path);
  compiler->Load();
  return compiler;
}

// After the title and version lines, each command alias is a pattern and a replacement split by
// "&". The part after "--vars--" holds variable aliases. For example, "Campo "Cantidad" Col 5"
// matches the pattern Campo nCampo Col nCol and becomes Columna("Cantidad", 5).
constexpr const char* kAliases =
    "Alias de los formatos\r\n"
    "version 1\r\n"
    "PartCampo nCampo Col nCol&Columna(nCampo, nCol)\r\n"
    "--vars--\r\n"
    "Folio&:oDocumento:Folio\r\n";

// The trailing numbers are the lines the compiler reports for each statement. Line ends are mixed:
// the Productos lines end in a bare \n and FinProductos in a lone \r, and each still counts as one
// line. The second Partidas is never closed, yet after FinImpuestos the final PrintLine lands in
// the command list.
constexpr const char* kVoucher =
    "// Formato de prueba\r\n"                  // 1
    "SetFontSize(14)\r\n"                      // 2
    "#incluye comunes\r\n"                      // 3
    "/* bloque\r\n"                             // 4
    "   DevOut(1, \"no\")\r\n"                 // 5
    "*/\r\n"                                    // 6
    "Encabezado\r\n"                            // 7
    "\tTexto(1, 1, <Folio>)\r\n"                // 8
    "FinEncabezado\r\n"                         // 9
    "Partidas\r\n"                              // 10
    "  Campo \"Cantidad\" Col 5\r\n"            // 11
    "  Si (nImporte > 100)\r\n"                 // 12
    "    Marca(\"caro\")\r\n"                   // 13
    "  FinSi\r\n"                               // 14
    "FinPartidas\r\n"                           // 15
    "Productos\n"                               // 16
    "Campo(2)\n"                                // 17
    "FinProductos\r"                            // 18
    "CajaDesglose\r\n"                          // 19
    "Billete(1)\r\n"                            // 20
    "CFDiRelacionados\r\n"                      // 21
    "Uuid(1)\r\n"                               // 22
    "FinCFDiRelacionados\r\n"                   // 23
    "FinCajaDesglose\r\n"                       // 24
    "Mientras (nVuelta < 3)\r\n"                // 25
    "  (nVuelta := nVuelta + 1)\r\n"            // 26
    "  Si (nVuelta == 2)\r\n"                   // 27
    "    DevOut(2, \"dos\")\r\n"               // 28
    "  FinSi\r\n"                               // 29
    "  Line(1, nVuelta * 100, 900)\r\n"        // 30
    "FinMientras\r\n"                           // 31
    "Procedimiento Total\r\n"                   // 32
    "Texto(9, 9, \"total\")\r\n"                // 33
    "FinProcedimiento\r\n"                      // 34
    "PieDocumento\r\n"                          // 35
    "Texto(60, 1, \"http://x.mx\")  // pie\r\n"  // 36
    "FinPieDocumento\r\n"                       // 37
    "Plantillas\r\n"                            // 38
    "Rectangulo(1, 1, 10, 10)\r\n"              // 39
    "FinPlantillas\r\n"                         // 40
    "Partidas\r\n"                              // 41
    "Impuestos\r\n"                             // 42
    "Tasa(16)\r\n"                              // 43
    "FinImpuestos\r\n"                          // 44
    "PrintLine\r\n";                            // 45

// Sections map to lists: Plantillas to templates, Encabezado to header, PieDocumento to footer,
// Partidas to body1, Productos to body2, Impuestos to body7, and CajaDesglose to body10, where
// each CFDiRelacionados becomes a bracketed sublist. Statements in the numbered body sections gain
// a Part<n> prefix.
TEST(VCompilerTest, AVoucherScriptCompilesIntoItsListsAndRunsAgainstTheDocument) {
  ScriptFolders folders;
  folders.WriteAliases(kAliases);
  folders.WriteFormat("Factura.v", kVoucher);
  folders.WriteFormat("comunes.v", "DevOut(1, \"comunes\")\r\n#incluye pie\r\n");
  folders.WriteFormat("pie.v", "SetCopies(2)");
  RecordingUi ui;
  auto compiler = Loaded(folders.Formats() + "/Factura.v", ui);

  EXPECT_EQ(Dump(compiler->script()),
            "commands: oSelf:SetFontSize(14); oSelf:DevOut(1, \"comunes\"); oSelf:SetCopies(2); oSelf:RunWhile(1); "
            "oSelf:PrintLine(NIL)\n"
            "templates: oSelf:Rectangulo(1, 1, 10, 10)\n"
            "header: oSelf:Texto(1, 1, oSelf:oDocumento:Folio)\n"
            "footer: oSelf:Texto(60, 1, \"http://x.mx\")\n"
            "body1: oSelf:Columna(\"Cantidad\", 5); oSelf:RunIf(1)\n"
            "body2: oSelf:Part2Campo(2)\n"
            "body7: oSelf:Part7Tasa(16)\n"
            "body10: oSelf:Part10Billete(1); [oSelf:Part10Uuid(1)]\n"
            "if1: nImporte > 100 => oSelf:PartMarca(\"caro\")\n"
            "if2: nVuelta == 2 => oSelf:DevOut(2, \"dos\")\n"
            "while1: nVuelta < 3 => nVuelta := nVuelta + 1; oSelf:RunIf(2); oSelf:Line(1, nVuelta * 100, 900)\n"
            "procedure ' Total': oSelf:Texto(9, 9, \"total\")\n");
  EXPECT_TRUE(compiler->faults().empty());
  EXPECT_EQ(compiler->nError(), 0);
  // Two wait windows open and close, one for loading and one for compiling. No message box follows
  // because there are no faults.
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"wait: Formato de Impresi\xF3n|Cargando Formato.\nEspere...\n", "waitoff",
                                                "wait: Formatos de Impresi\xF3n|Compilando Formato\nEspere...\n",
                                                "waitoff"}));

  // aProgram holds the raw lines with the includes in place; the statements know their origin.
  const Value program = compiler->Get("aProgram");
  // The count is 46: the 45 main lines, minus the include line, plus the included lines (the
  // DevOut from comunes and the SetCopies that replaced its own include of pie).
  ASSERT_EQ(program.array().size(), 46u);
  EXPECT_EQ(program.array()[2].text(), "DevOut(1, \"comunes\")");
  EXPECT_EQ(program.array()[3].text(), "SetCopies(2)");
  EXPECT_EQ(program.array()[8].text(), "\tTexto(1, 1, <Folio>)");
  // Statements keep the file and line they came from. SetCopies reports pie.v, while PrintLine and
  // Tasa keep their line numbers in Factura.v.
  EXPECT_EQ(compiler->script().commands[2].file, "pie.v");
  EXPECT_EQ(compiler->script().commands[4].line, 45);
  EXPECT_EQ(compiler->script().body[6][0].statement.line, 43);

  // The language's view of the lists.
  const Value ifs = compiler->Get("aIfs");
  ASSERT_EQ(ifs.array().size(), 2u);
  EXPECT_EQ(ifs.array()[0].array()[0].text(), "nImporte > 100");
  EXPECT_EQ(ifs.array()[0].array()[1].array()[0].text(), "oSelf:PartMarca(\"caro\")");
  // aBody has 19 slots even though only four hold statements. Slot 9 (body10) holds a nested array
  // for the sublist.
  EXPECT_EQ(compiler->Get("aBody").array().size(), 19u);
  EXPECT_TRUE(compiler->Get("aBody").array()[9].array()[1].is_array());
  // Hash positions count from 1, and the procedure name keeps the blank that followed the keyword.
  EXPECT_EQ(compiler->Get("hProcedures").hash().Position(" Total"), 1u);
  EXPECT_EQ(compiler->Get("aCommRepl").array().size(), 30u);
  EXPECT_EQ(compiler->Get("aDefVars").array()[0].array()[0].text(), "Folio");
  EXPECT_EQ(compiler->Get("aDefCommands").array()[0].array()[1].text(), "Columna(nCampo, nCol)");

  // nLen is the byte size of the main file alone; included files do not add to it.
  EXPECT_EQ(compiler->Get("oFile").object().Get("nLen").number(), double(std::string(kVoucher).size()));
  // Run shows the program as the command texts concatenated with no separator.
  compiler->Run();
  EXPECT_EQ(ui.shown.back(),
            "program: oSelf:SetFontSize(14)oSelf:DevOut(1, \"comunes\")oSelf:SetCopies(2)oSelf:RunWhile(1)"
            "oSelf:PrintLine(NIL)");

  // Run against a document printer: the loop's turns, and the block inside it on the second turn
  // only, draw in statement order, in the size the first statement chose.
  ScriptDocument printer;
  ASSERT_TRUE(printer.begun);
  printer.PrintWith(compiler);
  // nVuelta must exist before the loop condition is evaluated. Starting at 0, the loop turns three
  // times and stops once nVuelta reaches 3.
  printer.variables->Set("nVuelta", Value::Integer(0));
  printing::RunScriptStatements(compiler->script().commands, printer.Context());
  EXPECT_EQ(printer.Items(), (std::vector<std::string>{"text comunes", "line 100", "text dos", "line 200", "line 300",
                                                       "text " + std::string(80, '-')}));
  EXPECT_EQ(printer.document->Get("nCopies").number(), 2);
  // Every recorded text item carries the 14-point size that SetFontSize set before anything was
  // drawn.
  for (const auto& item : printer.document->canvas().page()->items()) {
    if (const auto* text = std::get_if<kit::XRecordedPage::Text>(&item)) {
      EXPECT_EQ(text->font.pointSizeF(), 14);
    }
  }

  // A procedure addresses the program itself.
  EXPECT_THROW(compiler->CallProcedure("Total"), xbase::Error);
  // The procedure is found only under its stored name with the leading blank. The statement it
  // runs shows up as the last debug line.
  compiler->CallProcedure(" Total");
  EXPECT_EQ(folders.DebugLines().back(), "oSelf:Texto(9, 9, \"total\")");
}

// A fault drops only its own line, and compiling goes on.
TEST(VCompilerTest, FaultsNameTheirLineAndAreLeftOutWhileTheRestCompiles) {
  ScriptFolders folders;
  folders.WriteFormat("Factura.v",
                      "Texto(1\r\n"                    // 1
                      "FinSi\r\n"                      // 2
                      "(MYRUN(\"x\"))\r\n"             // 3
                      "Texto(VERASE(\"a\"))\r\n"       // 4
                      "Si (a) .AND. (b)\r\n"           // 5
                      "FinSi\r\n"                      // 6
                      "Texto 1, 2\r\n"                 // 7
                      "#incluye ..\\secreto\r\n"       // 8
                      "#incluye Factura\r\n"           // 9
                      "#incluye falta\r\n"             // 10
                      "Mientras (x)\r\n"               // 11
                      "/* sin cerrar\r\n"              // 12
                      "Bien(1)\r\n");                  // 13
  RecordingUi ui;
  auto compiler = Loaded(folders.Formats() + "/Factura.v", ui);

  // Include faults come first. Line faults follow in source order. The end-of-file checks come
  // last, the open comment before the open Mientras. The open comment swallows Bien(1), and a
  // malformed Si still opens an if that its FinSi closes.
  EXPECT_EQ(Faults(*compiler),
            (std::vector<std::string>{
                "Factura.v:8: el archivo incluido ..\\secreto est\xE1 fuera de la carpeta de formatos",
                "Factura.v:9: el archivo Factura.v ya se est\xE1 leyendo: se incluye a s\xED mismo",
                "Factura.v:10: no existe el archivo incluido falta.v",
                "Factura.v:1: falta cerrar un par\xE9ntesis",
                "Factura.v:2: FinSi sin su Si",
                "Factura.v:3: la funci\xF3n MYRUN no existe o no est\xE1 permitida en un formato",
                "Factura.v:4: la funci\xF3n VERASE no existe o no est\xE1 permitida en un formato",
                "Factura.v:5: sobra texto despu\xE9s del par\xE9ntesis que cierra",
                "Factura.v:7: instrucci\xF3n mal escrita",
                "Factura.v:12: comentario \"/*\" sin su \"*/\"",
                "Factura.v:11: Mientras sin su FinMientras",
            }));
  // Faults do not count as a load error, so nError stays 0.
  EXPECT_EQ(compiler->nError(), 0);
  // The rejected Si still keeps a numbered slot with an empty condition. The Mientras keeps its
  // condition but no body, because the open comment swallowed the rest of the file.
  EXPECT_EQ(Dump(compiler->script()), "commands: oSelf:RunWhile(1)\nif1:  => \nwhile1: x => \n");
  // There are two wait pairs plus one information box listing the faults.
  ASSERT_EQ(ui.shown.size(), 5u);
  // The box text is cut after its second line break. Each fault is listed with its file and line,
  // and a later row shows the rejected source line indented four spaces.
  EXPECT_EQ(ui.shown[4].substr(0, ui.shown[4].find("\r\n", ui.shown[4].find("\r\n") + 2)),
            "info: Formato de Impresi\xF3n|El formato Factura.v tiene errores; estas l\xEDneas no se imprimir\xE1n:\r\n"
            "L\xEDnea 8 de Factura.v: el archivo incluido ..\\secreto est\xE1 fuera de la carpeta de formatos");
  EXPECT_NE(ui.shown[4].find("\r\n    Texto(VERASE(\"a\"))"), std::string::npos);
  // The missing include is left behind empty in the formats folder, and nothing else appears.
  EXPECT_TRUE(std::filesystem::exists(folders.Formats() + "/falta.v"));
  // The missing include is created empty inside the formats folder. The path that climbs out of
  // the folder creates nothing next to it.
  EXPECT_EQ(std::filesystem::file_size(folders.Formats() + "/falta.v"), 0u);
  EXPECT_FALSE(std::filesystem::exists(folders.Root() + "/secreto.v"));
}

TEST(VCompilerTest, KeywordsAreExactAndSectionsNestAsDeclared) {
  struct Case {
    const char* script;
    const char* dump;
  };
  const Case cases[] = {
      {"FinEncabezado // x\nencabezado\nSi(x)\n", "commands: oSelf:FinEncabezado(NIL); oSelf:encabezado(NIL); oSelf:Si(x)\n"},
      {"Partidas\nImpuestos\nA\nFinImpuestos\nB\n", "commands: oSelf:B(NIL)\nbody7: oSelf:Part7A(NIL)\n"},
      {"Si (a)\nX\nSi (b)\nY\nFinSi\nZ\nFinSi\nW\n",
       "commands: oSelf:RunIf(1); oSelf:W(NIL)\nif1: a => oSelf:X(NIL); oSelf:RunIf(2); oSelf:Z(NIL)\nif2: b => oSelf:Y(NIL)\n"},
      {"Mientras (a)\nSi (b)\nY\nFinSi\nZ\nFinMientras\n",
       "commands: oSelf:RunWhile(1)\nif1: b => oSelf:Y(NIL)\nwhile1: a => oSelf:RunIf(1); oSelf:Z(NIL)\n"},
      {"Productos\nSi (a)\nY\nFinSi\nFinProductos\n", "body2: oSelf:RunIf(1)\nif1: a => oSelf:Part2Y(NIL)\n"},
      {"/* a */\nX\n*/\nY\n", "commands: oSelf:Y(NIL)\n"},
      {"/* a\n/* b\n*/\nX\n*/\nY\n", "commands: oSelf:Y(NIL)\n"},
      {"X(\"/* no */\")\n", "commands: oSelf:X(\"/* no */\")\n"},
      {"Procedimiento  Dos  \nA\nFinProcedimiento\nProcedimiento  Dos\nB\nFinProcedimiento\n",
       "procedure '  Dos': oSelf:B(NIL)\n"},
      {"Encabezado\nProductos\nA\nFinProductos\nB\nFinEncabezado\nC\n",
       "commands: oSelf:C(NIL)\nheader: oSelf:B(NIL)\nbody2: oSelf:Part2A(NIL)\n"},
      {"CajaDesglose\nCFDiRelacionados\nA\nFinCFDiRelacionados\nCFDiRelacionados\nB\nFinCFDiRelacionados\nC\n"
       "FinCajaDesglose\n",
       "body10: [oSelf:Part10A(NIL)]; [oSelf:Part10B(NIL)]; oSelf:Part10C(NIL)\n"},
      {".t.(x)\n(1 + 1)\n", "commands: 1 + 1\n"},
  };
  // Each case gets fresh folders and a fresh compiler, so no compiled script is shared between
  // cases.
  for (const Case& c : cases) {
    ScriptFolders folders;
    folders.WriteFormat("f.v", c.script);
    RecordingUi ui;
    auto compiler = Loaded(folders.Formats() + "/f.v", ui);
    EXPECT_EQ(Dump(compiler->script()), c.dump) << c.script;
    // The message after << is built only when the expectation fails, so front() runs only when at
    // least one fault exists.
    EXPECT_TRUE(compiler->faults().empty()) << c.script << Faults(*compiler).front();
  }
}

TEST(VCompilerTest, EmptyAndMissingScripts) {
  ScriptFolders folders;
  folders.WriteFormat("vacio.v", "\r\n   \r\n// nada\r\n/* x */\r\n*/\r\n");
  RecordingUi ui;
  auto blank = Loaded(folders.Formats() + "/vacio.v", ui);
  EXPECT_EQ(blank->nError(), 0);
  EXPECT_EQ(Dump(blank->script()), "");
  // No information box appears, since the file exists and has no faults.
  EXPECT_EQ(ui.shown.size(), 4u);  // two wait windows, no box

  const std::string empty_message =
      "info: |El Formato no Existe o no Contiene Informaci\xF3n para Impresi\xF3n";
  // Both a missing file in the formats folder and one outside it give nError 1 and the same
  // information box.
  for (const std::string& path : {folders.Formats() + "/nuevo.v", folders.Root() + "/fuera.v"}) {
    ui.shown.clear();
    auto missing = Loaded(path, ui);
    EXPECT_EQ(missing->nError(), 1) << path;
    EXPECT_EQ(missing->Get("nError").number(), 1) << path;
    EXPECT_EQ(ui.shown.back(), empty_message) << path;
  }
  // Left behind empty in the formats folder only; the alias file likewise in the drivers folder.
  EXPECT_TRUE(std::filesystem::exists(folders.Formats() + "/nuevo.v"));
  // Only the path inside the formats folder is created. The alias file is created in the drivers
  // folder even though this test never wrote one.
  EXPECT_FALSE(std::filesystem::exists(folders.Root() + "/fuera.v"));
  EXPECT_TRUE(std::filesystem::exists(folders.Drivers() + "/CommandsVars.velko"));
}

// What a script file is decided on what was opened: while another thread keeps swapping the main
// script and an include between a plain file of the formats folder and a link to a file outside,
// no load ever reads the outside file (it reads the plain file, or refuses the link).
TEST(VCompilerTest, ALinkSwappedInAfterTheNameIsCheckedIsNeverRead) {
  // Renaming a spare over a name replaces it in one step. The swapper alternates turn by turn
  // between a link to the outside file and a plain file with the expected text. Errors are
  // collected and ignored, so a failed step never stops the thread.
  ScriptFolders folders;
  const std::string outside = folders.Root() + "/fuera.v";
  ScriptFolders::Write(outside, "Texto(1, 1, \"SECRETO\")\r\n");
  folders.WriteFormat("Carrera.v", "Texto(1, 1, \"ADENTRO\")\r\n#incluye parte\r\n");
  folders.WriteFormat("parte.v", "Texto(1, 1, \"PARTE\")\r\n");
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const std::filesystem::path formats = folders.Formats();
    for (int turn = 0; !done; ++turn) {
      for (const char* name : {"Carrera.v", "parte.v"}) {
        const std::filesystem::path spare = formats / (std::string(name) + ".spare");
        std::error_code error;
        if (turn % 2 == 0) {
          std::filesystem::create_symlink(outside, spare, error);
        } else {
          std::ofstream(spare, std::ios::binary | std::ios::trunc)
              << (std::string(name) == "parte.v" ? "Texto(1, 1, \"PARTE\")\r\n"
                                                  : "Texto(1, 1, \"ADENTRO\")\r\n#incluye parte\r\n");
        }
        std::filesystem::rename(spare, formats / name, error);
      }
    }
  });
  RecordingUi ui;
  int inside_reads = 0;
  for (int load = 0; load < 400; ++load) {
    // Clearing the cache of compiled scripts forces every one of the 400 loads to read the files
    // again instead of sharing an earlier result.
    ForgetCompiledScripts();
    auto compiler = Loaded(folders.Formats() + "/Carrera.v", ui);
    std::string lines;
    for (const std::string& line : compiler->script().program) lines += line + "\n";
    // The outside text must never appear, whether the link sat under the main name or under the
    // include's name.
    EXPECT_EQ(lines.find("SECRETO"), std::string::npos) << lines;
    if (lines.find("ADENTRO") != std::string::npos) ++inside_reads;
  }
  done = true;
  swapper.join();
  // At least one load has to read the plain main file; otherwise the loop would prove nothing
  // about real reads.
  EXPECT_GT(inside_reads, 0);
  // The outside file must still hold its original bytes after all the loads.
  std::ifstream kept(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "Texto(1, 1, \"SECRETO\")\r\n");
}

// A pipe named as the main script or as an include is refused at once (opening it would wait for
// a writer for good): the main script gets the bad-name box, the include a fault.
TEST(VCompilerTest, APipeAsScriptOrIncludeIsRefusedWithoutWaiting) {
  ScriptFolders folders;
  // The pipes are never opened for writing here, so any load that tried to read one would block.
  ASSERT_EQ(mkfifo((folders.Formats() + "/Tubo.v").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((folders.Formats() + "/tubo2.v").c_str(), 0600), 0);
  folders.WriteFormat("Incluye.v", "#incluye tubo2\r\nTexto(1, 1, \"SIGUE\")\r\n");
  RecordingUi ui;
  // A pipe as the main script gives nError 1 and the invalid-name box.
  auto pipe = Loaded(folders.Formats() + "/Tubo.v", ui);
  EXPECT_EQ(pipe->nError(), 1);
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_NE(ui.shown.back().find("Nombre de formato no v\xE1lido."), std::string::npos);

  ui.shown.clear();
  auto including = Loaded(folders.Formats() + "/Incluye.v", ui);
  EXPECT_EQ(including->nError(), 0);
  // A pipe as an include is a fault on that line only, and the following Texto still compiles as
  // the single command.
  EXPECT_EQ(Faults(*including), std::vector<std::string>{"Incluye.v:1: el archivo incluido tubo2.v no es un archivo de texto"});
  EXPECT_EQ(including->script().commands.size(), 1u);
}

TEST(VCompilerTest, AnUnchangedScriptIsSharedAndAChangedIncludeCompilesAgain) {
  ScriptFolders folders;
  folders.WriteAliases(kAliases);
  folders.WriteFormat("Factura.v", "#incluye comunes\r\nMientras (.T.)\r\nFinMientras\r\nMal(\r\n");
  folders.WriteFormat("comunes.v", "Margen(5)\r\n");
  RecordingUi ui;
  // The first load shows two wait pairs plus the faults box, because "Mal(" leaves a parenthesis
  // open.
  auto first = Loaded(folders.Formats() + "/Factura.v", ui);
  const size_t shown_first = ui.shown.size();

  ui.shown.clear();
  auto second = Loaded(folders.Formats() + "/Factura.v", ui);
  // When nothing has changed, the second compiler gets the same shared compiled script and repeats
  // the faults box without compiling.
  EXPECT_EQ(second->shared_script(), first->shared_script());
  EXPECT_EQ(Faults(*second), Faults(*first));
  ASSERT_EQ(ui.shown.size(), 1u);  // the same faults box, nothing compiled
  EXPECT_EQ(shown_first, 5u);

  // An empty loop found true stops for the program that ran it only.
  ScriptDocument printer;
  printer.PrintWith(first);
  // Running the empty true loop rewrites only this program's aWhiles condition to ".f.". The other
  // compiler and the shared compiled script still read ".T.".
  first->RunWhile(1, printer.Context());
  EXPECT_EQ(first->Get("aWhiles").array()[0].array()[0].text(), ".f.");
  EXPECT_EQ(second->Get("aWhiles").array()[0].array()[0].text(), ".T.");
  EXPECT_EQ(second->script().whiles[0].condition.text, ".T.");

  // Same size; the time of change moves on (a second, past the file system's clock tick).
  const auto written = std::filesystem::last_write_time(folders.Formats() + "/comunes.v");
  // The new content has the same byte size, so only the later change time marks the include as
  // different.
  folders.WriteFormat("comunes.v", "Margen(6)\r\n");
  std::filesystem::last_write_time(folders.Formats() + "/comunes.v", written + std::chrono::seconds(1));
  auto third = Loaded(folders.Formats() + "/Factura.v", ui);
  EXPECT_NE(third->shared_script(), first->shared_script());
  // Changing the include alone is enough to compile the main script again.
  EXPECT_EQ(third->script().commands[0].text, "oSelf:Margen(6)");

  // Same size and the same time of change (a copy that kept it, a clock too coarse): the content
  // tells, in the script itself and in the alias file.
  const auto stamp = std::filesystem::last_write_time(folders.Formats() + "/Factura.v");
  // Same size with the change time put back, so only the content differs, and it is still found.
  folders.WriteFormat("Factura.v", "#incluye comunes\r\nMientras (.F.)\r\nFinMientras\r\nMal(\r\n");
  std::filesystem::last_write_time(folders.Formats() + "/Factura.v", stamp);
  auto fourth = Loaded(folders.Formats() + "/Factura.v", ui);
  EXPECT_NE(fourth->shared_script(), third->shared_script());
  EXPECT_EQ(fourth->script().whiles[0].condition.text, ".F.");
  // A further load of the unchanged file shares the fourth compiler's script again.
  EXPECT_EQ(Loaded(folders.Formats() + "/Factura.v", ui)->shared_script(), fourth->shared_script());
}

TEST(VCompilerTest, BlocksStopAtTheirLimits) {
  ScriptFolders folders;
  folders.WriteFormat("f.v",
                      "Mientras (.T.)\r\n(n := n + 1)\r\nFinMientras\r\n"
                      "Si (.T.)\r\nDevOut(1, \"uno\")\r\n:RunIf(1)\r\nDevOut(2, \"dos\")\r\nFinSi\r\n"
                      "Si (\"texto\")\r\nDevOut(3, \"tres\")\r\nFinSi\r\n");
  RecordingUi ui;
  auto compiler = Loaded(folders.Formats() + "/f.v", ui);
  ScriptDocument printer;
  ASSERT_TRUE(printer.begun);
  printer.PrintWith(compiler);
  printer.variables->Set("n", Value::Integer(0));

  // The condition is always true, so the loop ends only at vProgram::kMaxWhileTurns turns, and n
  // counts them.
  compiler->RunWhile(1, printer.Context());
  EXPECT_EQ(printer.variables->Find("n")->number(), vProgram::kMaxWhileTurns);
  // A text condition is not a logical value, so RunIf returns false. Slot numbers outside 1..2,
  // such as 99 or -1, also return false, and nothing is drawn.
  EXPECT_FALSE(compiler->RunIf(2, printer.Context()));  // not a logical value
  EXPECT_FALSE(compiler->RunIf(99, printer.Context()));
  EXPECT_FALSE(compiler->RunIf(-1, printer.Context()));
  EXPECT_TRUE(printer.Items().empty());

  // A block that runs itself (through the document) ends at the evaluator's depth limit,
  // reported once.
  const size_t lines_before = folders.DebugLines().size();
  // Block 1 calls RunIf(1) between its two DevOuts. Each level draws "uno", goes one level deeper,
  // and draws "dos" on the way back until the depth limit ends the chain. So the first item is
  // "uno" and the last is "dos".
  EXPECT_TRUE(compiler->RunIf(1, printer.Context()));
  const std::vector<std::string> items = printer.Items();
  EXPECT_GT(items.size(), 10u);
  EXPECT_EQ(items.back(), "text dos");
  EXPECT_LT(items.size(), 1000u);
  EXPECT_EQ(items[0], "text uno");
  // Fewer than 30 new debug lines show that the depth limit is reported once and not at every
  // level.
  EXPECT_LT(folders.DebugLines().size() - lines_before, 30u);
}

TEST(VCompilerTest, FunctionsThatReachOutsideTheDocumentAreFaultsAndNeverRun) {
  ScriptFolders folders;
  // Registering the file and settings functions puts every refused name into the full registry, so
  // each fault below comes from the format's refusal and not from an unknown name.
  RegisterFileFunctions();
  RegisterSettingsFunctions();
  const std::string victim = folders.Root() + "/victima.txt";
  ScriptFolders::Write(victim, "datos");
  const std::string calls[] = {
      "(MYRUN(\"touch " + folders.Root() + "/hecho\"))", "(STATUSEXE(\"sh\"))",
      "(VWRITEFILE(\"" + victim + "\", \"x\"))",      "Texto(VERASE(\"" + victim + "\"))",
      "(VFILE():Create(\"" + victim + "\"))",            "Texto(DECRYPT(\"x\", \"k\"))",
      "Texto(VAPPDATA():DIR_Formatos)",
  };
  const char* names[] = {"MYRUN", "STATUSEXE", "VWRITEFILE", "VERASE", "VFILE", "DECRYPT", "VAPPDATA"};
  std::string script;
  for (const std::string& call : calls) script += call + "\r\n";
  folders.WriteFormat("f.v", script + "DevOut(1, \"bien\")\r\n");
  RecordingUi ui;
  auto compiler = Loaded(folders.Formats() + "/f.v", ui);
  // One fault per refused call, each on its own line in order, and the closing DevOut still
  // compiles.
  ASSERT_EQ(compiler->faults().size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    ASSERT_TRUE(xbase::FullRegistry().Has(names[i])) << names[i];
    EXPECT_EQ(compiler->faults()[i].reason,
              std::string("la funci\xF3n ") + names[i] + " no existe o no est\xE1 permitida en un formato");
    EXPECT_EQ(compiler->faults()[i].line, int(i) + 1);
  }
  EXPECT_EQ(Dump(compiler->script()), "commands: oSelf:DevOut(1, \"bien\")\n");
  ScriptDocument printer;
  // Only the surviving DevOut runs. The file named by victim keeps its text, and the file the
  // MYRUN call would create never appears.
  printing::RunScriptStatements(compiler->script().commands, printer.Context());
  EXPECT_EQ(printer.Items(), std::vector<std::string>{"text bien"});
  std::ifstream in(victim, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "datos");
  EXPECT_FALSE(std::filesystem::exists(folders.Root() + "/hecho"));
}

}  // namespace
