/*
 * Produces the entries and starting selections of the printer and format choice dialogs from a
 * printer catalogue, a folder of scripts and stored assignment texts. Each entry records whether
 * helpers::FitsAssignment accepts its name, and FindChoice skips entries that it does not, so a
 * stored assignment can only preselect an entry that can be chosen. Text moves between QString and
 * code-page-1252 bytes through kit::ToCp1252 and kit::FromCp1252, so sorting and joining work on
 * the bytes an assignment stores.
 */
#include "printing/print_choices.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "helpers/printer_assignment.h"
#include "helpers/vtoolsarray_lists.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/printer_catalogue.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/numbers.h"

namespace printing {

namespace {

// The text without its trailing blanks.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

ChoiceEntry Entry(const QString& name) { return {name, helpers::FitsAssignment(name)}; }

// Whether `entry` is a regular file of `folder` itself (a link counts when its target is one).
bool IsScriptFile(const std::filesystem::directory_entry& entry, const std::filesystem::path& folder) {
  std::error_code error;
  if (!entry.is_regular_file(error)) return false;
  // is_regular_file follows links, so reaching this point means either a plain file (accepted) or
  // a link that leads to a regular file.
  if (!entry.is_symlink(error)) return true;
  // canonical resolves the whole link chain. The target is accepted only when its parent equals
  // `folder`, which is why FormatChoices passes the canonical folder.
  const std::filesystem::path target = std::filesystem::canonical(entry.path(), error);
  if (!error && target.parent_path() == folder) return true;
  os::DebugOutput("Formato omitido, su enlace lleva fuera de la carpeta de formatos: " + entry.path().string());
  return false;
}

bool HasScriptExtension(const std::string& name) {
  // Needs at least one character before ".v" or ".V": "a.V" passes, while ".v" and "a.vv" do not.
  return name.size() > 2 && name[name.size() - 2] == '.' && (name.back() == 'v' || name.back() == 'V');
}

}  // namespace

QString UnusableNameTip() {
  return QStringLiteral("Este nombre no se puede guardar en la asignación; cámbielo en el sistema.");
}

std::vector<ChoiceEntry> PrinterChoices(const kit::PrinterCatalogue& catalogue) {
  QStringList names = catalogue.Names();
  // Names are compared by their code-page-1252 bytes as unsigned values, so accented letters
  // (bytes of 0x80 and above) sort after ASCII. The sort is stable, so names that map to the same
  // bytes keep the catalogue's order.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const std::string left = kit::ToCp1252(a), right = kit::ToCp1252(b);
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](char x, char y) { return (unsigned char)x < (unsigned char)y; });
  });
  // "Default" is always first and usable, so each catalogue name sits one index later than its
  // sorted position.
  std::vector<ChoiceEntry> entries{{QStringLiteral("Default"), true}};
  for (const QString& name : names) entries.push_back(Entry(name));
  return entries;
}

int FindChoice(const std::vector<ChoiceEntry>& entries, const QString& prefix) {
  for (size_t index = 0; index < entries.size(); ++index) {
    // The first matching entry wins. With "HP LaserJet" listed before "HP Color", the prefix "HP"
    // picks "HP LaserJet", and an empty prefix picks the first usable entry.
    if (entries[index].usable && entries[index].text.startsWith(prefix, Qt::CaseInsensitive)) return int(index);
  }
  return -1;
}

int CopiesWithin(double copies) {
  // Works through cases: NaN or 0.5 gives 1, 2.9 gives 2, and 150 gives 99.
  if (!std::isfinite(copies) || copies < 1) return 1;
  return copies > 99 ? 99 : int(copies);
}

PrinterStart PrinterStartFrom(const std::vector<ChoiceEntry>& entries, std::string_view assignment) {
  const helpers::PrinterFields fields = helpers::SplitPrinterFields(helpers::FirstAssignmentPiece(assignment));
  PrinterStart start;
  // Trailing blanks are removed so a blank-padded stored name still matches its entry.
  start.selected = FindChoice(entries, kit::FromCp1252(WithoutTrailingBlanks(fields.printer())));
  start.preview = fields.preview();
  if (fields.has_copies()) start.copies = CopiesWithin(xbase::TextToNumber(fields.copies_text()).number());
  return start;
}

std::string JoinSelection(const std::vector<ChoiceEntry>& entries, const std::vector<bool>& selected) {
  std::string joined;
  // Stops at the shorter of the two vectors, so entries without a flag count as not selected.
  for (size_t index = 0; index < entries.size() && index < selected.size(); ++index) {
    if (!selected[index]) continue;
    if (!joined.empty()) joined += ',';
    joined += kit::ToCp1252(entries[index].text);
  }
  return joined;
}

std::vector<ChoiceEntry> FormatChoices(const std::filesystem::path& folder) {
  std::vector<ChoiceEntry> entries;
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(folder, error);
  std::filesystem::directory_iterator files(real, error);
  if (error) {
    os::DebugOutput("No se pueden listar los formatos de " + folder.string() + ": " + error.message());
    return entries;
  }
  for (const std::filesystem::directory_entry& entry : files) {
    const std::string name = entry.path().filename().string();
    if (!HasScriptExtension(name) || !IsScriptFile(entry, real)) continue;
    const QString text = QString::fromStdString(name);
    if (!helpers::FitsAssignment(text)) {
      os::DebugOutput("Formato omitido, su nombre no cabe en la asignaci\xF3n: " + name);
      continue;
    }
    entries.push_back({text, true});
  }
  // std::sort is not stable, so the order of two names that differ only in case is not fixed.
  std::sort(entries.begin(), entries.end(), [](const ChoiceEntry& a, const ChoiceEntry& b) {
    return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
  });
  return entries;
}

int FormatStartFrom(const std::vector<ChoiceEntry>& entries, std::string_view assignment) {
  // Only the assignment's file part is used; it is trimmed and converted before the prefix search.
  return FindChoice(entries, kit::FromCp1252(WithoutTrailingBlanks(helpers::FormatAssignmentFile(assignment))));
}

}  // namespace printing
