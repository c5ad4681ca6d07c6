/*
 * Turns the texts typed into the filter bar's columns into one xBase filter expression, and builds
 * the key and value texts for seeking on a column. BuildColumnFilter walks the columns, and
 * ColumnCondition picks a builder by field type. Text columns go through GETFILTEREXPRESSION,
 * which splits on the delimiter and fills each piece into a pattern; FillPattern then replaces its
 * kFilterPlaceholder with a literal. Typed values reach the filter expressions only as literals
 * made by Operand. GETFILTEREXPRESSION and VRENFIELD are also registered as language functions.
 */
#include "screen/data/dataset_filters.h"

#include <utility>

#include "platform/xbase/dates.h"
#include "platform/xbase/expression_text.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/registry.h"
#include "platform/xbase/text1252.h"
#include "platform/xbase/value.h"
#include "screen/data/vrenfield.h"

namespace {

std::string UpperFilterText(std::string_view text) {
  std::string upper(text);
  xbase::UpperInPlace(upper);
  return upper;
}

// The literal of a value, in parentheses when it is not one literal (a text holding all three
// delimiters comes back as pieces joined with +), so that it stays one operand.
std::string Operand(const xbase::Value& value) {
  std::string literal = xbase::ToExpressionText(value);
  // A single literal is the text plus its two delimiters; any other length means ToExpressionText
  // returned a joined form. Parentheses keep that form one operand next to a comparison or "$".
  if (value.is_text() && literal.size() != value.text().size() + 2) return "(" + literal + ")";
  return literal;
}

std::string TextOperand(std::string_view text) { return Operand(xbase::Value::Text(text)); }

// An empty delimiter yields the whole text as one piece. Otherwise "a;;b;" gives "a", "", "b" and
// "", and the empty pieces later give no condition.
std::vector<std::string_view> SplitAt(std::string_view text, std::string_view delimiter) {
  std::vector<std::string_view> pieces;
  if (delimiter.empty()) return {text};
  for (;;) {
    size_t at = text.find(delimiter);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + delimiter.size());
  }
  pieces.push_back(text);
  return pieces;
}

// An empty piece adds neither itself nor a joiner, so empty conditions drop out without leaving a
// dangling operator.
void JoinTo(std::string& expression, std::string_view joiner, const std::string& piece) {
  if (piece.empty()) return;
  if (!expression.empty()) {
    expression += ' ';
    expression += joiner;
    expression += ' ';
  }
  expression += piece;
}

// Each bound compares only as many leading characters of the field as it has. "a:mo" yields
// Upper(Left(F, 1)) >= the literal of "A" .And. Upper(Left(F, 2)) <= that of "MO", so a value
// starting "MOZ" still falls inside.
std::string RangeCondition(std::string_view field, std::string_view low, std::string_view high) {
  auto first_chars = [&](std::string_view bound) {
    return "Upper(Left(" + std::string(field) + ", " + std::to_string(bound.size()) + "))";
  };
  return "(" + first_chars(low) + " >= " + TextOperand(UpperFilterText(low)) + " .And. " + first_chars(high) +
         " <= " + TextOperand(UpperFilterText(high)) + ")";
}

// One piece (no range): the pattern filled with it, or the default contains test.
std::string PieceCondition(std::string_view field, std::string_view pattern, std::string_view piece) {
  // With the caller's pattern the piece goes in as given. The default contains test upper-cases
  // it, because that test compares with Upper(field).
  if (piece.empty()) return "";
  if (pattern.empty()) return FillPattern(ContainsPattern(field), UpperFilterText(piece));
  return FillPattern(pattern, piece);
}


// The text is upper-cased first. A leading "%" alone picks ends-with, a trailing one alone picks
// begins-with, and both or neither pick contains: "%ab" tests the end for "AB". A lone "%" counts
// as leading only, leaves an empty text and so gives no condition.
std::string TextColumnCondition(const ColumnFilter& column) {
  std::string text = UpperFilterText(column.typed);
  const bool leading = !text.empty() && text.front() == '%';
  const bool trailing = text.size() > 1 && text.back() == '%';
  std::string pattern;
  if (leading && !trailing) {
    pattern = EndsPattern(column.field);
  } else if (trailing && !leading) {
    pattern = BeginsPattern(column.field);
  } else {
    pattern = ContainsPattern(column.field);
  }
  if (leading) text.erase(0, 1);
  if (trailing && !text.empty()) text.pop_back();
  std::string condition = GETFILTEREXPRESSION(text, column.field, ";", ".And.", pattern);
  // The result is parenthesised so that its .Or. parts cannot mix with the .AND. that joins the
  // columns.
  return condition.empty() ? "" : "(" + condition + ")";
}

// "<=5" gives "F <= " and the literal of 5. Without a sign "=" is used, and "<>" is accepted as a
// sign for numbers.
std::string NumberColumnCondition(const ColumnFilter& column) {
  std::string sign = FilterCellSign(column.typed, true);
  std::string_view rest = std::string_view(column.typed).substr(sign.size());
  if (sign.empty()) sign = "=";
  return column.field + " " + sign + " " + Operand(xbase::TextToNumber(rest));
}

// Dates take "<", "<=", ">" and ">=", but not "<>"; the rest is read by xbase::TextToDate.
std::string DateColumnCondition(const ColumnFilter& column) {
  std::string sign = FilterCellSign(column.typed, false);
  std::string_view rest = std::string_view(column.typed).substr(sign.size());
  if (sign.empty()) sign = "=";
  return column.field + " " + sign + " " + Operand(xbase::Value::FromDate(xbase::TextToDate(rest)));
}

std::string LogicalColumnCondition(const ColumnFilter& column) {
  // An empty text, or one not starting with "N" in either case, keeps the rows where the field is
  // true; "n" or "No" gives "!F".
  const bool wanted = column.typed.empty() || xbase::UpperByte(static_cast<unsigned char>(column.typed[0])) != 'N';
  return wanted ? column.field : "!" + column.field;
}

// A column's own filter_eval takes precedence over its type and gets the typed text as it was, not
// upper-cased. A column without a field, or of another type, gives "", which JoinTo drops.
std::string ColumnCondition(const ColumnFilter& column) {
  if (!column.filter_eval.empty()) return FillPattern(column.filter_eval, column.typed);
  if (column.field.empty()) return "";
  switch (column.field_type) {
    case 'C':
    case 'M':
    case 'V':
      return TextColumnCondition(column);
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
      return NumberColumnCondition(column);
    case 'D':
      return DateColumnCondition(column);
    case 'L':
      return LogicalColumnCondition(column);
    default:
      return "";
  }
}

bool IsTimestamp(char type) { return type == 'T' || type == '@'; }

}  // namespace

// Only a leading "<" or ">" starts a sign; an "=" or, when allowed, the ">" of "<>" may follow.
// ">=3" gives ">=", "<>3" gives "<>" or "<", and "=3" gives "".
std::string FilterCellSign(std::string_view typed, bool allow_unequal) {
  if (typed.empty() || (typed[0] != '<' && typed[0] != '>')) return "";
  std::string sign(1, typed[0]);
  if (typed.size() > 1 && (typed[1] == '=' || (allow_unequal && typed[0] == '<' && typed[1] == '>'))) {
    sign += typed[1];
  }
  return sign;
}

// "$" is the xBase substring test: the placeholder's text must occur in the upper-cased field.
std::string ContainsPattern(std::string_view field) {
  return std::string(kFilterPlaceholder) + " $ Upper(" + std::string(field) + ")";
}

std::string BeginsPattern(std::string_view field) {
  return "Left(Upper(" + std::string(field) + "), Len(" + std::string(kFilterPlaceholder) + ")) == " +
         std::string(kFilterPlaceholder);
}

// RTrim drops the blanks that pad a fixed-width field, so the last typed characters meet the last
// stored ones.
std::string EndsPattern(std::string_view field) {
  return "Right(RTrim(Upper(" + std::string(field) + ")), Len(" + std::string(kFilterPlaceholder) + ")) == " +
         std::string(kFilterPlaceholder);
}

// Every placeholder gets the same operand, made once; a pattern without a placeholder comes back
// unchanged.
std::string FillPattern(std::string_view pattern, std::string_view value) {
  const std::string operand = TextOperand(value);
  std::string filled;
  for (;;) {
    size_t at = pattern.find(kFilterPlaceholder);
    if (at == std::string_view::npos) break;
    filled += pattern.substr(0, at);
    filled += operand;
    pattern.remove_prefix(at + kFilterPlaceholder.size());
  }
  filled += pattern;
  return filled;
}

// Pieces separated by the delimiter are joined with the operator. A piece with "," becomes its
// parts' conditions joined by .Or. in parentheses, so "ab,cd;ef" gives (AB .Or. CD) .And. EF in
// the pattern's form. A piece with ":" becomes a range split at its first colon.
std::string GETFILTEREXPRESSION(std::string_view cVal, std::string_view cField, std::string_view cDelimiter,
                                std::string_view cOperator, std::string_view cFilter) {
  std::string expression;
  for (std::string_view piece : SplitAt(cVal, cDelimiter)) {
    if (size_t colon = piece.find(':'); colon != std::string_view::npos) {
      JoinTo(expression, cOperator, RangeCondition(cField, piece.substr(0, colon), piece.substr(colon + 1)));
      // A range ends the scan, so pieces after it are not read.
      break;
    }
    if (piece.find(',') != std::string_view::npos) {
      std::string alternatives;
      for (std::string_view part : SplitAt(piece, ",")) {
        JoinTo(alternatives, ".Or.", PieceCondition(cField, cFilter, part));
      }
      if (!alternatives.empty()) JoinTo(expression, cOperator, "(" + alternatives + ")");
      continue;
    }
    JoinTo(expression, cOperator, PieceCondition(cField, cFilter, piece));
  }
  return expression;
}

// The original filter is parenthesised so its own .Or. stays inside it; columns with nothing typed
// are skipped.
std::string BuildColumnFilter(std::string_view org_filter, const std::vector<ColumnFilter>& columns) {
  std::string expression;
  if (!org_filter.empty()) expression = "(" + std::string(org_filter) + ")";
  for (const ColumnFilter& column : columns) {
    if (column.typed.empty()) continue;
    JoinTo(expression, ".AND.", ColumnCondition(column));
  }
  return expression;
}

// Builds the key an order must have for seeking on the column. ("NAME", 'C') gives "Upper( NAME )"
// and ('N', 8, 2) gives "StrZero( F, 8, 2 )". A type not listed and not a timestamp gives "".
std::string SeekKeyExpression(std::string_view field, char type, int length, int decimals) {
  const std::string name(field);
  switch (type) {
    case 'C':
    case 'M':
    case 'G':
    case 'V':
      return "Upper( " + name + " )";
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
      return "StrZero( " + name + ", " + std::to_string(length) + ", " + std::to_string(decimals) + " )";
    case 'D':
      return "Dtos( " + name + " )";
    case 'L':
      return "iif( " + name + ",'1', '0' )";
    default:
      return IsTimestamp(type) ? "HB_TtoS( " + name + " )" : "";
  }
}

// Builds the text compared with such a key. Numbers keep only digits and ".", so "12.5 kg" becomes
// "12.5". Dates and timestamps give an expression comparing as many leading characters of the
// displayed value as were typed. Logicals give "1" when the upper-cased text occurs in "1YTSO",
// else "0".
std::string SeekValueText(std::string_view field, char type, std::string_view typed) {
  const std::string text = UpperFilterText(typed);
  const std::string name(field);
  switch (type) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B': {
      std::string digits;
      for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '.') digits += c;
      }
      return digits;
    }
    case 'D':
      return "Left( Dtoc( " + name + " ), " + std::to_string(text.size()) + " ) == " + TextOperand(text);
    case 'L':
      return !text.empty() && std::string_view("1YTSO").find(text) != std::string_view::npos ? "1" : "0";
    default:
      if (IsTimestamp(type)) {
        return "Left( HB_TtoC( " + name + " ), " + std::to_string(text.size()) + " ) == " + TextOperand(text);
      }
      return text;
  }
}

void RegisterDataSetFunctions() {
  using xbase::Call;
  using xbase::Safety;
  // The optional arguments default to ";" between pieces, ".And." between conditions and "" for
  // the contains test.
  xbase::RegisterFunction("GETFILTEREXPRESSION", 5, Safety::kSafe, [](Call& call) {
    call.result() = xbase::Value::Text(GETFILTEREXPRESSION(call.Text(0), call.Text(1), call.TextOr(2, ";"),
                                                           call.TextOr(3, ".And."), call.TextOr(4, "")));
  });
  // Each element of the second argument must be an array whose first two entries are texts; any
  // other element raises the call's argument error.
  xbase::RegisterFunction("VRENFIELD", 2, Safety::kFullOnly, [](Call& call) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const xbase::Value& pair : call.ArrayArg(1)) {
      if (!pair.is_array() || pair.array().size() < 2 || !pair.array()[0].is_text() || !pair.array()[1].is_text()) {
        call.ArgumentError();
      }
      pairs.emplace_back(pair.array()[0].text(), pair.array()[1].text());
    }
    VRENFIELD(call.Text(0), pairs);
  });
}
