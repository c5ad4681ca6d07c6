/*
 * Loads print-format scripts with their #incluye files, compiles them into a CompiledScript and
 * exposes the result to xbase as VPROGRAM and VCOMPILER objects. vCompiler::New resolves the
 * script's path and loads the alias file. Load then either reuses a process-wide cached
 * compilation whose source files all keep their stamp and content hash, or reads the include tree
 * within caps on depth, files, lines and bytes and compiles it through CompileLines. vProgram runs
 * compiled blocks by number and holds a reference to the script while they run, so a script
 * replaced mid-run is not freed. The cache is shared under compiled_cache_mutex and emptied by
 * ForgetCompiledScripts.
 */
#include "printing/vcompiler.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>

#include "admin/format_file.h"
#include "helpers/vappdata.h"
#include "helpers/vfile.h"
#include "helpers/vfiledebuger.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsdisk.h"
#include "platform/os/codepage.h"
#include "platform/os/path.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "printing/formatodoctos.h"
#include "printing/report_utilities.h"
#include "printing/vexpparser.h"
#include "printing/vprintdocs.h"
#include "printing/vprintdocsform.h"

using printing::CompiledScript;
using printing::ScriptFault;
using printing::ScriptStatement;
using xbase::MemberType;
using xbase::Value;

namespace printing {

// What a compiled script was made from: a file, its stamp and its content's hash.
struct ScriptFileMark {
  std::string path;
  os::FileStamp stamp;
  // The hash of the bytes read, or 0 when the file could not be read; a file that later becomes
  // readable then no longer matches.
  uint64_t hash = 0;
};

}  // namespace printing

namespace {

using Args = std::span<const Value>;

constexpr std::string_view kTitle = "Formato de Impresi\xF3n";
constexpr std::string_view kEmptyScript = "El Formato no Existe o no Contiene Informaci\xF3n para Impresi\xF3n";
// Includes deeper than this are refused: a chain of distinct files that long is a mistake.
constexpr int kMaxIncludeDepth = 16;
// A script's whole include tree: past either cap nothing of it prints.
constexpr size_t kMaxFilesRead = 2'000;
constexpr size_t kMaxLinesRead = 200'000;
// The bytes of a script's whole include tree, checked before each file is read.
constexpr uint64_t kMaxBytesRead = 16u << 20;

// A file's name for messages (code page 1252).
std::string DisplayName(std::string_view path) { return os::Utf8ToCp1252(os::FileNameOf(path)); }

// A file that cannot be stamped, whatever the reason, gets kAbsentStamp, so it compares as absent.
os::FileStamp StampOf(os::Env& env, const std::string& path) {
  os::FileStamp stamp;
  return env.GetFileStamp(path, stamp).ok() ? stamp : printing::kAbsentStamp;
}

// Reads a script file whole through the one opener of format files (admin::OpenFormatFile), or
// answers why it could not: the bytes read are the bytes of the file that was judged.
os::Status ReadScriptFile(os::Env& env, const std::string& path, std::string& bytes, uint64_t max_bytes) {
  std::unique_ptr<os::File> file;
  const os::Status status = admin::OpenFormatFile(path, os::Create::kOpenExisting, file, env);
  if (!status.ok()) return status;
  // A failed whole-file read within max_bytes answers an I/O error naming the path.
  if (!printing::ReadWholeFile(*file, bytes, max_bytes)) return os::Status::Error(os::ErrorKind::kIo, 0, path, "read");
  return os::Status::Ok();
}

// A hash of the file's content (0 when it cannot be read): a file rewritten within the time
// stamp's resolution with the same size still counts as changed. The alias file is no format file.
uint64_t ContentHash(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }
uint64_t ContentHashOf(os::Env& env, const std::string& path, bool script) {
  std::string bytes;
  // An empty path hashes as 0 without any read.
  if (path.empty()) return 0;
  const bool read = script ? ReadScriptFile(env, path, bytes, std::numeric_limits<uint64_t>::max()).ok()
                           : printing::ReadWholeFile(env, path, bytes);
  return read ? ContentHash(bytes) : 0;
}

// Leaves a missing script behind empty; nothing is made through a link or over anything there.
void CreateEmpty(os::Env& env, const std::string& path) {
  std::unique_ptr<os::File> file;
  (void)admin::OpenFormatFile(path, os::Create::kCreateNew, file, env);
}

// Compiled scripts of this process, by script, alias file and formats folder, with the stamp of
// every file they were made from and the hash of its content.
struct CacheEntry {
  // stamps is checked file by file on each Load; the script is immutable and shared with every
  // vProgram that took it.
  std::vector<printing::ScriptFileMark> stamps;
  std::shared_ptr<const CompiledScript> script;
};
// Guards ScriptCache only; reading and compiling run outside the lock, so two loads of one key may
// both compile, and the entry stored last stays.
std::mutex compiled_cache_mutex;
// A function-local static, so the map is built on first use.
std::map<std::string, CacheEntry>& ScriptCache() {
  static std::map<std::string, CacheEntry> cache;
  return cache;
}

// Only the statements' texts are exposed to xbase.
Value TextList(const std::vector<ScriptStatement>& statements) {
  Value list = Value::NewArray();
  list.array().reserve(statements.size());
  for (const ScriptStatement& statement : statements) list.array().push_back(Value::Text(statement.text));
  return list;
}

// Each block becomes {condition text, statement texts, nil}; a block for which `stopped` answers
// true shows ".f." as its condition.
Value BlockList(const std::vector<printing::ScriptBlock>& blocks, const std::function<bool(size_t)>& stopped) {
  Value list = Value::NewArray();
  for (size_t i = 0; i < blocks.size(); ++i) {
    Value record = Value::NewArray();
    record.array() = {Value::Text(stopped(i) ? std::string(".f.") : blocks[i].condition.text),
                      TextList(blocks[i].statements), Value()};
    list.array().push_back(std::move(record));
  }
  return list;
}

// Each pair becomes a two-element array {name, value}.
Value PairList(const std::vector<std::pair<std::string, Value>>& pairs) {
  Value list = Value::NewArray();
  for (const auto& [first, second] : pairs) {
    Value pair = Value::NewArray();
    pair.array() = {Value::Text(first), second};
    list.array().push_back(std::move(pair));
  }
  return list;
}

vProgram& Program(xbase::Object& o) { return static_cast<vProgram&>(o); }
vCompiler& Compiler(xbase::Object& o) { return static_cast<vCompiler&>(o); }

// A print format's statements (its procedures included, where oSelf is the program) may run the
// program's procedures, never load, compile or show it: those read files.
void RefuseInFormat(std::string_view operation) {
  // Outside safe-text evaluation every operation is allowed; inside a print format's statements,
  // the call raises a no-method error instead of running.
  if (!xbase::EvaluatingSafeText()) return;
  xbase::Raise(xbase::ErrorCode::kNoMethod, "Not allowed in a print format", xbase::UpperName(operation), {}, 1004);
}

// Raises an argument error, carrying the offending value when there is one, unless the argument at
// `index` is text.
std::string TextArgument(Args args, size_t index) {
  if (index >= args.size() || !args[index].is_text()) {
    xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "VCOMPILER",
                 index < args.size() ? std::vector<Value>{args[index]} : std::vector<Value>{});
  }
  return args[index].text();
}

}  // namespace

// ---- vProgram ----

vProgram::vProgram() : vProgram(Class()) {}

// Starts with an empty compiled script, so the properties read an empty program before New or
// Load.
vProgram::vProgram(std::shared_ptr<const xbase::ClassInfo> class_info)
    : Object(std::move(class_info)), script_(std::make_shared<CompiledScript>()) {}

std::shared_ptr<const xbase::ClassInfo> vProgram::Class() {
  using P = vProgram;
  static const auto info =
      xbase::ClassBuilder<vProgram>("VPROGRAM")
          .Property("aTemplates", MemberType::kArray, [](const P& p) { return TextList(p.script().templates); }, nullptr)
          .Property("aHeader", MemberType::kArray, [](const P& p) { return TextList(p.script().header); }, nullptr)
          .Property("aBody", MemberType::kArray,
                    [](const P& p) {
                      // Each body group becomes one array whose items are a statement text or, for
                      // a sub-list, an array of texts.
                      Value body = Value::NewArray();
                      for (const auto& entries : p.script().body) {
                        Value list = Value::NewArray();
                        for (const printing::BodyEntry& entry : entries) {
                          list.array().push_back(entry.is_sublist ? TextList(entry.sublist)
                                                                  : Value::Text(entry.statement.text));
                        }
                        body.array().push_back(std::move(list));
                      }
                      return body;
                    },
                    nullptr)
          .Property("aFooter", MemberType::kArray, [](const P& p) { return TextList(p.script().footer); }, nullptr)
          .Property("aProgram", MemberType::kArray,
                    [](const P& p) {
                      Value list = Value::NewArray();
                      for (const std::string& line : p.script().program) list.array().push_back(Value::Text(line));
                      return list;
                    },
                    nullptr)
          .Property("aCommands", MemberType::kArray, [](const P& p) { return TextList(p.script().commands); }, nullptr)
          .Property("aIfs", MemberType::kArray,
                    [](const P& p) { return BlockList(p.script().ifs, [](size_t) { return false; }); }, nullptr)
          .Property("aWhiles", MemberType::kArray,
                    [](const P& p) {
                      // Shows the loops that RunWhile has stopped with a false condition.
                      return BlockList(p.script().whiles, [&p](size_t i) { return p.WhileStopped(i); });
                    },
                    nullptr)
          .Property("hProcedures", MemberType::kHash,
                    [](const P& p) {
                      Value hash = Value::NewHash();
                      for (const auto& [name, statements] : p.script().procedures) {
                        hash.hash().Set(name, TextList(statements));
                      }
                      return hash;
                    },
                    nullptr)
          .Property("cFile", MemberType::kText, [](const P& p) { return Value::Text(p.cFile()); }, nullptr)
          .Method("New", [](xbase::Object& o, Args a) {
            RefuseInFormat("New");
            // An absent or non-text file name gives an empty cFile; New only resets the script and
            // reads no file.
            Program(o).New(a.empty() || !a[0].is_text() ? std::string() : a[0].text());
            return Value::FromObject(o.shared_from_this());
          })
          .Build();
  return info;
}

// Starting from an empty script also resets every loop's stopped flag through SetScript.
void vProgram::New(std::string_view cFile) {
  file_ = std::string(cFile);
  SetScript(std::make_shared<CompiledScript>());
}

void vProgram::SetScript(std::shared_ptr<const CompiledScript> script) {
  script_ = std::move(script);
  // while_stopped_ is sized to the new script's loops and cleared, so its indexes match script_'s
  // loops.
  while_stopped_.assign(script_->whiles.size(), false);
}

bool vProgram::RunIf(double n, const xbase::EvalContext& context) {
  const std::vector<printing::ScriptBlock>& ifs = script_->ifs;
  // n is 1-based; 0, a number past the end or NaN answers false without running anything, and a
  // fraction is truncated (2.5 runs block 2).
  if (!(n >= 1 && n <= double(ifs.size()))) return false;
  // Holds the script so that a SetScript during the block's statements cannot free the block being
  // run.
  const std::shared_ptr<const CompiledScript> keep = script_;
  const printing::ScriptBlock& block = ifs[size_t(n) - 1];
  Value answer;
  // The block runs only when its condition runs and answers logical true; a failed or non-logical
  // condition answers false like a false one.
  if (!printing::RunScriptStatement(block.condition, context, answer) || !answer.is_logical() || !answer.logical()) {
    return false;
  }
  printing::RunScriptStatements(block.statements, context);
  return true;
}

void vProgram::RunWhile(double n, const xbase::EvalContext& context) {
  const std::vector<printing::ScriptBlock>& whiles = script_->whiles;
  if (!(n >= 1 && n <= double(whiles.size()))) return;
  const std::shared_ptr<const CompiledScript> keep = script_;
  const size_t index = size_t(n) - 1;
  const printing::ScriptBlock& block = whiles[index];
  Value answer;
  // Each turn: return if the loop is marked stopped, give up after kMaxWhileTurns turns with a
  // debug note, and end on a failed, non-logical or false condition.
  for (int turn = 0;; ++turn) {
    if (WhileStopped(index)) return;
    if (turn == kMaxWhileTurns) {
      DebugOut({Value::Text("Mientras detenido tras " + std::to_string(kMaxWhileTurns) + " vueltas")});
      DebugOut({Value::Text(block.condition.text)});
      return;
    }
    if (!printing::RunScriptStatement(block.condition, context, answer)) return;
    if (!answer.is_logical()) {
      DebugOut({Value::Text("La condici\xF3n de Mientras no da un valor l\xF3gico")});
      DebugOut({Value::Text(block.condition.text)});
      return;
    }
    if (!answer.logical()) return;
    // A loop with no statements is marked stopped on its first true condition: the next turn
    // returns, and so does every later RunWhile of it until a new script is set.
    if (block.statements.empty()) while_stopped_[index] = true;
    printing::RunScriptStatements(block.statements, context);
  }
}

// ---- vCompiler ----

vCompiler::vCompiler(ScriptUi* ui, os::Env* env)
    : vProgram(Class()), ui_(ui), env_(env), comm_repl_(printing::DefaultCommRepl()), aliases_(std::make_shared<printing::ScriptAliases>()) {}

// VCOMPILER inherits VPROGRAM's members; its properties are read-only, and every method that
// loads, compiles or shows refuses to run inside a print format, while CallProcedure does not
// check.
std::shared_ptr<const xbase::ClassInfo> vCompiler::Class() {
  using C = vCompiler;
  static const auto info =
      xbase::ClassBuilder<vCompiler>("VCOMPILER", vProgram::Class())
          .Property("oFile", MemberType::kObject, [](const C& c) { return Value::FromObject(c.FileObject()); }, nullptr)
          .Property("nError", MemberType::kNumber, [](const C& c) { return Value::Integer(c.nError()); }, nullptr)
          .Property("aCommRepl", MemberType::kArray,
                    [](const C& c) {
                      Value list = Value::NewArray();
                      for (const std::string& entry : c.comm_repl()) list.array().push_back(Value::Text(entry));
                      return list;
                    },
                    nullptr)
          .Property("aDefVars", MemberType::kArray,
                    [](const C& c) {
                      std::vector<std::pair<std::string, Value>> pairs;
                      for (const printing::VarAlias& alias : c.aliases().vars) pairs.emplace_back(alias.name, alias.value);
                      return PairList(pairs);
                    },
                    nullptr)
          .Property("aDefCommands", MemberType::kArray,
                    [](const C& c) {
                      std::vector<std::pair<std::string, Value>> pairs;
                      for (const printing::CommandAlias& alias : c.aliases().commands) {
                        pairs.emplace_back(alias.pattern, Value::Text(alias.replacement));
                      }
                      return PairList(pairs);
                    },
                    nullptr)
          .Method("New", [](xbase::Object& o, Args a) {
            RefuseInFormat("New");
            Compiler(o).New(TextArgument(a, 0));
            return Value::FromObject(o.shared_from_this());
          })
          .Method("Load", [](xbase::Object& o, Args) {
            RefuseInFormat("Load");
            Compiler(o).Load();
            return Value();
          })
          .Method("LoadCommVars", [](xbase::Object& o, Args) {
            RefuseInFormat("LoadCommVars");
            Compiler(o).LoadCommVars();
            return Value();
          })
          .Method("Run", [](xbase::Object& o, Args) {
            RefuseInFormat("Run");
            Compiler(o).Run();
            return Value();
          })
          .Method("Compile", [](xbase::Object& o, Args) {
            RefuseInFormat("Compile");
            Compiler(o).Compile();
            return Value();
          })
          .Method("CallProcedure", [](xbase::Object& o, Args a) {
            // Allowed inside a print format, because it runs statements of the script already
            // compiled.
            Compiler(o).CallProcedure(TextArgument(a, 0));
            return Value();
          })
          .Build();
  return info;
}

void vCompiler::New(std::string_view cFile) {
  vProgram::New(cFile);
  // NativeFile resolves cFile and stamps it into main_stamp_; the file object is dropped so
  // FileObject opens the new path when next asked.
  path_ = printing::NativeFile(cFile, main_stamp_, *env_);
  file_object_.reset();
  // A missing script is left behind empty, but only in the formats folder.
  if (main_stamp_ == printing::kAbsentStamp && os::FolderOf(path_) == printing::FormatsFolder() &&
      !admin::FormatFilePath(os::FileNameOf(path_), *env_).empty()) {
    // Stamped again after creation, so the cache sees the empty file as the one the script was
    // compiled from.
    CreateEmpty(*env_, path_);
    main_stamp_ = StampOf(*env_, path_);
  }
  // The alias file is resolved again with every New, so the following Load keys on the alias path
  // as it is now.
  LoadCommVars();
}

xbase::ObjectRef vCompiler::FileObject() const {
  // Opened when first asked for: loading reads the files by itself.
  if (!file_object_) {
    auto file = std::make_shared<vFile>(env_);
    // A missing file leaves the vFile unopened instead of failing.
    if (!path_.empty() && env_->FileExists(path_)) file->New(path_, 0);
    file_object_ = file;
  }
  return file_object_;
}

void vCompiler::LoadCommVars() {
  // The alias path and its stamp are taken together with the aliases; Load compares that stamp
  // with the cached one.
  aliases_path_ = printing::CommandsVarsPath(aliases_stamp_, *env_);
  aliases_ = printing::LoadCommandsVars(aliases_path_, aliases_stamp_, *env_);
}

// What Load reads: the raw lines, where each came from, the faults of include lines, and the
// stamp of every file read.
struct vCompiler::LoadedFiles {
  // The formats folder as resolved when Load starts reading; a missing include is created only
  // there.
  std::string formats;
  std::vector<std::string> chain;  // the files being read, outermost first
  CompiledScript script;
  std::vector<printing::ScriptFileMark> stamps;
  size_t files_read = 0;
  size_t lines_read = 0;
  uint64_t bytes_read = 0;
  bool too_many = false;   // the tree passed the cap of files or lines: reading stopped
  bool too_large = false;  // the tree passed the cap of bytes: reading stopped

  // Reads the script file at `path` with its includes. Answers how its opening went: kNotFound
  // when missing, kInvalid when what stands there is a link or no plain file (nothing read).
  os::Status Read(os::Env& env, const std::string& path) {
    // Once a cap has tripped, every further read does nothing and answers Ok, so no more include
    // faults are reported.
    if (too_many || too_large) return os::Status::Ok();
    // Counted before reading: the 2,001st file trips the cap and is not read.
    if (++files_read > kMaxFilesRead) {
      too_many = true;
      return os::Status::Ok();
    }
    const os::FileStamp stamp = StampOf(env, path);
    // Bytes left of the tree's budget; a file whose stamped size exceeds them is not opened.
    // Example: with 15 MiB already read, a 2 MiB include trips too_large.
    const uint64_t room = kMaxBytesRead - bytes_read;
    if (!(stamp == printing::kAbsentStamp) && stamp.size > room) {
      too_large = true;
      return os::Status::Ok();
    }
    std::string bytes;
    const os::Status status = ReadScriptFile(env, path, bytes, room);
    // A file that failed to open or read is still marked (hash 0), so creating or fixing it later
    // invalidates the cached compilation.
    if (!status.ok()) {
      too_large = bytes.size() > room;  // grown since its size was taken
      stamps.push_back({path, stamp, 0});
      return status;
    }
    bytes_read += bytes.size();
    stamps.push_back({path, stamp, ContentHash(bytes)});
    // A file is on the chain only while its own lines are read, so an include of a file still open
    // is caught as a cycle, while two siblings may include the same file.
    chain.push_back(path);
    const std::string name = DisplayName(path);
    int number = 0;
    // Every line is counted, include lines too, so origins and faults give the line's place in its
    // own file.
    for (std::string_view line : printing::SplitLines(bytes)) {
      ++number;
      if (too_large) break;
      // Checked before each line: the 200,000th line is kept, and the next one trips the cap.
      if (too_many || ++lines_read > kMaxLinesRead) {
        too_many = true;
        break;
      }
      // The name is what follows the 8 characters of "#incluye", trimmed; the included lines take
      // this line's place, and the line itself is not kept.
      if (VGETWORD(line) == "#incluye") {
        Include(env, std::string(printing::TrimBlanks(printing::TrimBlanks(line).substr(8))), name, number, line);
        continue;
      }
      // program and origins grow together, index for index.
      script.program.emplace_back(line);
      script.origins.push_back({name, number});
    }
    chain.pop_back();
    return os::Status::Ok();
  }

  void Include(os::Env& env, const std::string& include, const std::string& file, int line, std::string_view text) {
    auto fault = [&](std::string reason) {
      script.load_faults.push_back({file, line, std::move(reason), std::string(printing::TrimBlanks(text))});
    };
    // Each fault records the including file, its line and the trimmed line text; the include is
    // then skipped and reading goes on.
    if (include.empty()) return fault("falta el nombre del archivo incluido");
    // A plain name in the formats folder; a link there, wherever it leads, is neither read nor
    // created through (the opener judges what it opened).
    const std::string path = admin::FormatFilePath(include + ".v", env);
    if (path.empty()) {
      // The message adds ".v" to a plain name and shows any other name as written.
      const std::string named = admin::IsPlainFormatName(include) ? include + ".v" : include;
      return fault("el archivo incluido " + named + " est\xE1 fuera de la carpeta de formatos");
    }
    // A file already on the chain would include itself, so it is refused instead of being read
    // again.
    if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
      return fault("el archivo " + include + ".v ya se est\xE1 leyendo: se incluye a s\xED mismo");
    }
    // The chain holds the outermost script too, so at most 16 files are read one inside another,
    // counting the script itself.
    if (chain.size() >= size_t(kMaxIncludeDepth)) return fault("demasiados archivos incluidos uno dentro de otro");
    const os::Status status = Read(env, path);
    // A missing include is reported and, when its path is in the formats folder, left behind
    // empty; the mark that Read pushed with hash 0 is replaced by the new file's stamp and hash,
    // so the cache matches it.
    if (status.kind() == os::ErrorKind::kNotFound) {
      fault("no existe el archivo incluido " + include + ".v");
      if (os::FolderOf(path) == formats) CreateEmpty(env, path);
      stamps.back() = {path, StampOf(env, path), ContentHashOf(env, path, true)};
    } else if (status.kind() == os::ErrorKind::kInvalid && status.os_error() == ELOOP) {
      fault("el archivo incluido " + include + ".v est\xE1 fuera de la carpeta de formatos");
    } else if (status.kind() == os::ErrorKind::kInvalid) {
      fault("el archivo incluido " + include + ".v no es un archivo de texto");
    }
  }
};

void vCompiler::Load() {
  // The formats folder as set (includes resolve against it); resolving it waits for a miss.
  const Value formats_setting = OptionalSetting("DIR_Formatos");
  // The key joins the script path, the alias path and the formats setting with newlines, so one
  // script under another alias file or formats folder is cached separately.
  const std::string key = path_ + '\n' + aliases_path_ + '\n' +
                          (formats_setting.is_text() ? formats_setting.text() : std::string());
  {
    std::lock_guard lock(compiled_cache_mutex);
    const auto found = ScriptCache().find(key);
    if (found != ScriptCache().end()) {
      bool same = true;
      // Every file the entry was made from must keep its stamp and hash; the alias file and the
      // main script use the stamps taken at New, the others are stamped now, and each is read
      // again and hashed while the lock is held.
      for (const printing::ScriptFileMark& mark : found->second.stamps) {
        const std::string& path = mark.path;
        const os::FileStamp now =
            path == aliases_path_ ? aliases_stamp_ : path == path_ ? main_stamp_ : StampOf(*env_, path);
        if (!(now == mark.stamp) || ContentHashOf(*env_, path, path != aliases_path_) != mark.hash) {
          same = false;
          break;
        }
      }
      // A hit reuses the shared script and still shows its messages, so a faulty format warns at
      // every load.
      if (same) {
        std::shared_ptr<const CompiledScript> script = found->second.script;
        SetScript(script);
        ShowMessages(*script);
        return;
      }
    }
  }

  ui_->WaitOn(kTitle, "Cargando Formato.\nEspere...\n");
  LoadedFiles loaded;
  loaded.formats = printing::FormatsFolder();
  // The alias file's mark comes first, so a change to it invalidates the entry as well.
  loaded.stamps.push_back({aliases_path_, aliases_stamp_, ContentHashOf(*env_, aliases_path_, false)});
  // kInvalid on the main script means a link or a non-plain file stood there: the script is
  // flagged refused; other failures, a missing file among them, are not.
  const bool refused = loaded.Read(*env_, path_).kind() == os::ErrorKind::kInvalid;
  ui_->WaitOff();
  loaded.script.refused = refused;
  if (loaded.too_many || loaded.too_large) {
    // Nothing of an overgrown tree prints.
    loaded.script = CompiledScript();
    loaded.script.too_many_files = loaded.too_many;
    loaded.script.too_large = loaded.too_large;
  }

  // An empty program (missing, empty, refused or overgrown) gets error 1 and is cached uncompiled,
  // with its load faults as its faults.
  if (loaded.script.program.empty()) {
    loaded.script.error = 1;
    loaded.script.faults = loaded.script.load_faults;
    auto script = std::make_shared<const CompiledScript>(std::move(loaded.script));
    SetScript(script);
    ShowMessages(*script);
    std::lock_guard lock(compiled_cache_mutex);
    ScriptCache()[key] = {std::move(loaded.stamps), script};
    return;
  }
  CompileLines(std::move(loaded.script));
  std::lock_guard lock(compiled_cache_mutex);
  // CompileLines has set the compiled script, so the cache entry takes the one now in use.
  ScriptCache()[key] = {std::move(loaded.stamps), shared_script()};
}

// Recompiles the current script's lines with the aliases loaded now, keeping its origins, load
// faults and error; the cache is not updated.
void vCompiler::Compile() {
  CompiledScript lines;
  lines.program = script().program;
  lines.origins = script().origins;
  lines.load_faults = script().load_faults;
  lines.error = script().error;
  CompileLines(std::move(lines));
}

void vCompiler::CompileLines(CompiledScript lines) {
  ui_->WaitOn("Formatos de Impresi\xF3n", "Compilando Formato\nEspere...\n");
  auto fresh = std::make_shared<CompiledScript>();
  fresh->program = std::move(lines.program);
  fresh->origins = std::move(lines.origins);
  fresh->load_faults = std::move(lines.load_faults);
  // The faults start as the load faults before CompileScript runs.
  fresh->faults = fresh->load_faults;
  fresh->error = lines.error;
  printing::CompileScript(fresh->program, fresh->origins, *aliases_, comm_repl_, *fresh);
  ui_->WaitOff();
  SetScript(fresh);
  ShowMessages(*fresh);
}

// Every fault goes to the debug output; then at most one message is shown, the first that applies
// of: an overgrown tree, a refused file, an empty script (error 1), the faults.
void vCompiler::ShowMessages(const CompiledScript& script) {
  const std::string name = DisplayName(path_);
  for (const ScriptFault& fault : script.faults) {
    DebugOut({Value::Text("Formato " + name + ", l\xEDnea " + std::to_string(fault.line) + " de " + fault.file + ": " +
                          fault.reason + ": " + fault.text)});
  }
  if (script.too_many_files || script.too_large) {
    const std::string text = "El formato " + name +
                             (script.too_large ? " con sus archivos incluidos pasa de 16 MB." : " incluye demasiados archivos.");
    DebugOut({Value::Text(text)});
    ui_->Info(text, kTitle);
  } else if (script.refused) {
    DebugOut({Value::Text("El formato " + name + " no es un archivo de texto com\xFAn: no se lee")});
    ui_->Stop(VPrintDocsForm::kBadFormatName);
  } else if (script.error == 1) {
    ui_->Info(kEmptyScript, "");
  } else if (!script.faults.empty()) {
    ui_->Info(printing::FaultsMessage(name, script.faults), kTitle);
  }
}

void vCompiler::Run() {
  std::string text;
  // The command statements' texts are joined with nothing between them.
  for (const ScriptStatement& statement : script().commands) text += statement.text;
  ui_->ShowProgram(text);
}

void vCompiler::CallProcedure(std::string_view cName) {
  // The first procedure of that name runs, with this compiler as the format's object; an unknown
  // name raises an argument error.
  for (const auto& [name, statements] : script().procedures) {
    if (name != cName) continue;
    // Keeps the statements alive while they run, even if the script is replaced meanwhile.
    const std::shared_ptr<const CompiledScript> keep = shared_script();
    printing::RunScriptStatements(statements, printing::FormatContext(Value::FromObject(shared_from_this()), nullptr));
    return;
  }
  xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "CallProcedure", {Value::Text(cName)});
}

// Drops every cached compilation; a vProgram holding a script keeps it.
void ForgetCompiledScripts() {
  std::lock_guard lock(compiled_cache_mutex);
  ScriptCache().clear();
}

// Registers the script function groups, then VPROGRAM and VCOMPILER as zero-argument constructors
// with Safety::kFullOnly.
void RegisterScriptFunctions() {
  RegisterPrintDocsFunctions();
  RegisterPrintDocsFormFunctions();
  RegisterFormatoDoctosFunctions();
  RegisterReportUtilityFunctions();
  RegisterExpParserFunctions();
  RegisterTranslationFunctions();
  xbase::RegisterFunction("VPROGRAM", 0, xbase::Safety::kFullOnly,
                          [](xbase::Call& call) { call.result() = Value::FromObject(std::make_shared<vProgram>()); });
  xbase::RegisterFunction("VCOMPILER", 0, xbase::Safety::kFullOnly,
                          [](xbase::Call& call) { call.result() = Value::FromObject(std::make_shared<vCompiler>()); });
}
