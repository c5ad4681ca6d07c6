#pragma once

#include <string>
#include <string_view>
#include <vector>

// Filter and search expressions built from what a user types into a grid: column filters,
// lists of values and ranges, sort keys and search values.
//
// Typed text enters an expression only as a value: every piece of it is written with
// xbase::ToExpressionText (a string literal in a delimiter the text lacks, or joined pieces when
// it holds ', " and ] at once); numbers enter as numeric values and dates as dates. No typed
// character is ever read as expression text. Field names and patterns come from the program.
// Texts are code-page-1252 bytes.

// The placeholder of a filter pattern: the percent sign between single quotes, replaced whole by
// the value's literal (e.g. "'%' $ Upper(NOMBRE)").
inline constexpr std::string_view kFilterPlaceholder = "'%'";

// The default pattern of GETFILTEREXPRESSION for a field: the case-insensitive contains test.
std::string ContainsPattern(std::string_view field);
// The upper-cased value, without its trailing blanks, begins / ends with the piece (each piece
// compared over its own length).
std::string BeginsPattern(std::string_view field);
std::string EndsPattern(std::string_view field);

// A pattern with every placeholder replaced by the literal of `value`.
std::string FillPattern(std::string_view pattern, std::string_view value);

// GETFILTEREXPRESSION(cVal, cField, cDelimiter = ";", cOperator = ".And.", cFilter = the
// contains test): the condition of one text column. cVal is split at cDelimiter (pieces taken as
// they stand); each piece is joined to what came before with cOperator:
// - "a:m" (the first ":") is a range: the field's first characters, as many as each bound has,
//   upper-cased, from the upper-cased lower bound to the upper-cased upper bound. A range ends
//   the list: later pieces are ignored.
// - "a,b" is split again at "," and its parts (each as a piece) joined with ".Or.".
// - anything else fills the pattern cFilter. The default contains test compares the upper-cased
//   piece; a given pattern receives the piece as it stands.
// So "a;b:m;x" asks for values containing A and from B to M by their first letter.
std::string GETFILTEREXPRESSION(std::string_view cVal, std::string_view cField, std::string_view cDelimiter = ";",
                                std::string_view cOperator = ".And.", std::string_view cFilter = {});

// One column of a grid as its filter cell sees it.
struct ColumnFilter {
  std::string typed;        // what the user typed in the column's filter cell
  std::string filter_eval;  // the column's own pattern (kFilterPlaceholder for the text), or ""
  std::string field;        // the column's field name, or "" for a column without one
  char field_type = 0;      // the field's DBF type letter (C M N F D L ...), 0 for none
  int length = 0;           // the field's width and decimals, 0 when not known
  int decimals = 0;
};

// The expression of a grid's column filters: `org_filter` in parentheses (when not empty), then
// one piece per column whose typed text is not empty, joined with " .AND. ":
// - a column with its own pattern: the pattern filled with the typed text as typed;
// - text and memo fields: the typed text upper-cased; "%x" the values end with x, "x%" they
//   begin with x, "%x%" or "x" they contain x; then split as GETFILTEREXPRESSION does with ";"
//   and ".And.", in parentheses;
// - numbers: "=" with the typed number, or the leading "<", "<=", "<>", ">", ">=" with the
//   number after it;
// - dates: a leading "<", "<=", ">", ">=" with the date after it, else "=" with the date of the
//   whole text (dd/mm/yyyy);
// - logicals: true unless the typed text begins with "N" (any case).
// Other columns add nothing.
std::string BuildColumnFilter(std::string_view org_filter, const std::vector<ColumnFilter>& columns);

// The comparison sign at the start of a typed text: "<", "<=", "<>" (when `allow_unequal`),
// ">", ">=", or "" for none.
std::string FilterCellSign(std::string_view typed, bool allow_unequal);

// The sort key expression of a field, by its type: "Upper( F )" (text, memo, general),
// "StrZero( F, len, dec )" (number), "Dtos( F )" (date), "HB_TtoS( F )" (timestamp),
// "iif( F,'1', '0' )" (logical); "" for other types.
std::string SeekKeyExpression(std::string_view field, char type, int length, int decimals);

// The search for a typed text (upper-cased first) on a field sorted by SeekKeyExpression: text,
// memo and general the text itself; number the text keeping only digits and "."; date
// "Left( Dtoc( F ), n ) == " and the text's literal, n its length (timestamps with HB_TtoC);
// logical "1" when the text is one of the letters of "1YTSO", else "0".
std::string SeekValueText(std::string_view field, char type, std::string_view typed);

// Registers GETFILTEREXPRESSION (safe: it only builds text) and VRENFIELD (full only: it writes
// files) with the expression registries. Call at start-up.
void RegisterDataSetFunctions();
