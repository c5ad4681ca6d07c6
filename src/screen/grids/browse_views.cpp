/*
 * Reads and writes grid column views and the grid font in the settings files, and applies them to
 * a grid. A view is a mask of '1' and '0' characters: ColumnMask takes it from the grid and
 * ApplyColumnMask puts it back. SaveViewMask stores a mask under a module-and-name entry,
 * ReadViewMask reads it back, and SavedViewEntries lists the stored entries. The font is applied
 * with ApplyGridFont and kept with SaveGridFont. Each save answers nullopt on success, or
 * otherwise the text to show the user.
 */
#include "screen/grids/browse_views.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

#include "helpers/settings_files.h"
#include "helpers/vappdata.h"
#include "helpers/vtoolsstring.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/data/ini_file.h"
#include "platform/kit/grid/x_browse.h"
#include "platform/os/debug_output.h"

namespace {

constexpr std::string_view kViewsSection = "Vistas";
constexpr std::string_view kMaskPrefix = "0&";

// The entry names DATAFROMINI answers for one section of a file.
std::vector<std::string> LoadedEntryNames(const std::string& path) {
  std::vector<std::string> names;
  // The third element of DATAFROMINI's answer is taken as the list of names; any other shape adds
  // nothing, and neither does a non-text name.
  const xbase::Value loaded = DATAFROMINI(path, xbase::Value::Text("VISTAS"));
  if (!loaded.is_array() || loaded.array().size() < 3 || !loaded.array()[2].is_array()) return names;
  for (const xbase::Value& name : loaded.array()[2].array()) {
    if (name.is_text()) names.push_back(name.text());
  }
  return names;
}

// The entries of the file whose stored mask has one character per column.
std::vector<std::string> EntriesForColumns(const std::string& path, const std::vector<std::string>& entries,
                                           size_t column_count) {
  std::vector<std::string> fitting;
  kit::IniText text;
  // The file is read again as raw INI text to get each entry's stored value; a file that fails to
  // load fits nothing.
  if (!kit::IniFile(path).Load(text).ok()) return fitting;
  for (const std::string& entry : entries) {
    const std::optional<std::string> stored = text.Find(kViewsSection, entry);
    // An entry named but absent from Vistas is skipped. For example, stored "0&1011" gives "1011",
    // which is kept only for 4 columns.
    if (stored && ViewMaskOf(*stored).size() == column_count) fitting.push_back(entry);
  }
  return fitting;
}

QString SaveFailure(const std::string& path, const os::Status& status) {
  return QStringLiteral("No se pudo grabar en ") + QString::fromStdString(path) + QStringLiteral(":\r\n") +
         helpers::WriteFailureReason(status);
}

const QString& UnusableUserFile() {
  static const QString text = QStringLiteral("No se puede usar el archivo del usuario: el nombre no es válido.");
  return text;
}

std::optional<std::string> ChosenFile(bool user) {
  // Answers nullopt when the settings helper cannot name that file.
  return helpers::SettingsFilePath(user ? helpers::SettingsFile::kUser : helpers::SettingsFile::kApplication);
}

}  // namespace

int ClampGridFontSize(double size) {
  if (!std::isfinite(size)) return kMinGridFontSize;
  // Non-finite sizes take the minimum; other sizes are rounded to whole points and held to 7..20,
  // so 6.4 gives 7, 12.5 gives 13 and 25 gives 20.
  return static_cast<int>(std::clamp(std::round(size), double(kMinGridFontSize), double(kMaxGridFontSize)));
}

std::string ViewModule(std::string_view caption) { return VSTRDELIMITED("[", caption, "]", false); }

bool IsStorableViewText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 and above pass, so code-page-1252 letters such as accented vowels are allowed.
    return byte < 0x20 || byte == 0x7F || c == '=' || c == '[' || c == ']' || c == ';';
  });
}

bool IsStorableViewName(std::string_view name) {
  return !helpers::TrimBlanks(name).empty() && IsStorableViewText(name);
}

std::string ViewEntry(std::string_view module, std::string_view name) {
  // For example, module "CLI" and name " Mia " make "CLI_Mia".
  return std::string(module) + "_" + std::string(helpers::TrimBlanks(name));
}

std::vector<std::string> ViewNames(const std::vector<std::string>& entries, std::string_view module) {
  std::vector<std::string> names;
  const std::string prefix = std::string(module) + "_";
  for (const std::string& entry : entries) {
    // An entry matches when it holds the module anywhere, and an empty module matches every entry.
    // For example, "CLI_Mia" under "CLI" lists "Mia".
    if (entry.find(module) == std::string::npos) continue;
    names.push_back(helpers::ReplaceAll(entry, prefix, ""));
  }
  if (names.empty()) names.emplace_back("General");
  return names;
}

std::string StoredViewMask(std::string_view mask) { return std::string(kMaskPrefix) + std::string(mask); }

std::string ViewMaskOf(std::string_view stored) { return helpers::ReplaceAll(stored, kMaskPrefix, ""); }

std::string ColumnMask(const kit::XBrowse& grid) {
  std::string mask;
  // For example, columns that are visible, hidden and visible give "101".
  for (const auto& column : grid.aCols()) mask += column->lVisible ? '1' : '0';
  return mask;
}

bool ShowsSomeColumn(std::string_view mask) { return mask.find('1') != std::string_view::npos; }

bool ApplyColumnMask(kit::XBrowse& grid, std::string_view mask) {
  const auto& columns = grid.aCols();
  // For example, "10" on a three-column grid, or "000" on any grid, is refused before any column
  // changes.
  if (mask.size() != columns.size() || !ShowsSomeColumn(mask)) {
    os::DebugOutput("Column view not applied: mask \"" + std::string(mask) + "\" on a grid of " +
                    std::to_string(columns.size()) + " columns");
    return false;
  }
  for (size_t i = 0; i < columns.size(); ++i) columns[i]->lVisible = mask[i] == '1';
  grid.UpdateColumns();
  return true;
}

void ApplyGridFont(kit::XBrowse& grid, const QString& face, double size) {
  // The size is clamped before the font is made, so 30 becomes 20 here.
  QFont font = kit::MakeFont({face, double(ClampGridFontSize(size))});
  font.setWeight(QFont::Normal);
  if (grid.widget() != nullptr) grid.widget()->setFont(font);
  // Row height is the font's line height plus 6 pixels; for example, 13 gives 19.
  grid.SetRowHeight(QFontMetrics(font).height() + 6);
  const int shown = static_cast<int>(grid.aDisplay().size());
  // AdjustColumn counts from 1 over the displayed columns, not over all columns.
  for (int column = 1; column <= shown; ++column) grid.AdjustColumn(column);
}

std::vector<std::string> SavedViewEntries(std::optional<size_t> column_count) {
  std::vector<std::string> entries;
  std::optional<std::string> source = ChosenFile(false);
  // The application file is read first, so its names stand whenever the user's file has none or
  // cannot be named.
  if (source) entries = LoadedEntryNames(*source);
  if (const auto user = ChosenFile(true)) {
    std::vector<std::string> own = LoadedEntryNames(*user);
    if (!own.empty()) {
      entries = std::move(own);
      source = user;
    }
  }
  // The column filter reads masks from the file that supplied the names, so user entries are
  // checked against the user's file.
  if (source && column_count) entries = EntriesForColumns(*source, entries, *column_count);
  return entries;
}

std::optional<std::string> ReadViewMask(bool user, std::string_view module, std::string_view name) {
  const std::optional<std::string> path = ChosenFile(user);
  if (!path) return std::nullopt;
  kit::IniText text;
  const os::Status status = kit::IniFile(*path).Load(text);
  if (!status.ok()) {
    // A load failure leaves only a debug line; callers see the same nullopt as for a missing
    // entry.
    os::DebugOutput("TBrwViews: " + status.ToString());
    return std::nullopt;
  }
  const std::optional<std::string> stored = text.Find(kViewsSection, ViewEntry(module, name));
  if (!stored) return std::nullopt;
  return ViewMaskOf(*stored);
}

std::optional<QString> SaveViewMask(bool user, std::string_view module, std::string_view name, std::string_view mask) {
  // The checks run in order, module, name, mask and then the file, and the first failure is the
  // answer.
  if (!IsStorableViewText(module)) {
    return QStringLiteral("No se puede grabar la vista: el nombre del módulo ") + kit::FromCp1252(module) +
           QStringLiteral(" no es válido.");
  }
  if (!IsStorableViewName(name)) return QStringLiteral("No se puede grabar la vista: el nombre no es válido.");
  if (!ShowsSomeColumn(mask)) return QStringLiteral("No se puede grabar una vista que oculta todas las columnas.");
  const std::optional<std::string> path = ChosenFile(user);
  if (!path) return user ? UnusableUserFile() : QStringLiteral("No hay archivo de configuración de la aplicación.");
  const os::Status status =
      kit::IniFile(*path).WriteEntries(kViewsSection, {{ViewEntry(module, name), StoredViewMask(mask)}});
  if (!status.ok()) return SaveFailure(*path, status);
  return std::nullopt;
}

std::optional<QString> SaveGridFont(const QString& face, double size) {
  const std::optional<std::string> path = ChosenFile(true);
  if (!path) return UnusableUserFile();
  const std::string face_text = kit::ToCp1252(face);
  // The face is checked as it will be written, in code page 1252, and must also be an installed
  // family.
  if (!kit::IniText::IsStorableValue(face_text) || !QFontDatabase::families().contains(face)) {
    return QStringLiteral("No se puede grabar la fuente ") + face;
  }
  // The test is negated so that a NaN size, whose comparisons are all false, is refused too.
  if (!(size >= kMinGridFontSize && size <= kMaxGridFontSize)) {
    return QStringLiteral("El tamaño de letra debe estar entre %1 y %2.").arg(kMinGridFontSize).arg(kMaxGridFontSize);
  }
  const os::Status status = kit::IniFile(*path).WriteEntries(
      "BROWSES", {{"FontName", face_text}, {"FontSize", std::to_string(ClampGridFontSize(size))}});
  if (!status.ok()) return SaveFailure(*path, status);
  // Only the grid section: the user's file must not set the folders or anything else.
  (void)DATAFROMINI(*path, xbase::Value::Text("BROWSES"));
  return std::nullopt;
}
