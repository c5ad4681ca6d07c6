#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>

// Printer and format assignments: the setting texts that say, per kind of document, which
// printer prints it and with which print-format script.
//
// A printer assignment is "printer;preview;copies" with an optional fourth field "Si": the
// printer's name ("Default" for the system's default printer; several names joined by "," where
// a document kind allows it), "Sí" for a preview first or "No" for direct printing, and the
// number of copies. A format assignment names a script file; only its first ";" item counts.
// Each reader keeps its own defaults for the fields that are missing: these functions only take
// the texts apart and put them together. Texts are the settings' code-page-1252 bytes.

namespace helpers {

// The preview field's "Sí", as the settings store it.
inline constexpr std::string_view kPreviewYes = "S\xED";

// Whether `field` is exactly "Sí": in code page 1252, or in the UTF-8 bytes that an INI file
// edited in a UTF-8 editor holds.
bool IsPreviewYes(std::string_view field);

// The ";" fields of one assignment, split with VLIST2ARRAY (the first field as it stands, the
// later ones without their leading blanks, the last one trimmed); "" gives one empty field.
struct PrinterFields {
  std::vector<std::string> fields;

  // Field 1, the printer's name (or names joined by ","), as stored.
  const std::string& printer() const { return fields.front(); }
  bool has_preview() const { return fields.size() > 1; }
  // Field 2 is "Sí" (see IsPreviewYes); false when there is no second field.
  bool preview() const { return has_preview() && IsPreviewYes(fields[1]); }
  bool has_copies() const { return fields.size() > 2; }
  // Field 3, "" when there is none.
  const std::string& copies_text() const;
};
PrinterFields SplitPrinterFields(std::string_view assignment);

// The pieces of an assignment at ",": "Epson;Sí;3,HP;No;1" gives "Epson;Sí;3" and "HP;No;1";
// "Epson,HP;Sí;3" gives "Epson" and "HP;Sí;3" (names chosen together share what follows them).
std::vector<std::string> AssignmentPieces(std::string_view assignment);
// The text before the first ",", all of it when there is none.
std::string_view FirstAssignmentPiece(std::string_view assignment);

// "printer;Sí|No;copies", and ";Si" after it when `with_mark` (what the printers dialog writes).
std::string JoinPrinterAssignment(std::string_view printer, bool preview, int copies, bool with_mark = false);

// The script of a format assignment: its first ";" item.
std::string FormatAssignmentFile(std::string_view assignment);

// Whether a printer's or a script's name can stand in an assignment and come back unchanged:
// not empty, no ";" or ",", no control character, and every character in code page 1252.
bool FitsAssignment(const QString& name);

}  // namespace helpers
