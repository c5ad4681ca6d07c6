#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>

// The filter builder's rules, without a window: a list of conditions (field, operator, value,
// junction) over a table's fields becomes a filter expression and a readable text.
//
// Every value enters the expression as a literal only: a text or a date through
// xbase::ToExpressionText (a string literal in a delimiter the value lacks, or pieces joined
// with "+"), a number as the numeric value of the typed text written by our formatter ("." as
// the point, whatever the locale), a logical as .T. or .F. Field names are never taken from the
// rows: a row's field must be one of the table's, and the operand is built from the table's own
// name. Texts are code-page-1252 bytes.

// One row of the condition list as stored (fields padded with blanks are fine).
struct FilterCondition {
  std::string field;
  std::string op;
  std::string value;
  std::string junction;
};

// A row left out, with the information box's text.
struct FilterRefusal {
  int row = 0;  // 1-based
  QString message;
};

struct FilterResult {
  std::string cFilter;      // the expression ("" when no row was accepted)
  std::string cTextFilter;  // the accepted rows as readable text
  std::vector<FilterRefusal> refused;
};

// The fourteen operators, in the order the condition list offers them.
const std::vector<std::string>& FilterOperators();

// The value type (as ValType answers it: C, N, D, L, M...) of a table field of DBF type
// `field_type`: C for character, N for every numeric kind (N F I B Y), D, L, M for memo (M G P
// W), T for timestamps (T @), and the letter itself for anything else.
char FilterValueType(char field_type);

// Builds the filter from `rows`, in order, over the fields `aHead` whose value types are `aType`
// (same order). For each row:
//   - the field must equal an entry of aHead (any case, blanks around ignored), else "El campo "
//     field " no existe en la tabla.";
//   - the operator must be one of the fourteen and the junction "Y", "O" or empty, else
//     "Condición no válida en el renglón " n ".";
//   - the type gives the operand and the value: C (and A) Alltrim(Upper(FIELD)) and the value in
//     capitals; N the field and the value's number; D the field and CtoD of the value; L the field
//     and .T. when the value begins with "S" (any case), else .F.; any other type "Error de tipo
//     de dato en búsqueda";
//   - a text-only operator on another type gives its own box (see the operator table);
//   - the value loses its trailing blanks only; n (Empiece por, Termine en...) is its length.
// An accepted row adds field " " operator " " value " " junction to cTextFilter and the condition
// followed by " .And. " (junction "Y") or " .Or. " (anything else) to cFilter. The last six
// characters of cFilter are cut at the end (after " .And. " one blank stays).
FilterResult BuildFilter(const std::vector<FilterCondition>& rows, const std::vector<std::string>& aHead,
                         const std::vector<char>& aType);
