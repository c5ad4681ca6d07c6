/*
 * Turns condition rows into a filter expression by table lookup. Each row's operator text is found
 * in kOperators, whose shape picks the template for the condition and whose symbol fills it in.
 * The field's value type picks the operand and how the typed value becomes a literal. A row that
 * fails a check is recorded with its 1-based number and message and skipped, so the remaining rows
 * are still built. The operator list offered to the user comes from the same table.
 */
#include "reports/filter_builder.h"

#include <optional>

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression_text.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text1252.h"

namespace {

using xbase::Value;

// The shape picks the condition's template in BuildFilter's second switch. Every shape except
// kCompare is accepted only on text fields.
enum class Shape { kCompare, kContains, kEmpty, kBegins, kEnds };

struct Operator {
  const char* text;
  Shape shape;
  const char* symbol;  // kCompare: the comparison; the others: "" or "!" for the negation
  const char* family;  // the box's name for a text-only operator
};

// Joined without blanks, as the conditions have always been written.
constexpr Operator kOperators[] = {
    {"Igual a", Shape::kCompare, "==", ""},
    {"Distinto de", Shape::kCompare, "!=", ""},
    {"Mayor que", Shape::kCompare, ">", ""},
    {"Menor que", Shape::kCompare, "<", ""},
    {"Mayor o Igual que", Shape::kCompare, ">=", ""},
    {"Menor o Igual que", Shape::kCompare, "<=", ""},
    {"Contenga", Shape::kContains, ">0", "Contenga/No contenga"},
    {"No Contenga", Shape::kContains, "=0", "Contenga/No contenga"},
    {"Vacio", Shape::kEmpty, "", "Vacio/No vacio"},
    {"No Vacio", Shape::kEmpty, "!", "Vacio/No vacio"},
    {"Empiece por", Shape::kBegins, "=", "Empiece por/No empiece por"},
    {"No empiece por", Shape::kBegins, "!=", "Empiece por/No empiece por"},
    {"Termine en", Shape::kEnds, "=", "Termine por/No termine por"},
    {"No termine en", Shape::kEnds, "!=", "Termine por/No termine por"},
};

std::string Upper(std::string_view text) {
  std::string upper(text);
  xbase::UpperInPlace(upper);
  return upper;
}

// The match is exact and case-sensitive on the trimmed text, so "igual a" is not found and the row
// is refused.
const Operator* FindOperator(std::string_view text) {
  for (const Operator& op : kOperators) {
    if (text == op.text) return &op;
  }
  return nullptr;
}

// The first match wins, so with duplicate headings the earlier one is used. An empty field never
// matches, not even a blank heading.
std::optional<size_t> FindField(const std::vector<std::string>& aHead, std::string_view field) {
  for (size_t i = 0; i < aHead.size(); ++i) {
    // The heading is trimmed and both sides are upper-cased, so "nombre" matches a heading "NOMBRE
    // ".
    if (!field.empty() && Upper(xbase::TrimBlanks(aHead[i])) == Upper(field)) return i;
  }
  return std::nullopt;
}

// The number a typed text stands for, written back as expression text; nullopt when it cannot
// be written (a value out of range).
std::optional<std::string> NumberLiteral(std::string_view typed) {
  // Any error from parsing or writing the number is swallowed and leaves nullopt, which
  // BuildFilter reports as a type error.
  std::optional<std::string> literal;
  xbase::GuardedStep([&] { literal = xbase::ToExpressionText(xbase::TextToNumber(typed)); },
                     [](const xbase::ErrorRef&) {});
  return literal;
}

QString TypeOnlyText(const Operator& op, const std::string& field) {
  return QStringLiteral("No se puede utilizar '") + QString::fromLatin1(op.family) + QStringLiteral("' con el campo ") +
         kit::FromCp1252(field) + QStringLiteral("\r\n\r\nSolo se puede usar en campos cuyo contenido sea texto");
}

}  // namespace

const std::vector<std::string>& FilterOperators() {
  // Built once, on the first call, from kOperators in table order.
  static const std::vector<std::string> operators = [] {
    std::vector<std::string> texts;
    for (const Operator& op : kOperators) texts.emplace_back(op.text);
    return texts;
  }();
  return operators;
}

char FilterValueType(char field_type) {
  // For example, 'F' and 'Y' both give 'N'. An unknown letter passes through unchanged, and
  // BuildFilter refuses any type other than C, N, D, L or A.
  switch (field_type) {
    case 'C': return 'C';
    case 'N': case 'F': case 'I': case 'B': case 'Y': return 'N';
    case 'D': return 'D';
    case 'L': return 'L';
    case 'M': case 'G': case 'P': case 'W': return 'M';
    case 'T': case '@': return 'T';
    default: return field_type;
  }
}

FilterResult BuildFilter(const std::vector<FilterCondition>& rows, const std::vector<std::string>& aHead,
                         const std::vector<char>& aType) {
  FilterResult result;
  int row_number = 0;
  for (const FilterCondition& row : rows) {
    ++row_number;
    // `refuse` captures row_number by reference, so it records the row being processed when it is
    // called.
    auto refuse = [&](QString message) { result.refused.push_back({row_number, std::move(message)}); };
    const std::string_view typed_field = xbase::TrimBlanks(row.field);
    const std::optional<size_t> at = FindField(aHead, typed_field);
    if (!at) {
      refuse(QStringLiteral("El campo ") + kit::FromCp1252(typed_field) + QStringLiteral(" no existe en la tabla."));
      continue;
    }
    const Operator* op = FindOperator(xbase::TrimBlanks(row.op));
    const std::string_view junction = xbase::TrimBlanks(row.junction);
    // The junction is compared after trimming but with case kept, so "y" is refused.
    if (op == nullptr || !(junction.empty() || junction == "Y" || junction == "O")) {
      refuse(QStringLiteral("Condición no válida en el renglón %1.").arg(row_number));
      continue;
    }
    const std::string field = Upper(xbase::TrimBlanks(aHead[*at]));
    // If aType is shorter than aHead, the missing type is 0 and the row gets the type error.
    char type = *at < aType.size() ? aType[*at] : 0;
    if (type == 'A') type = 'C';
    // Only trailing blanks are cut. Leading blanks stay in the literal, in the readable text and
    // in the length used by Left/Right.
    const std::string value(xbase::TrimRightBlanks(row.value));

    std::string operand = field;
    std::string literal;
    switch (type) {
      case 'C':
        // Both sides are upper-cased, so the comparison ignores case. For example, the value "ana"
        // becomes the literal for "ANA".
        operand = "Alltrim(Upper(" + field + "))";
        literal = xbase::ToExpressionText(Value::Text(Upper(value)));
        break;
      case 'N':
        // A value that cannot be written as a number sets the type to 0 and gets the type error.
        if (auto number = NumberLiteral(value)) {
          literal = *number;
        } else {
          type = 0;
        }
        break;
      case 'D': literal = "CtoD(" + xbase::ToExpressionText(Value::Text(value)) + ")"; break;
      // "Si", "s" or "S..." give .T. An empty value or any other first letter gives .F.
      case 'L': literal = !value.empty() && xbase::UpperByte(static_cast<unsigned char>(value[0])) == 'S' ? ".T." : ".F."; break;
      default: type = 0; break;
    }
    if (type == 0) {
      refuse(QStringLiteral("Error de tipo de dato en búsqueda"));
      continue;
    }
    // This check comes after the type conversion, so a "Contenga" row on a numeric field with a
    // bad number reports the type error, not the text-only box.
    if (op->shape != Shape::kCompare && type != 'C') {
      refuse(TypeOnlyText(*op, field));
      continue;
    }
    // For example, "Empiece por" with "AB" on NOMBRE gives Left(Alltrim(Upper(NOMBRE)),2)=
    // followed by the literal for "AB".
    const std::string length = std::to_string(value.size());
    std::string condition;
    switch (op->shape) {
      case Shape::kCompare: condition = operand + op->symbol + literal; break;
      // At answers the position of the literal in the operand, 0 when absent, so ">0" means it
      // contains the literal and "=0" means it does not.
      case Shape::kContains: condition = "At(" + literal + "," + operand + ")" + op->symbol; break;
      // The "!" symbol negates Empty. The typed value takes no part in the condition, though it
      // still appears in cTextFilter.
      case Shape::kEmpty: condition = std::string(op->symbol) + "Empty(" + operand + ")"; break;
      case Shape::kBegins: condition = "Left(" + operand + "," + length + ")" + op->symbol + literal; break;
      case Shape::kEnds: condition = "Right(" + operand + "," + length + ")" + op->symbol + literal; break;
    }
    result.cTextFilter += field + " " + op->text + " " + value + " " + std::string(junction);
    // The last accepted row also appends a junction; the cut below relies on every accepted row
    // having appended one of at least six characters.
    result.cFilter += condition + (junction == "Y" ? " .And. " : " .Or. ");
  }
  if (!result.cFilter.empty()) result.cFilter.resize(result.cFilter.size() - 6);
  return result;
}
