#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/expression.h"
#include "platform/xbase/object.h"
#include "printing/commands_vars.h"
#include "printing/script_ui.h"
#include "printing/vtranscommand.h"

// Print-format scripts: the compiled program (vProgram) and the compiler (vCompiler) that reads a
// script with its includes and the alias file and files every translated statement into the
// list of its section.
//
// A script is a ".v" text file in the formats folder (AppData:DIR_Formatos). Its lines are
// statements (operations of the document object), comments ("//" to the end of the line, "/*"
// ... "*/" over whole lines, nesting) and section keywords: Plantillas, Encabezado, Partidas and
// PieDocumento replace the current section; Procedimiento, the line-item sections (Productos
// ... ImpuestosLocalesCFD), Si and Mientras open a section that their closer leaves.
// "#incluye name" takes the lines of name + ".v" from the formats folder, under the include rule:
// a plain name (admin::FormatFilePath) naming a plain file there, never a link, opened and judged
// by admin::OpenFormatFile like the main script. A script's
// include tree stops at 2,000 files, 200,000 lines or 16 MB (checked before each file is read).
//
// Every statement is compiled once, when filed, against the safe registry (no work areas): it
// reaches only the current object, the variables its runner passes and safe functions. A line
// that does not compile, a keyword out of place, an include that leaves the formats folder or
// comes back to a file being read, is a fault: it names its file and line, is left out of the
// lists, goes to the debug output and to faults(), and after loading one information box lists
// them all. The lists are shared between compilers of an unchanged script (see vCompiler::Load).

namespace printing {

// A "Si" or "Mientras" block: its condition and statements.
struct ScriptBlock {
  ScriptStatement condition;
  std::vector<ScriptStatement> statements;
};

// An element of a line-item list: a statement, or (in list 10) the sub-list of one
// "CFDiRelacionados" block.
struct BodyEntry {
  ScriptStatement statement;
  bool is_sublist = false;
  std::vector<ScriptStatement> sublist;
};

struct ScriptFault {
  std::string file;  // the script file's name, without folder
  int line = 0;
  std::string reason;
  std::string text;  // the line as written, trimmed
};

// Where each raw line of a script came from.
struct LineOrigin {
  std::string file;
  int line = 0;
};

inline constexpr size_t kBodyStructures = 19;

// What a compilation leaves: shared, never changed once made.
struct CompiledScript {
  std::vector<std::string> program;  // raw lines after include expansion
  std::vector<LineOrigin> origins;   // where each line of `program` was read
  std::vector<ScriptStatement> templates, header, footer, commands;
  std::array<std::vector<BodyEntry>, kBodyStructures> body;
  std::vector<ScriptBlock> ifs, whiles;
  std::vector<std::pair<std::string, std::vector<ScriptStatement>>> procedures;  // in order of opening
  std::vector<ScriptFault> load_faults;  // include lines that were refused
  std::vector<ScriptFault> faults;       // load_faults, then the faults of compiling
  int error = 0;                         // nError
  bool too_many_files = false;           // the include tree passed its caps of files or lines: nothing prints
  bool too_large = false;                // the include tree passed its cap of bytes: nothing prints
  bool refused = false;                  // the main script is a link or no plain file: nothing was read
};

// Walks the raw lines and fills the lists (the compiler's Compile).
void CompileScript(const std::vector<std::string>& lines, const std::vector<LineOrigin>& origins,
                   const ScriptAliases& aliases, const std::vector<std::string>& comm_repl, CompiledScript& script);

// The text of the information box that lists the faults of the script `file_name`.
std::string FaultsMessage(std::string_view file_name, const std::vector<ScriptFault>& faults);

}  // namespace printing

// The compiled program: members aTemplates, aHeader, aBody, aFooter, aProgram, aCommands, aIfs,
// aWhiles, hProcedures and cFile (read-only views of the lists, each {condition, statements, nil}
// for blocks), method New(cFile).
class vProgram : public xbase::Object {
 public:
  vProgram();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Stores the file name and empties every list.
  void New(std::string_view cFile);

  const std::string& cFile() const { return file_; }
  const printing::CompiledScript& script() const { return *script_; }
  std::shared_ptr<const printing::CompiledScript> shared_script() const { return script_; }

  // The document printer's block operations (its RunIf and RunWhile call these with the document
  // object as context.self). Each statement runs as RunScriptStatement says.
  // RunIf: when the condition of block n (1-based) gives .T., runs its statements; a number out
  // of range, a failing or non-logical condition counts as false. Answers whether it ran.
  bool RunIf(double n, const xbase::EvalContext& context);
  // RunWhile: runs the statements of block n while its condition gives .T.; a failing or
  // non-logical condition ends the loop (written to the debug output), and so does the 100 000th
  // turn. A block without statements whose condition was true keeps the condition .F. from then
  // on, for this program object only.
  void RunWhile(double n, const xbase::EvalContext& context);

  static constexpr int kMaxWhileTurns = 100'000;

 protected:
  explicit vProgram(std::shared_ptr<const xbase::ClassInfo> class_info);
  void SetScript(std::shared_ptr<const printing::CompiledScript> script);
  bool WhileStopped(size_t index) const { return index < while_stopped_.size() && while_stopped_[index]; }

 private:
  std::string file_;
  std::shared_ptr<const printing::CompiledScript> script_;
  std::vector<bool> while_stopped_;
};

// The compiler: adds oFile, nError, aCommRepl, aDefVars and aDefCommands; methods New, Load,
// LoadCommVars, Run, Compile and CallProcedure. A print format's statements (its procedures
// included, where oSelf is the program) reach only CallProcedure and the lists: New, Load,
// LoadCommVars, Compile and Run (and vProgram's New) fail with kNoMethod "Not allowed in a print
// format", and oFile is a name a format may not use (FormatRefusedNames).
class vCompiler : public vProgram {
 public:
  explicit vCompiler(ScriptUi* ui = &ScreenScriptUi(), os::Env* env = os::Env::Default());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Names the main script (a missing one is created empty when it would stand in the formats
  // folder) and reads the alias file. Nothing is read from the script yet.
  void New(std::string_view cFile);
  // Reads the alias file: AppData:DIR_Drivers + "CommandsVars.velko".
  void LoadCommVars();
  // Reads the main script with its includes and compiles it, or reports it empty ("El Formato no
  // Existe o no Contiene Información para Impresión", nError 1). A script whose files (the
  // script, its includes, the alias file) keep their size and time of change since a compiler
  // of this process last loaded it is not compiled again: the lists, nError and messages are
  // the ones of that compilation.
  void Load();
  // Compiles the lines read (aProgram) into fresh lists and reports faults.
  void Compile();
  // The global statements joined without separators, shown by the interface's debugging view.
  void Run();
  // Runs the statements of procedure cName with this program as current object; raises an
  // argument error for a name that is no procedure.
  void CallProcedure(std::string_view cName);

  int nError() const { return script().error; }
  const std::vector<printing::ScriptFault>& faults() const { return script().faults; }
  const printing::ScriptAliases& aliases() const { return *aliases_; }
  const std::vector<std::string>& comm_repl() const { return comm_repl_; }

 private:
  struct LoadedFiles;
  // Compiles the lines read (taken, not copied) into fresh lists and reports faults.
  void CompileLines(printing::CompiledScript lines);
  void ShowMessages(const printing::CompiledScript& script);

  ScriptUi* ui_;
  os::Env* env_;
  xbase::ObjectRef FileObject() const;

  std::string path_;  // the main script's native path
  os::FileStamp main_stamp_ = printing::kAbsentStamp;
  mutable xbase::ObjectRef file_object_;
  std::vector<std::string> comm_repl_;
  std::shared_ptr<const printing::ScriptAliases> aliases_;
  std::string aliases_path_;
  os::FileStamp aliases_stamp_ = printing::kAbsentStamp;
};

// Forgets every compiled script of the process, so that the next Load reads and compiles.
void ForgetCompiledScripts();

// Registers the script functions: VGETWORD, VFIRSTWORD and VEXPPARSER (safe), VTRANSCOMMAND,
// VDOCOMMAND and the class functions VPROGRAM and VCOMPILER (full registry only).
void RegisterScriptFunctions();
