#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dbf/table_header.h"
#include "platform/os/env.h"

// The table dictionary "Instalar.Velko": the structure of every table of the system and the rows
// a new installation starts with. One reader serves the installation, the normalisation and the
// import.
//
// Layout (code page 1252, CR LF line ends):
//   - a header line that nobody interprets (the product's is 78 characters), skipped through its
//     line end;
//   - then lines of at most 79 characters, read with their blanks trimmed. Markers stand alone
//     on their line:
//       {C+}                 starts a table section (clears what was gathered)
//       {B+} name fields {B-} the table's name, then one field line per field
//       {D+} rows {D-}        seed rows, one per line; an empty line is an empty record
//       {R+} old-new {R-}     files of an import's source folder to rename (DOS edition)
//       {RF+} table old-new {RF-} fields of that table to rename (DOS edition)
//     Other lines outside these blocks are ignored.
//   - A field line is "NAME T W D", separated by runs of blanks: T one of C N D L M; W a number
//     or one of the letters Z (nFolioDigs), X (nSerieDigs), K (nClienteDigs) alone; D the
//     decimals, 0 when missing or not a number.
//   - A seed row holds the values of one record in field order, separated by commas; a run of
//     commas is one separator and missing values at the end stay empty.

namespace admin {

inline constexpr std::string_view kDictionaryFileName = "Instalar.Velko";

// The widths that the letters of a field line stand for.
struct DictionaryWidths {
  int folio = 6;     // Z
  int serie = 10;    // X
  int cliente = 5;   // K
};
// The widths of the settings (AppData nFolioDigs, nSerieDigs, nClienteDigs), each keeping its
// default when the member is missing or not a whole number from 1 to 254.
DictionaryWidths WidthsFromSettings();

struct DictionaryField {
  dbf::FieldSpec spec;     // the width letter already replaced
  char width_letter = 0;   // 'Z', 'X', 'K', or 0 for a written number
  // Document numbers and client keys: refilled with zeros when they grow.
  bool is_key() const { return width_letter == 'Z' || width_letter == 'K'; }
};

struct DictionaryTable {
  std::string name;   // as written: the table's file name without extension
  std::vector<DictionaryField> fields;
  std::vector<std::string> rows;  // trimmed seed rows
  std::vector<dbf::FieldSpec> Specs() const;
};

// A rename block of the DOS edition's import: files of the source folder (`table` empty) or
// fields of the table `table`; `before_table` is the number of table sections that precede it,
// so that it runs before the sections that need it.
struct DictionaryRename {
  std::string table;
  std::vector<std::pair<std::string, std::string>> pairs;  // old name, new name
  size_t before_table = 0;
};

struct Dictionary {
  std::vector<DictionaryTable> tables;
  std::vector<DictionaryRename> renames;
  // The section of that table name, compared without regard to case; nullptr when none.
  const DictionaryTable* Find(std::string_view name) const;
};

// Reads the whole dictionary text. Nothing is answered unless all of it is sound: false and the
// 1-based line number (the header is line 1) of the first line that is over 79 characters, a
// field line that is not one, a table name that is no plain file name, a structure the table
// engine refuses, a rename line that does not name two plain names, or a marker out of place
// (also a block still open at the end).
bool ParseDictionary(std::string_view bytes, const DictionaryWidths& widths, Dictionary& dictionary, int& bad_line);

enum class DictionaryRead { kOk, kMissing, kDamaged };
// Reads the file at `path` (a native path) through `env`.
DictionaryRead ReadDictionary(os::Env& env, const std::string& path, const DictionaryWidths& widths,
                              Dictionary& dictionary, int& bad_line);

// The dictionary's path: AppData:DIR_Drivers + "Instalar.Velko", resolved in any case.
std::string DictionaryPath();

// "Archivo de Normalización o Instalación Dañado, línea " + line (code page 1252).
std::string DamagedDictionaryText(int line);

// The record buffer of one seed row for a table of this structure: numbers as Val reads them,
// dates "dd/mm/yyyy" (two-digit years from 2000), logicals true only when the value begins with
// an upper-case "T", character values as written cut to the width; memo fields stay empty, and
// so do fields without a value. A number too wide for its field stays empty.
std::string SeedRecord(const dbf::TableHeader& header, std::string_view row);

// Whether `text` is one or more digits and nothing else.
bool AllDigits(std::string_view text);

// Whether `name` may name a file of a folder: not empty, no folder separator, drive colon,
// wildcard, quote, angle bracket, bar or control character, and not beginning with a dot.
bool IsPlainFileName(std::string_view name);

}  // namespace admin
