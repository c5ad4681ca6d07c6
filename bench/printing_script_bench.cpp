// A 60-line voucher script (an include, Si, Mientras, Partidas) with an alias file of the usual
// size: compiling and running it, running it alone, and loading it again unchanged (the compiled
// lists are shared). Targets: 2,000 compilations and runs, 10,000 runs and 50,000 loads a second.

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "helpers/vappdata.h"
#include "platform/xbase/expression.h"
#include "printing/vcompiler.h"

namespace {

// Written verbatim, CRLF endings kept, as Drivers/CommandsVars.velko, the file DIR_Drivers points
// at. Each line puts a name and its words before '&' and their text after it; the names below
// "--vars--" read from oDocumento and oEmisor, which Document::Get answers with one and the same
// data object.
constexpr const char* kAliases =
    "Alias de los formatos de impresion\r\n"
    "Version 3\r\n"
    "Texto cTxt Fila nFila Col nCol&Say(nFila, nCol, cTxt)\r\n"
    "PartCampo cCampo Col nCol Ancho nAncho&Columna(cCampo, nCol, nAncho)\r\n"
    "PartImporte cCampo Col nCol&Columna(cCampo, nCol, 14, \"999,999.99\")\r\n"
    "Caja nFila Col nCol Alto nAlto Ancho nAncho&Box(nFila, nCol, nFila + nAlto, nCol + nAncho)\r\n"
    "Letra cFuente Puntos nPuntos&Fuente(cFuente, nPuntos)\r\n"
    "Negrita&Fuente(, , .T.)\r\n"
    "Normal&Fuente(, , .F.)\r\n"
    "Salto&NewLine()\r\n"
    "Oculta&.t.\r\n"
    "--vars--\r\n"
    "Folio&:oDocumento:Folio\r\n"
    "Fecha&:oDocumento:Fecha\r\n"
    "Fondo&:oDocumento:Fondo\r\n"
    "Concepto&:oDocumento:Concepto\r\n"
    "Importe&:oDocumento:Importe\r\n"
    "Letras&:oDocumento:ImporteLetra\r\n"
    "Empresa&:oEmisor:Nombre\r\n"
    "Rfc&:oEmisor:Rfc\r\n"
    "Usuario&:oDocumento:Usuario\r\n";

// Written as Formatos/empresa.v; the voucher's "#incluye empresa" line names it from inside its
// header.
constexpr const char* kCommon =
    "// Encabezado de la empresa\r\n"
    "Letra \"Arial\" Puntos 14\r\n"
    "Negrita\r\n"
    "Texto <Empresa> Fila 1 Col 10\r\n"
    "Normal\r\n"
    "Letra \"Arial\" Puntos 9\r\n"
    "Texto \"RFC: \" + <Rfc> Fila 2 Col 10\r\n"
    "Caja 0 Col 0 Alto 4 Ancho 190\r\n";

// Written as Formatos/Vale.v and loaded by all three benchmarks through Folders::Script.
constexpr const char* kVoucher =
    "// Vale de caja del fondo fijo\r\n"
    "/* Formato de ejemplo:\r\n"
    "   una hoja carta por vale */\r\n"
    "Margen(5, 5)\r\n"
    "Plantillas\r\n"
    "  Rectangulo(1, 1, 200, 280)\r\n"
    "  Linea(1, 40, 200, 40)\r\n"
    "  Linea(1, 250, 200, 250)\r\n"
    "FinPlantillas\r\n"
    "Encabezado\r\n"
    "#incluye empresa\r\n"
    "  Texto \"VALE DE CAJA\" Fila 5 Col 80\r\n"
    "  Texto \"Folio: \" + <Folio> Fila 6 Col 150\r\n"
    "  Texto \"Fecha: \" + DtoC(<Fecha>) Fila 7 Col 150\r\n"
    "  Texto \"Fondo: \" + <Fondo> Fila 8 Col 10\r\n"
    "  Si (<Usuario> != \"\")\r\n"
    "    Texto \"Elaboro: \" + <Usuario> Fila 9 Col 10\r\n"
    "  FinSi\r\n"
    "  Salto\r\n"
    "FinEncabezado\r\n"
    "Partidas\r\n"
    "  Campo \"Concepto\" Col 10 Ancho 80\r\n"
    "  Campo \"Referencia\" Col 95 Ancho 30\r\n"
    "  Importe \"Cargo\" Col 130\r\n"
    "  Importe \"Abono\" Col 160\r\n"
    "  Si (nImporte > 1000)\r\n"
    "    Marca(\"*\")\r\n"
    "  FinSi\r\n"
    "  Oculta\r\n"
    "FinPartidas\r\n"
    "PieDocumento\r\n"
    "  Letra \"Arial\" Puntos 9\r\n"
    "  Texto \"Importe con letra:\" Fila 60 Col 10\r\n"
    "  Texto <Letras> Fila 61 Col 10\r\n"
    "  Texto \"Total: \" + Transform(<Importe>, \"999,999.99\") Fila 62 Col 150\r\n"
    "  Caja 58 Col 0 Alto 6 Ancho 190\r\n"
    "  Texto \"Recibi\" Fila 66 Col 30\r\n"
    "  Texto \"Autorizo\" Fila 66 Col 120\r\n"
    "  Linea(20, 270, 80, 270)\r\n"
    "  Linea(110, 270, 170, 270)\r\n"
    "  Texto \"http://www.ejemplo.mx\" Fila 70 Col 10  // la pagina\r\n"
    "FinPieDocumento\r\n"
    "Procedimiento Copia\r\n"
    "  Texto \"COPIA\" Fila 3 Col 170\r\n"
    "FinProcedimiento\r\n"
    "Mientras (nCopia < 2)\r\n"
    "  (nCopia := nCopia + 1)\r\n"
    "  Si (nCopia == 2)\r\n"
    "    Texto \"COPIA\" Fila 3 Col 170\r\n"
    "  FinSi\r\n"
    "  Imprime(nCopia)\r\n"
    "FinMientras\r\n"
    "Cierra()\r\n"
    "// fin del formato\r\n";

// The document object: answers every operation with nil and runs the program's blocks.
class Document : public xbase::Object {
 public:
  // Must be set before RunVoucher, because Send calls into it for RunIf and RunWhile.
  std::shared_ptr<vProgram> program;
  // One table for every context Context builds, so the nCopia and nImporte that RunVoucher sets
  // are what the statements read.
  std::shared_ptr<xbase::Variables> variables = std::make_shared<xbase::Variables>();
  xbase::Value data;
  // Counts every Send; BM_Run divides it by the iterations to report calls per voucher.
  size_t calls = 0;

  // shared_from_this needs the document to be held by a shared_ptr, as NewDocument makes it.
  xbase::EvalContext Context() {
    return {variables, xbase::Value::FromObject(shared_from_this()), false};
  }
  // The first argument becomes n, 0 when there is none or it is not a number. RunIf answers its
  // logical result; RunWhile runs and then falls through to nil, like every other name.
  xbase::Value Send(std::string_view name, std::span<const xbase::Value> args) override {
    ++calls;
    const double n = args.empty() || !args[0].is_number() ? 0 : args[0].number();
    if (xbase::NameEqual()(name, "RunIf")) return xbase::Value::Logical(program->RunIf(n, Context()));
    if (xbase::NameEqual()(name, "RunWhile")) program->RunWhile(n, Context());
    return {};
  }
  // Both object names answer the same data; any other name goes to the base Object.
  xbase::Value Get(std::string_view name) const override {
    if (xbase::NameEqual()(name, "oDocumento") || xbase::NameEqual()(name, "oEmisor")) return data;
    return Object::Get(name);
  }
};

// A temporary tree holding the aliases, the common header and the voucher, registered in AppData
// for the compiler, and removed when the object goes.
class Folders {
 public:
  Folders() {
    // A random suffix keeps two runs at once from writing into the same tree.
    root_ = std::filesystem::temp_directory_path() / ("fondofijo-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(root_ / "Formatos");
    std::filesystem::create_directories(root_ / "Drivers");
    Write("Drivers/CommandsVars.velko", kAliases);
    Write("Formatos/empresa.v", kCommon);
    Write("Formatos/Vale.v", kVoucher);
    AppData().AddData("DIR_Formatos", xbase::Value::Text((root_ / "Formatos").string() + "/"));
    AppData().AddData("DIR_Drivers", xbase::Value::Text((root_ / "Drivers").string() + "/"));
    RegisterScriptFunctions();
  }
  ~Folders() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  std::string Script() const { return (root_ / "Formatos" / "Vale.v").string(); }

 private:
  // Binary mode writes the "\r\n" endings byte for byte, with no translation.
  void Write(const std::string& name, const char* bytes) { std::ofstream(root_ / name, std::ios::binary) << bytes; }
  std::filesystem::path root_;
};

// Every text field is "texto", so the header's test on <Usuario> != "" holds and its line is
// printed.
std::shared_ptr<Document> NewDocument() {
  auto document = std::make_shared<Document>();
  auto data = xbase::NewObject();
  for (const char* name : {"Folio", "Fondo", "Concepto", "ImporteLetra", "Usuario", "Nombre", "Rfc"}) {
    data->AddData(name, xbase::Value::Text("texto"));
  }
  data->AddData("Fecha", xbase::Value::FromDate(xbase::Date{2460000}));
  data->AddData("Importe", xbase::Value::Number(1250.5, 2));
  document->data = xbase::Value::FromObject(data);
  return document;
}

// The whole document: templates, header, five line items, footer and the global statements.
void RunVoucher(vCompiler& compiler, Document& document) {
  // Resetting nCopia to 0 makes the Mientras loop (nCopia < 2) run twice on every call; left at 2
  // from the last run, it would not run at all.
  document.variables->Set("nCopia", xbase::Value::Integer(0));
  const xbase::EvalContext context = document.Context();
  const printing::CompiledScript& script = compiler.script();
  printing::RunScriptStatements(script.templates, context);
  printing::RunScriptStatements(script.header, context);
  xbase::Value out;
  // nImporte takes 0, 400, 800, 1200 and 1600, so the line items' test nImporte > 1000 holds for
  // the last two.
  for (int item = 0; item < 5; ++item) {
    document.variables->Set("nImporte", xbase::Value::Integer(item * 400));
    // Only the first body list is run, once per line item.
    for (const printing::BodyEntry& entry : script.body[0]) {
      (void)printing::RunScriptStatement(entry.statement, context, out);
    }
  }
  printing::RunScriptStatements(script.footer, context);
  printing::RunScriptStatements(script.commands, context);
}

// ForgetCompiledScripts before each Load, with a new compiler each time, makes every iteration
// compile from source rather than take the shared compiled lists.
void BM_CompileAndRun(benchmark::State& state) {
  Folders folders;
  auto ui = NewSilentScriptUi();
  auto document = NewDocument();
  for (auto _ : state) {
    ForgetCompiledScripts();
    auto compiler = std::make_shared<vCompiler>(ui.get());
    compiler->New(folders.Script());
    compiler->Load();
    document->program = compiler;
    RunVoucher(*compiler, *document);
  }
  // kIsRate divides the iteration count by the elapsed time, giving vouchers per second.
  state.counters["per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileAndRun)->Unit(benchmark::kMicrosecond);

// Compiled once outside the loop, so only RunVoucher is timed.
void BM_Run(benchmark::State& state) {
  Folders folders;
  auto ui = NewSilentScriptUi();
  auto compiler = std::make_shared<vCompiler>(ui.get());
  compiler->New(folders.Script());
  compiler->Load();
  // A script with faults would time a partial run, so the result is marked as an error.
  if (!compiler->faults().empty()) state.SkipWithError("the voucher script has faults");
  auto document = NewDocument();
  document->program = compiler;
  for (auto _ : state) RunVoucher(*compiler, *document);
  state.counters["per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["calls"] = double(document->calls) / double(state.iterations());
}
BENCHMARK(BM_Run)->Unit(benchmark::kMicrosecond);

// Without ForgetCompiledScripts, each Load after the first finds the unchanged script already
// compiled and takes its shared lists.
void BM_LoadUnchanged(benchmark::State& state) {
  Folders folders;
  auto ui = NewSilentScriptUi();
  for (auto _ : state) {
    auto compiler = std::make_shared<vCompiler>(ui.get());
    compiler->New(folders.Script());
    compiler->Load();
    // Reading the command count keeps the load's result in use, so the work cannot be optimized
    // away.
    benchmark::DoNotOptimize(compiler->script().commands.size());
  }
  state.counters["per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
