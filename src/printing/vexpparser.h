#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

// The rewriting of print-format statements before they are compiled: a small tokenizer and two
// text rewriters (command aliases and variable aliases), not an evaluator. Texts are code-page
// 1252 bytes. Nothing here fails on any text: what it does not understand comes back unchanged.
//
// Token scanner: separators are blank , % $ = and !; a bracket pair ( ) [ ] { } makes one token
// of everything up to its matching partner; a double quote or an apostrophe opens a quoted text
// that the same character closes, and quoted text belongs to the token it stands in. Deep
// brackets, open quotes and any byte are scanned without recursion.

namespace printing {

// A command alias: a pattern (the statement word, then placeholder, keyword, placeholder, ...)
// and the statement text that replaces a statement it selects.
struct CommandAlias {
  std::string pattern;
  std::string replacement;
  std::string first_word;                  // the pattern's first word in capitals
  std::vector<std::string> pattern_words;  // GetVars of the pattern
};
CommandAlias MakeCommandAlias(std::string pattern, std::string replacement);

// A variable alias: "<name>" in a statement becomes the value as text.
struct VarAlias {
  std::string name;
  xbase::Value value;
};

// The tokens of the text in order, each followed at once by the tokens inside its outermost
// brackets (at every depth an expression may nest, xbase::kMaxNesting); a lone ":" and empty
// tokens are left out.
void GetTokens(std::string_view text, std::vector<std::string>& tokens);
std::vector<std::string> GetVars(std::string_view text);
// Whether a token can be a name: not a positive number, not .OR./.AND., not starting with .T. or
// .F., no ":" and none of the brackets and quotes.
bool IsVar(std::string_view token);

// One part of GetExpr: a sub-expression text, or an operator (1 .AND., 2 .OR.).
struct ExprPart {
  std::string text;
  int operator_code = 0;  // 0 for a sub-expression
};
std::vector<ExprPart> GetExpr(std::string_view text);
std::string AddNoNILToVars(std::string_view text);

// Command-alias rewriting: the first alias whose statement word is the statement's first word
// (case ignored) gives the new text; every placeholder is replaced by the statement's value
// that follows the placeholder's keyword (blank when the keyword is missing).
std::string ReplaceCommands(std::string_view text, const std::vector<CommandAlias>& aliases);
// Variable-alias rewriting: "<name>" (case ignored, outside quoted text) becomes the alias's
// value as text; a callable value is called with `cargo`. Other text is copied unchanged.
std::string ReplaceVars(std::string_view text, const std::vector<VarAlias>& aliases, const xbase::Value& cargo = {});

// Text helpers shared by the script reader and compiler.
std::string_view TrimBlanks(std::string_view text);           // blanks and tabs, both ends
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
bool SameTextIgnoringCase(std::string_view left, std::string_view right);

}  // namespace printing

// VGETWORD(cText, nAt = 1, cChar = " "): from position nAt skips blanks, then answers the
// characters up to (not including) the first cChar or the end.
std::string VGETWORD(std::string_view cText, int nAt = 1, std::string_view cChar = " ");
// VFIRSTWORD(cText, nAt = 1, cChar = " "): the run of cChar characters that begins at nAt.
std::string VFIRSTWORD(std::string_view cText, int nAt = 1, std::string_view cChar = " ");

// The language's VExpParser object: members cText (the text methods work on when called
// without one) and Cargo (handed to callable alias values); methods New, GetTokens, GetVars,
// GetExpr, IsVar, AddNoNILToVars, ReplaceVars and ReplaceCommands. Alias lists are arrays of
// {pattern or name, replacement or value} pairs.
class VExpParser : public xbase::Object {
 public:
  VExpParser();
  static std::shared_ptr<const xbase::ClassInfo> Class();
};

// Registers VGETWORD, VFIRSTWORD and the constructor VEXPPARSER([cText]) in both registries.
void RegisterExpParserFunctions();
