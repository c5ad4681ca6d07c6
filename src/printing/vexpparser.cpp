/*
 * Splits print-format statement text into tokens, variable names and .AND./.OR. parts, and
 * rewrites statements by alias. A command alias swaps a statement for its replacement text with
 * the placeholders filled in. A variable alias swaps a "<name>" mark for its value as text.
 * ScanToken reads one token at a time; ForEachToken drives it for GetTokens, GetVars and
 * ReplaceCommands and also walks into bracket contents, while GetExpr feeds AddNoNILToVars.
 * Scripts reach the same functions through the VEXPPARSER class, whose methods use the object's
 * cText when their text argument is nil and pass its Cargo to block aliases.
 */
#include "printing/vexpparser.h"

#include <algorithm>
#include <utility>

#include "helpers/vtoolsstring.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/parser.h"
#include "platform/xbase/registry.h"

namespace printing {
namespace {

using xbase::Value;

// Separators end a token at bracket level zero outside quotes and are skipped between tokens.
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '%' || c == '$' || c == '=' || c == '!'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }
bool IsOpening(char c) { return c == '(' || c == '[' || c == '{'; }
bool IsClosing(char c) { return c == ')' || c == ']' || c == '}'; }
bool IsBracket(char c) { return IsOpening(c) || IsClosing(c); }
// Gives the matching bracket of each bracket kind; any other character, '}' included, gives '{'.
char PartnerOf(char c) {
  switch (c) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case ')': return '(';
    case ']': return '[';
    default: return '{';
  }
}

// One token from `at`, which is moved past it.
std::string_view ScanToken(std::string_view text, size_t& at) {
  while (at < text.size() && IsSeparator(text[at])) ++at;
  // Leading separators are skipped first, so an empty token comes back only when nothing but
  // separators was left and `at` has reached the end.
  const size_t start = at;
  char quote = 0;
  char opening = 0;
  int level = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
      ++at;
      continue;
    }
    // Quotes are tested before brackets, so a bracket inside a quoted text neither opens nor
    // closes a level.
    if (IsQuote(c)) {
      quote = c;
      ++at;
      continue;
    }
    // Only the kind of the first opening bracket is counted, and other kinds inside it are plain
    // characters. The token ends right after the bracket that brings the level back to zero, so
    // "Say(a,b)c" gives "Say(a,b)" and then "c". An unbalanced bracket runs the token to the end
    // of the text.
    if (level > 0) {
      ++at;
      if (c == opening) ++level;
      if (c == PartnerOf(opening) && --level == 0) break;
      continue;
    }
    if (IsOpening(c)) {
      opening = c;
      level = 1;
      ++at;
      continue;
    }
    if (IsSeparator(c)) break;
    ++at;
  }
  return text.substr(start, at - start);
}

// The text inside a token's outermost brackets: from after the first opening partner of its last
// character (a closing bracket) up to that character.
std::string_view InnerText(std::string_view token) {
  // Only a token ending in a closing bracket has inner text: "Say( a, b )" gives " a, b ", and
  // "()" gives an empty view.
  if (token.empty() || !IsClosing(token.back())) return {};
  // The first partner is used, so "f(g(x))" gives "g(x)", whose own inner text is found on a later
  // scan.
  const size_t open = token.find(PartnerOf(token.back()));
  if (open == std::string_view::npos || open + 1 >= token.size()) return {};
  return token.substr(open + 1, token.size() - open - 2);
}

std::string Upper(std::string_view text) { return xbase::UpperName(text); }

// The value of a variable alias as statement text.
std::string AliasValueText(const Value& value, const Value& cargo) {
  switch (value.type()) {
    case xbase::Type::kText: return value.text();
    case xbase::Type::kNil: return {};
    case xbase::Type::kBlock: {
      // A block alias is called with the cargo as its one argument, and its answer is converted by
      // the same rules. An answer that is itself a block gives empty text, so a block leads to at
      // most one call.
      const Value answer = value.block().Call(std::span<const Value>(&cargo, 1));
      return answer.is_block() ? std::string() : AliasValueText(answer, cargo);
    }
    case xbase::Type::kDate: return xbase::DateToText(value.date());
    case xbase::Type::kLogical: return value.logical() ? "True" : "False";
    case xbase::Type::kNumber: return VSTR(value);
    default: return {};
  }
}

// The element at `index`, extended while the element after it is a lone "+": " + " and the
// element after the "+" are appended. `index` ends at the last element taken.
template <class Text>
std::string Joined(const std::vector<Text>& items, size_t& index) {
  // From index 0, {"a", "+", "b", "c"} gives "a + b" and leaves index at 2; a "+" that is the last
  // item is not taken.
  std::string joined(items[index]);
  while (index + 2 < items.size() && items[index + 1] == "+") {
    joined += " + ";
    joined += items[index + 2];
    index += 2;
  }
  return joined;
}

// Hands `take` each token GetTokens lists, as a view into `text`. Depth-first without recursion:
// each frame scans one text; a token with brackets pushes a frame over its inner text, which is
// finished before the outer scan goes on. Brackets nested deeper than an expression may nest
// (xbase::kMaxNesting) are not looked into: a statement holding them does not compile, and
// scanning every level of a long run of brackets again took time by the square of its length.
template <class Take>
void ForEachToken(std::string_view text, Take&& take) {
  struct Frame {
    std::string_view text;
    size_t at = 0;
  };
  std::vector<Frame> frames{{text, 0}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.at >= frame.text.size()) {
      frames.pop_back();
      continue;
    }
    const std::string_view token = ScanToken(frame.text, frame.at);
    // This empty token means the frame's remaining text was all separators; the next turn pops the
    // frame.
    if (token.empty()) continue;
    if (token != ":") take(token);
    const std::string_view inner = InnerText(token);
    // The bracket token is handed on before its inner tokens, so "A(b(c)) d" gives "A(b(c))",
    // "b(c)", "c", then "d". `frame` is not used after push_back, which may move the stack. The
    // limit counts the frames on the stack, the outer text's frame included.
    if (!inner.empty() && frames.size() <= size_t(xbase::kMaxNesting)) frames.push_back({inner, 0});
  }
}

}  // namespace

// Strips only spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

// Replaces non-overlapping occurrences from left to right without searching the inserted text
// again: ReplaceAll("aaa", "aa", "b") gives "ba". An empty `from` leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) return std::string(text);
  size_t at = 0;
  for (size_t found; (found = text.find(from, at)) != std::string_view::npos; at = found + from.size()) {
    out.append(text, at, found - at);
    out += to;
  }
  out.append(text, at);
  return out;
}

bool SameTextIgnoringCase(std::string_view left, std::string_view right) { return xbase::NameEqual()(left, right); }

// Both first_word and pattern_words read the pattern before it is moved into the alias. first_word
// is the key that ReplaceCommands compares with a statement's upper-cased leading word.
CommandAlias MakeCommandAlias(std::string pattern, std::string replacement) {
  CommandAlias alias;
  alias.first_word = Upper(VGETWORD(pattern));
  alias.pattern_words = GetVars(pattern);
  alias.pattern = std::move(pattern);
  alias.replacement = std::move(replacement);
  return alias;
}

// Appends to `tokens` without clearing it, taking tokens at every bracket depth in ForEachToken's
// order and leaving out the ":" tokens.
void GetTokens(std::string_view text, std::vector<std::string>& tokens) {
  ForEachToken(text, [&](std::string_view token) { tokens.emplace_back(token); });
}

// "nTotal" is a variable, while "12", ".and.", ".T.", "x[1]", "a:b" and "'a'" are not.
bool IsVar(std::string_view token) {
  for (char c : token) {
    if (c == ':' || IsBracket(c) || IsQuote(c)) return false;
  }
  const std::string upper = Upper(token);
  const Value number = xbase::TextToNumber(upper);
  // TextToNumber reads the upper-cased token; only a number above zero counts as a literal here.
  if (number.is_number() && number.number() > 0) return false;
  if (upper == ".OR." || upper == ".AND.") return false;
  if (upper.starts_with(".T.") || upper.starts_with(".F.")) return false;
  return true;
}

// "Say( nRow, 'x' )" gives {"nRow"}: the whole call holds brackets, and the quoted text holds
// quotes.
std::vector<std::string> GetVars(std::string_view text) {
  std::vector<std::string> vars;
  ForEachToken(text, [&](std::string_view token) {
    if (IsVar(token)) vars.emplace_back(token);
  });
  return vars;
}

// Splits at top-level " .OR." and " .AND." (the space is required; the case is not). Operators
// become parts with empty text and code 1 for .AND. or 2 for .OR. Text parts lose their leading
// spaces only. "a > 1 .AND. b" gives {"a > 1"}, {.AND.}, {"b"}.
std::vector<ExprPart> GetExpr(std::string_view text) {
  std::vector<ExprPart> parts;
  size_t start = 0;
  char quote = 0;
  int level = 0;
  auto add_part = [&](size_t end) {
    size_t from = start;
    while (from < end && text[from] == ' ') ++from;
    parts.push_back({std::string(text.substr(from, end - from)), 0});
  };
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (IsQuote(c)) {
      quote = c;
    } else if (IsOpening(c)) {
      ++level;
    } else if (IsClosing(c)) {
      // A stray closing bracket at level zero is ignored, so the level never goes below zero.
      if (level > 0) --level;
    } else if (c == ' ' && level == 0) {
      const std::string_view rest = text.substr(at + 1);
      int code = 0;
      size_t length = 0;
      if (rest.size() >= 4 && Upper(rest.substr(0, 4)) == ".OR.") {
        code = 2;
        length = 4;
      } else if (rest.size() >= 5 && Upper(rest.substr(0, 5)) == ".AND.") {
        code = 1;
        length = 5;
      }
      if (code != 0) {
        add_part(at);
        parts.push_back({{}, code});
        start = at + 1 + length;
        // `at` is set one before the new start because the loop's ++at resumes the scan on the
        // first character after the operator.
        at = start - 1;
      }
    }
  }
  // The last part is always added, so empty text gives one empty part and a trailing operator
  // gives an empty part after it.
  add_part(text.size());
  return parts;
}

// Guards each part by the variables in it: "nA .OR. lB" gives "( nA != NIL .AND. nA ) .OR. ( lB !=
// NIL .AND. lB )". A part without variables is copied as it is.
std::string AddNoNILToVars(std::string_view text) {
  std::string out;
  for (const ExprPart& part : GetExpr(text)) {
    if (part.operator_code != 0) {
      out += part.operator_code == 1 ? " .AND. " : " .OR. ";
      continue;
    }
    const std::vector<std::string> vars = GetVars(part.text);
    if (vars.empty()) {
      out += part.text;
      continue;
    }
    out += "( ";
    // Each occurrence of a variable is tested, so a name used twice is tested twice.
    for (const std::string& var : vars) out += var + " != NIL .AND. ";
    out += part.text + " )";
  }
  return out;
}

// Only the first alias whose first word matches is used. Its pattern words alternate keyword and
// placeholder. With pattern "PRINT cText AT nRow" and replacement "Say( nRow, cText )", the
// statement "print 'Hi' at 5" becomes "Say( 5, 'Hi' )".
std::string ReplaceCommands(std::string_view text, const std::vector<CommandAlias>& aliases) {
  if (text.empty()) return {};
  const std::string word = Upper(VGETWORD(text));
  const CommandAlias* alias = nullptr;
  for (const CommandAlias& candidate : aliases) {
    if (candidate.first_word == word) {
      alias = &candidate;
      break;
    }
  }
  if (alias == nullptr) return std::string(text);
  const std::vector<std::string>& words = alias->pattern_words;
  std::vector<std::string_view> tokens;
  ForEachToken(text, [&](std::string_view token) { tokens.push_back(token); });
  std::string result = alias->replacement;
  // Each turn takes one keyword and its placeholder; a trailing keyword without a placeholder is
  // ignored.
  for (size_t i = 0; i + 1 < words.size();) {
    // A keyword that is missing, or that is the last token, leaves the value empty, so its
    // placeholder is erased from the replacement.
    size_t found = tokens.size();
    for (size_t j = 0; j < tokens.size(); ++j) {
      if (SameTextIgnoringCase(tokens[j], words[i])) {
        found = j;
        break;
      }
    }
    size_t placeholder_end = i + 1;
    const std::string placeholder = Joined(words, placeholder_end);
    std::string value;
    if (found + 1 < tokens.size()) {
      size_t value_end = found + 1;
      value = Joined(tokens, value_end);
    }
    // Every occurrence of the placeholder's text in the replacement is swapped for the value.
    result = ReplaceAll(result, placeholder, value);
    i = placeholder_end + 1;
  }
  return result;
}

// Swaps each "<name>" outside quotes for the text of the first alias with that name, ignoring
// case; names with no alias stay as written. "x=<Total>+1" with Total bound to 5 becomes "x="
// followed by VSTR's text of 5 and then "+1".
std::string ReplaceVars(std::string_view text, const std::vector<VarAlias>& aliases, const Value& cargo) {
  std::string source(text);
  source += '!';  // the end mark closes the last token
  std::string result;
  result.reserve(source.size());
  std::string token;
  char quote = 0;
  bool name_mode = false;
  bool complete = false;
  for (const char c : source) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      result += c;
      continue;
    }
    if (IsQuote(c)) {
      quote = c;
      result += c;
      continue;
    }
    // The angle marks toggle name mode; between them every character, separators included, belongs
    // to the name.
    if (c == '<' || c == '>') {
      if (c == '<' && !name_mode) token.clear();
      name_mode = !name_mode;
      token += c;
      result += c;
      if (c == '>') complete = true;
      continue;
    }
    if (name_mode) {
      token += c;
      result += c;
      continue;
    }
    // After '>' the name is complete, and the next character, whatever it is, closes it and
    // reaches the alias lookup below.
    if (!IsSeparator(c) && !IsBracket(c) && !complete) {
      token += c;
      result += c;
      continue;
    }
    // The ends_with test makes sure the name is still the tail of the output, because only then
    // can resize remove exactly those characters.
    if (token.size() >= 2 && token.front() == '<' && token.back() == '>' && result.ends_with(token)) {
      const std::string_view name(token.data() + 1, token.size() - 2);
      for (const VarAlias& alias : aliases) {
        if (!alias.name.empty() && SameTextIgnoringCase(alias.name, name)) {
          result.resize(result.size() - token.size());
          result += AliasValueText(alias.value, cargo);
          break;
        }
      }
    }
    token.clear();
    complete = false;
    result += c;
  }
  result.pop_back();  // the end mark
  return result;
}

}  // namespace printing

// nAt is 1-based and values of 1 or below mean the start. Leading spaces are skipped and the text
// up to the first cChar is returned, or all of the rest when cChar is empty or absent: ("  PRINT
// x", 1, " ") gives "PRINT".
std::string VGETWORD(std::string_view cText, int nAt, std::string_view cChar) {
  size_t at = nAt > 1 ? size_t(nAt - 1) : 0;
  if (at >= cText.size()) return {};
  while (at < cText.size() && cText[at] == ' ') ++at;
  const std::string_view rest = cText.substr(at);
  const size_t end = cChar.empty() ? std::string_view::npos : rest.find(cChar);
  return std::string(rest.substr(0, end));
}

// Returns the run of repeated cChar starting at nAt: ("--ab", 1, "-") gives "--", and a text not
// starting with cChar there gives "".
std::string VFIRSTWORD(std::string_view cText, int nAt, std::string_view cChar) {
  size_t at = nAt > 1 ? size_t(nAt - 1) : 0;
  if (cChar.empty() || at >= cText.size()) return {};
  const size_t start = at;
  while (at < cText.size() && cText.substr(at, cChar.size()) == cChar) at += cChar.size();
  return std::string(cText.substr(start, at - start));
}

namespace {

using xbase::MemberType;
using xbase::Value;
using Args = std::span<const Value>;

const Value& Arg(Args args, size_t index) {
  // A missing argument reads as nil; the static keeps the returned reference valid after the call.
  static const Value nil{};
  return index < args.size() ? args[index] : nil;
}

// The text argument, or the parser's cText when the argument is nil.
std::string TextOrOwn(xbase::Object& self, Args args, size_t index) {
  const Value& value = Arg(args, index);
  if (value.is_nil()) return self.Get("cText").text();
  // A text argument that is neither nil nor text raises an argument error naming VEXPPARSER.
  if (!value.is_text()) xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "VEXPPARSER", {value});
  return value.text();
}

Value TextArray(const std::vector<std::string>& texts) {
  Value array = Value::NewArray();
  for (const std::string& text : texts) array.array().push_back(Value::Text(text));
  return array;
}

// The pairs of an alias array: elements that are arrays of at least one element.
template <class Each>
void ForEachPair(const Value& data, Each each) {
  // A pair whose first element is not text gets an empty name, which ReplaceVars never matches; a
  // one-element pair has a nil value.
  if (!data.is_array()) return;
  for (const Value& pair : data.array()) {
    if (!pair.is_array() || pair.array().empty()) continue;
    const Value& first = pair.array()[0];
    each(first.is_text() ? first.text() : std::string(), pair.array().size() > 1 ? pair.array()[1] : Value());
  }
}

}  // namespace

VExpParser::VExpParser() : Object(Class()) {}

std::shared_ptr<const xbase::ClassInfo> VExpParser::Class() {
  using O = xbase::Object;
  // The class description is built once, on the first call, and shared by every parser.
  static const auto info =
      xbase::ClassBuilder<VExpParser>("VEXPPARSER")
          .Data("cText", MemberType::kText, Value::Text(""))
          .Data("Cargo", MemberType::kAny)
          .Method("New", [](O& o, Args a) {
            // A nil argument stores empty text, and the method answers the object itself.
            o.Set("cText", Arg(a, 0).is_nil() ? Value::Text("") : Arg(a, 0));
            return Value::FromObject(o.shared_from_this());
          })
          .Method("GetTokens", [](O& o, Args a) {
            std::vector<std::string> tokens;
            printing::GetTokens(TextOrOwn(o, a, 0), tokens);
            // Tokens are appended to the array given as the second argument, or to a new array
            // when it is not an array.
            Value list = Arg(a, 1).is_array() ? Arg(a, 1) : Value::NewArray();
            for (std::string& token : tokens) list.array().push_back(Value::Text(std::move(token)));
            return list;
          })
          .Method("GetVars", [](O& o, Args a) { return TextArray(printing::GetVars(TextOrOwn(o, a, 0))); })
          .Method("GetExpr", [](O& o, Args a) {
            Value list = Value::NewArray();
            for (const printing::ExprPart& part : printing::GetExpr(TextOrOwn(o, a, 0))) {
              // Operators are answered as the numbers 1 (.AND.) and 2 (.OR.), and text parts as
              // text.
              list.array().push_back(part.operator_code != 0 ? Value::Integer(part.operator_code)
                                                              : Value::Text(part.text));
            }
            return list;
          })
          .Method("IsVar", [](O&, Args a) {
            // An argument that is not text answers .F. rather than raising an error.
            return Value::Logical(Arg(a, 0).is_text() && printing::IsVar(Arg(a, 0).text()));
          })
          .Method("AddNoNILToVars", [](O& o, Args a) { return Value::Text(printing::AddNoNILToVars(TextOrOwn(o, a, 0))); })
          .Method("ReplaceVars", [](O& o, Args a) {
            std::vector<printing::VarAlias> aliases;
            ForEachPair(Arg(a, 1), [&](std::string name, const Value& value) {
              // Alias names are trimmed of spaces and tabs, and the object's Cargo is the argument
              // handed to block aliases.
              aliases.push_back({std::string(printing::TrimBlanks(name)), value});
            });
            return Value::Text(printing::ReplaceVars(TextOrOwn(o, a, 0), aliases, o.Get("Cargo")));
          })
          .Method("ReplaceCommands", [](O& o, Args a) {
            std::vector<printing::CommandAlias> aliases;
            ForEachPair(Arg(a, 1), [&](std::string pattern, const Value& replacement) {
              // A replacement that is not text counts as empty text.
              aliases.push_back(printing::MakeCommandAlias(
                  std::move(pattern), replacement.is_text() ? replacement.text() : std::string()));
            });
            return Value::Text(printing::ReplaceCommands(TextOrOwn(o, a, 0), aliases));
          })
          .Build();
  return info;
}

// A position argument: 1 when nil, kept within what an int holds.
static int PositionArg(const xbase::Call& call, size_t index) {
  // 0.5 and NaN give 1, 3.7 gives 3, and anything above 1e9 gives 1e9.
  const double number = call.NumberOr(index, 1);
  return number >= 1 ? int(std::min(number, 1e9)) : 1;
}

void RegisterExpParserFunctions() {
  using xbase::Call;
  using xbase::Safety;
  xbase::RegisterFunction("VGETWORD", 3, Safety::kSafe, [](Call& call) {
    call.result() = Value::Text(VGETWORD(call.Text(0), PositionArg(call, 1), call.TextOr(2, " ")));
  });
  xbase::RegisterFunction("VFIRSTWORD", 3, Safety::kSafe, [](Call& call) {
    call.result() = Value::Text(VFIRSTWORD(call.Text(0), PositionArg(call, 1), call.TextOr(2, " ")));
  });
  // A nil argument keeps the empty cText the class starts with.
  xbase::RegisterFunction("VEXPPARSER", 1, Safety::kSafe, [](Call& call) {
    auto parser = std::make_shared<VExpParser>();
    if (!call.arg(0).is_nil()) parser->Set("cText", call.arg(0));
    call.result() = Value::FromObject(parser);
  });
}
