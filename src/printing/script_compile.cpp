// The walk over a script's lines: comments, section keywords and the filing of statements.

#include <optional>

#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "printing/vcompiler.h"
#include "printing/vexpparser.h"

namespace printing {
namespace {

// The section a statement is filed into: global commands, templates, header, footer, an aBody
// list, a CFDiRelacionados sub-list, a procedure, or an If or While block; File switches on it.
enum class Kind { kGlobal, kTemplates, kHeader, kFooter, kBody, kRelated, kProcedure, kIf, kWhile };

// How an opener treats the section it leaves, and where its closer goes.
enum class Opening { kReplaces, kPushes };
// kReplaces openers save nothing, so a kToGlobal closer always returns to the global section;
// kPushes openers push the section they leave, and their closer restores it (kToPushed) or pops it
// and returns to global anyway (kPopToGlobal: Impuestos, ImpuestosCFD, ImpuestosLocalesCFD).
enum class Closing { kToGlobal, kToPushed, kPopToGlobal };

// Open subtracts one from structure, so Partidas fills body[0] and Productos body[1]; prefix is
// glued onto each statement's text before translation.
struct Keyword {
  const char* opener;
  const char* closer;
  Opening opening;
  Closing closing;
  Kind kind;
  int structure;  // 1-based aBody list, 0 for none
  const char* prefix;
};

// Exact, case-sensitive words. Procedimiento, Si and Mientras are found by the line's first word.
constexpr Keyword kKeywords[] = {
    {"Plantillas", "FinPlantillas", Opening::kReplaces, Closing::kToGlobal, Kind::kTemplates, 0, ""},
    {"Encabezado", "FinEncabezado", Opening::kReplaces, Closing::kToGlobal, Kind::kHeader, 0, ""},
    {"Partidas", "FinPartidas", Opening::kReplaces, Closing::kToGlobal, Kind::kBody, 1, "Part"},
    {"PieDocumento", "FinPieDocumento", Opening::kReplaces, Closing::kToGlobal, Kind::kFooter, 0, ""},
    {"Procedimiento", "FinProcedimiento", Opening::kPushes, Closing::kToPushed, Kind::kProcedure, 0, ""},
    {"Productos", "FinProductos", Opening::kPushes, Closing::kToPushed, Kind::kBody, 2, "Part2"},
    {"Percepciones", "FinPercepciones", Opening::kPushes, Closing::kToPushed, Kind::kBody, 3, "Part3"},
    {"Deducciones", "FinDeducciones", Opening::kPushes, Closing::kToPushed, Kind::kBody, 4, "Part4"},
    {"RetencionesLocales", "FinRetencionesLocales", Opening::kPushes, Closing::kToPushed, Kind::kBody, 5, "Part5"},
    {"TrasladosLocales", "FinTrasladosLocales", Opening::kPushes, Closing::kToPushed, Kind::kBody, 6, "Part6"},
    {"Impuestos", "FinImpuestos", Opening::kPushes, Closing::kPopToGlobal, Kind::kBody, 7, "Part7"},
    {"RetencionesFederales", "FinRetencionesFederales", Opening::kPushes, Closing::kToPushed, Kind::kBody, 8,
     "Part8"},
    {"TrasladosFederales", "FinTrasladosFederales", Opening::kPushes, Closing::kToPushed, Kind::kBody, 9, "Part9"},
    {"CajaDesglose", "FinCajaDesglose", Opening::kPushes, Closing::kToPushed, Kind::kBody, 10, "Part10"},
    {"CFDiRelacionados", "FinCFDiRelacionados", Opening::kPushes, Closing::kToPushed, Kind::kRelated, 10,
     "Part10"},
    {"Mercancias", "FinMercancias", Opening::kPushes, Closing::kToPushed, Kind::kBody, 12, "Part12"},
    {"Operadores", "FinOperadores", Opening::kPushes, Closing::kToPushed, Kind::kBody, 13, "Part13"},
    {"Arrendatarios", "FinArrendatarios", Opening::kPushes, Closing::kToPushed, Kind::kBody, 14, "Part14"},
    {"Propietarios", "FinPropietarios", Opening::kPushes, Closing::kToPushed, Kind::kBody, 15, "Part15"},
    {"Notificados", "FinNotificados", Opening::kPushes, Closing::kToPushed, Kind::kBody, 16, "Part16"},
    {"Ubicaciones", "FinUbicaciones", Opening::kPushes, Closing::kToPushed, Kind::kBody, 17, "Part17"},
    {"ImpuestosCFD", "FinImpuestosCFD", Opening::kPushes, Closing::kPopToGlobal, Kind::kBody, 18, "Part18"},
    {"ImpuestosLocalesCFD", "FinImpuestosLocalesCFD", Opening::kPushes, Closing::kPopToGlobal, Kind::kBody, 19,
     "Part19"},
    {"Si", "FinSi", Opening::kPushes, Closing::kToPushed, Kind::kIf, 0, ""},
    {"Mientras", "FinMientras", Opening::kPushes, Closing::kToPushed, Kind::kWhile, 0, ""},
};
// Indices into kKeywords of the three openers found by first word rather than by whole line;
// Handle skips them in its exact-match loop, so they must follow the table's order.
constexpr size_t kProcedureKeyword = 4;
constexpr size_t kIfKeyword = 23;
constexpr size_t kWhileKeyword = 24;

// The section statements are filed into. `index` names its own list: the aBody list (0-based),
// the sub-list of aBody list 10, the procedure, or the block.
struct Section {
  Kind kind = Kind::kGlobal;
  size_t index = 0;
  std::string prefix;
};

// A section left by a pushing opener, and that opener.
struct OpenEntry {
  Section saved;
  size_t keyword;
  size_t origin;  // index of the opener's line
};

// Where "//" or "/*" starts outside quoted text, or npos.
size_t FindOutsideQuotes(std::string_view line, std::string_view mark) {
  // A quote opened by " or ' closes only at the same character, so marks inside either kind of
  // string are ignored; e.g. ? "a//b" // x finds the second "//", at 9. An unclosed quote hides
  // the rest of the line.
  char quote = 0;
  for (size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (line.substr(at, mark.size()) == mark) {
      return at;
    }
  }
  return std::string_view::npos;
}

std::string CompileFaultReason(const xbase::ErrorObject& error) {
  switch (error.general_code) {
    case xbase::ErrorCode::kNoFunction:
      return "la funci\xF3n " + error.operation + " no existe o no est\xE1 permitida en un formato";
    case xbase::ErrorCode::kComplexity: return "instrucci\xF3n demasiado compleja";
    case xbase::ErrorCode::kNoVarMethod:
      if (error.sub_code == xbase::kRefusedNameSubCode) {
        return "el miembro " + error.operation + " no est\xE1 permitido en un formato";
      }
      return "instrucci\xF3n mal escrita";
    default: return "instrucci\xF3n mal escrita";
  }
}

class Walker {
 public:
  Walker(const std::vector<std::string>& lines, const std::vector<LineOrigin>& origins, const ScriptAliases& aliases,
         const std::vector<std::string>& comm_repl, CompiledScript& script)
      : lines_(lines), origins_(origins), aliases_(aliases), comm_repl_(comm_repl), script_(script) {}

  void Run() {
    for (line_ = 0; line_ < lines_.size(); ++line_) Handle(TrimBlanks(lines_[line_]));
    for (size_t opener : comment_openers_) Fault(opener, "comentario \"/*\" sin su \"*/\"");
    for (const OpenEntry& entry : stack_) {
      Fault(entry.origin, std::string(kKeywords[entry.keyword].opener) + " sin su " + kKeywords[entry.keyword].closer);
    }
  }

 private:
  void Handle(std::string_view line) {
    if (line.empty()) return;
    if (FindOutsideQuotes(line, "/*") != std::string_view::npos) {
      comment_openers_.push_back(line_);
      return;
    }
    if (!comment_openers_.empty()) {
      if (line.find("*/") != std::string_view::npos) comment_openers_.pop_back();
      return;
    }
    const size_t comment = FindOutsideQuotes(line, "//");
    // A line with a // comment goes straight to Statement, so an opener or closer followed by a
    // comment is compiled as a statement, not recognized as a keyword.
    if (comment != std::string_view::npos) {
      Statement(TrimBlanks(line.substr(0, comment)));
      return;
    }
    // Openers and closers must fill the whole trimmed line and match case exactly; e.g. Partidas
    // opens the first aBody list, while partidas or Partidas x is an ordinary statement.
    for (size_t k = 0; k < std::size(kKeywords); ++k) {
      if (k == kProcedureKeyword || k == kIfKeyword || k == kWhileKeyword) continue;
      if (line == kKeywords[k].opener) return Open(k);
    }
    for (size_t k = 0; k < std::size(kKeywords); ++k) {
      if (line == kKeywords[k].closer) return Close(k);
    }
    // The three remaining openers take the text after their word; the slices skip exactly the
    // word's length (13, 2 and 8 characters), so Si x > 1 passes " x > 1" as the condition.
    const std::string word = VGETWORD(line);
    if (word == "Procedimiento") return OpenProcedure(line);
    if (word == "Si") return OpenBlock(kIfKeyword, line.substr(2));
    if (word == "Mientras") return OpenBlock(kWhileKeyword, line.substr(8));
    Statement(line);
  }

  // Each CFDiRelacionados opening appends a fresh entry, flagged true, to aBody list 10 and files
  // into that entry's sub-list, so two such sections keep separate sub-lists.
  void Open(size_t k) {
    const Keyword& keyword = kKeywords[k];
    Section section{keyword.kind, 0, keyword.prefix};
    if (keyword.kind == Kind::kBody) section.index = size_t(keyword.structure - 1);
    if (keyword.kind == Kind::kRelated) {
      std::vector<BodyEntry>& list10 = script_.body[9];
      list10.push_back(BodyEntry{{}, true, {}});
      section.index = list10.size() - 1;
    }
    Enter(k, std::move(section));
  }

  // The name is the text after the word with trailing blanks trimmed, empty when the line is only
  // the word; reusing a name clears that procedure's statements so the new body replaces the old.
  void OpenProcedure(std::string_view line) {
    const std::string name = line.size() > 13 ? std::string(TrimRight(line.substr(13))) : std::string();
    size_t index = script_.procedures.size();
    for (size_t i = 0; i < script_.procedures.size(); ++i) {
      if (script_.procedures[i].first == name) index = i;
    }
    if (index == script_.procedures.size()) {
      script_.procedures.emplace_back(name, std::vector<ScriptStatement>());
    } else {
      script_.procedures[index].second.clear();
    }
    Enter(kProcedureKeyword, Section{Kind::kProcedure, index, ""});
  }

  // Each Si or Mientras adds a block numbered by its position; a valid condition also files
  // :RunIf(n) or :RunWhile(n), n 1-based, into the enclosing section before the block is entered,
  // e.g. the third Si gives :RunIf(3).
  void OpenBlock(size_t k, std::string_view condition_text) {
    const bool is_if = k == kIfKeyword;
    std::vector<ScriptBlock>& blocks = is_if ? script_.ifs : script_.whiles;
    blocks.emplace_back();
    const size_t index = blocks.size() - 1;
    std::optional<ScriptStatement> condition = Prepare(condition_text, "", true);
    if (condition) {
      blocks[index].condition = std::move(*condition);
      ScriptStatement run = Origin();
      run.text = VTRANSCOMMAND((is_if ? ":RunIf(" : ":RunWhile(") + std::to_string(index + 1) + ")", comm_repl_);
      run.code = CompileFormatText(run.text);
      File(std::move(run));
    } else {
      // A faulty condition files no call, yet the block is still entered so its closer pairs up.
      blocks[index].condition = Origin();
    }
    // The block's statements take the prefix of the line-item section it stands in.
    Enter(k, Section{is_if ? Kind::kIf : Kind::kWhile, index, current_.prefix});
  }

  void Enter(size_t k, Section section) {
    if (kKeywords[k].opening == Opening::kPushes) stack_.push_back({current_, k, line_});
    current_ = std::move(section);
  }

  // Replacing closers return to global whatever is pushed, leaving the stack as it is.
  void Close(size_t k) {
    const Keyword& keyword = kKeywords[k];
    if (keyword.closing == Closing::kToGlobal) {
      current_ = Section{};
      return;
    }
    // A pushing closer with nothing pushed faults and falls back to global.
    if (stack_.empty()) {
      Fault(line_, std::string(keyword.closer) + " sin su " + keyword.opener);
      current_ = Section{};
      return;
    }
    if (stack_.back().keyword != k) {  // closes nothing that is open: the open block stays current
      Fault(line_, std::string(keyword.closer) + " sin su " + keyword.opener);
      return;
    }
    // kPopToGlobal discards the saved section, so statements after FinImpuestos go to the global
    // commands even when Impuestos opened inside another section.
    current_ = keyword.closing == Closing::kPopToGlobal ? Section{} : std::move(stack_.back().saved);
    stack_.pop_back();
  }

  void Statement(std::string_view text) {
    if (text.empty()) return;
    std::optional<ScriptStatement> statement = Prepare(text, current_.prefix, false);
    if (statement) File(std::move(*statement));
  }

  // The statement rewritten, translated and compiled; nothing when it is dropped or faulty.
  std::optional<ScriptStatement> Prepare(std::string_view text, const std::string& prefix, bool condition) {
    // The prefix is glued on without a separator, e.g. Part2 before each statement in Productos;
    // conditions are prepared with no prefix.
    std::string rewritten = prefix.empty() ? std::string(text) : prefix + std::string(text);
    rewritten = ReplaceCommands(rewritten, aliases_.commands);
    rewritten = ReplaceVars(rewritten, aliases_.vars);
    Translation translation = Translate(rewritten, comm_repl_);
    // Translation faults stop here; an empty result is a fault only for a condition, and an
    // ordinary statement that translates to nothing is dropped silently.
    if (translation.unclosed) {
      Fault(line_, "falta cerrar un par\xE9ntesis");
      return std::nullopt;
    }
    if (translation.trailing) {
      Fault(line_, "sobra texto despu\xE9s del par\xE9ntesis que cierra");
      return std::nullopt;
    }
    if (TrimBlanks(translation.text).empty()) {
      if (condition) Fault(line_, "falta la condici\xF3n");
      return std::nullopt;
    }
    ScriptStatement statement = Origin();
    statement.text = std::move(translation.text);
    // Compile errors become faults through CompileFaultReason; empty code, with or without an
    // error, drops the statement.
    xbase::GuardedStep(
        [&] { statement.code = CompileFormatText(statement.text); },
        [&](const xbase::ErrorRef& error) { Fault(line_, CompileFaultReason(*error)); });
    if (statement.code.empty()) return std::nullopt;
    return statement;
  }

  void File(ScriptStatement statement) {
    switch (current_.kind) {
      case Kind::kGlobal: script_.commands.push_back(std::move(statement)); break;
      case Kind::kTemplates: script_.templates.push_back(std::move(statement)); break;
      case Kind::kHeader: script_.header.push_back(std::move(statement)); break;
      case Kind::kFooter: script_.footer.push_back(std::move(statement)); break;
      case Kind::kBody: script_.body[current_.index].push_back(BodyEntry{std::move(statement), false, {}}); break;
      case Kind::kRelated: script_.body[9][current_.index].sublist.push_back(std::move(statement)); break;
      case Kind::kProcedure: script_.procedures[current_.index].second.push_back(std::move(statement)); break;
      case Kind::kIf: script_.ifs[current_.index].statements.push_back(std::move(statement)); break;
      case Kind::kWhile: script_.whiles[current_.index].statements.push_back(std::move(statement)); break;
    }
  }

  ScriptStatement Origin() const {
    ScriptStatement statement;
    if (line_ < origins_.size()) {
      statement.file = origins_[line_].file;
      statement.line = origins_[line_].line;
    }
    return statement;
  }

  // Faults carry the origin of the given line, not always the current one (unclosed openers report
  // their own), and that line's trimmed text.
  void Fault(size_t line, std::string reason) {
    ScriptFault fault;
    if (line < origins_.size()) {
      fault.file = origins_[line].file;
      fault.line = origins_[line].line;
    }
    fault.reason = std::move(reason);
    if (line < lines_.size()) fault.text = std::string(TrimBlanks(lines_[line]));
    script_.faults.push_back(std::move(fault));
  }

  static std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  }

  const std::vector<std::string>& lines_;
  const std::vector<LineOrigin>& origins_;
  const ScriptAliases& aliases_;
  const std::vector<std::string>& comm_repl_;
  CompiledScript& script_;
  size_t line_ = 0;
  Section current_;
  std::vector<OpenEntry> stack_;
  std::vector<size_t> comment_openers_;
};

}  // namespace

// Appends to script rather than resetting it; faulty statements are left out while the rest still
// compile.
void CompileScript(const std::vector<std::string>& lines, const std::vector<LineOrigin>& origins,
                   const ScriptAliases& aliases, const std::vector<std::string>& comm_repl, CompiledScript& script) {
  Walker(lines, origins, aliases, comm_repl, script).Run();
}

// Lines are joined with \r\n and each fault's text is indented four spaces; e.g. 23 faults list
// the first 20 and end with "... y 3 más.".
std::string FaultsMessage(std::string_view file_name, const std::vector<ScriptFault>& faults) {
  // A box stays readable: the first faults are listed, the count of the rest follows.
  constexpr size_t kListed = 20;
  std::string text = "El formato " + std::string(file_name) +
                     " tiene errores; estas l\xEDneas no se imprimir\xE1n:";
  for (size_t i = 0; i < faults.size() && i < kListed; ++i) {
    const ScriptFault& fault = faults[i];
    text += "\r\nL\xEDnea " + std::to_string(fault.line) + " de " + fault.file + ": " + fault.reason + "\r\n    " +
            fault.text;
  }
  if (faults.size() > kListed) text += "\r\n... y " + std::to_string(faults.size() - kListed) + " m\xE1s.";
  return text;
}

}  // namespace printing
