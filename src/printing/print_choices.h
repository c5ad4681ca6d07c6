#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace kit {
class PrinterCatalogue;
}

// What the printer and format choice dialogs offer and where they start, without windows.

namespace printing {

// One entry of a choice list. An entry that an assignment could not carry (see
// helpers::FitsAssignment) is listed but cannot be chosen.
struct ChoiceEntry {
  QString text;
  bool usable = true;
};

// The tooltip of an entry that cannot be chosen.
QString UnusableNameTip();

// "Default", then the catalogue's printers in ascending order of their code-page-1252 names
// (byte order).
std::vector<ChoiceEntry> PrinterChoices(const kit::PrinterCatalogue& catalogue);

// The first usable entry whose text begins with `prefix`, case ignored; -1 when none does.
int FindChoice(const std::vector<ChoiceEntry>& entries, const QString& prefix);

// Where the printer dialog opens for a printer assignment: only the text before its first ","
// counts; its printer field, without trailing blanks, picks the entry (FindChoice); the preview
// box is checked when the second field is exactly "Sí"; the copies are the number at the start
// of the third field, kept within 1 to 99, and 1 without a third field.
struct PrinterStart {
  int selected = -1;
  bool preview = false;
  int copies = 1;
};
PrinterStart PrinterStartFrom(const std::vector<ChoiceEntry>& entries, std::string_view assignment);

// The copies the dialog's edit holds, kept within 1 to 99 (an empty edit or 0 reads as 1); a
// document prints at most these too.
int CopiesWithin(double copies);

// The texts of the selected entries in list order, joined by ",", as code-page-1252 text.
std::string JoinSelection(const std::vector<ChoiceEntry>& entries, const std::vector<bool>& selected);

// The print-format scripts of `folder`: the regular files directly inside it whose names end in
// ".V" without regard to case, sorted by name without regard to case, names with extension and
// without folder. A name that an assignment could not carry, and a link that leads out of the
// folder, is left out with a debug line; a missing folder gives no entries and a debug line.
std::vector<ChoiceEntry> FormatChoices(const std::filesystem::path& folder);

// The entry a format assignment opens on: its first ";" item, without trailing blanks, picks the
// entry (FindChoice); -1 when none does.
int FormatStartFrom(const std::vector<ChoiceEntry>& entries, std::string_view assignment);

}  // namespace printing
