/*
 * Reads and writes printer assignment texts, whose fields are separated by ";" (printer, preview,
 * copies and an optional mark) and whose pieces are separated by ",". It also checks whether a
 * printer name can sit inside such a text.
 */
#include "helpers/printer_assignment.h"

#include "helpers/vtoolsarray_lists.h"
#include "platform/kit/app/qt_text.h"

namespace helpers {

namespace {

// "Sí" in UTF-8.
constexpr std::string_view kPreviewYesUtf8 = "S\xC3\xAD";

}  // namespace

// Preview counts as yes whether "Sí" is stored in the kPreviewYes form or in UTF-8.
bool IsPreviewYes(std::string_view field) { return field == kPreviewYes || field == kPreviewYesUtf8; }

const std::string& PrinterFields::copies_text() const {
  static const std::string kNone;
  // With no copies field, a reference to a static empty string is returned, so the result is
  // always valid.
  return has_copies() ? fields[2] : kNone;
}

PrinterFields SplitPrinterFields(std::string_view assignment) { return {VLIST2ARRAY(assignment, ";")}; }

std::vector<std::string> AssignmentPieces(std::string_view assignment) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // "a,,b" gives {"a","","b"}; a text without commas, including "", gives a single piece.
  for (size_t comma = assignment.find(','); comma != std::string_view::npos; comma = assignment.find(',', start)) {
    pieces.emplace_back(assignment.substr(start, comma - start));
    start = comma + 1;
  }
  pieces.emplace_back(assignment.substr(start));
  return pieces;
}

std::string_view FirstAssignmentPiece(std::string_view assignment) { return assignment.substr(0, assignment.find(',')); }

std::string JoinPrinterAssignment(std::string_view printer, bool preview, int copies, bool with_mark) {
  std::string text(printer);
  text += ';';
  text += preview ? kPreviewYes : std::string_view("No");
  text += ';';
  text += std::to_string(copies);
  // The mark is written as plain ASCII "Si".
  if (with_mark) text += ";Si";
  return text;
}

std::string FormatAssignmentFile(std::string_view assignment) { return VLIST2ARRAY(assignment, ";").front(); }

bool FitsAssignment(const QString& name) {
  if (name.isEmpty()) return false;
  for (const QChar c : name) {
    // A name is rejected for ';', ',' or control characters, and also when it does not survive a
    // round trip through code page 1252.
    if (c == QLatin1Char(';') || c == QLatin1Char(',') || c.category() == QChar::Other_Control) return false;
  }
  return kit::FromCp1252(kit::ToCp1252(name)) == name;
}

}  // namespace helpers
