#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace kit {
class XBrowse;
}

// Saved grid fonts and column views, without a window. Views live in the section "Vistas" of the
// user's settings file or of the application INI (helpers::SettingsFilePath), one entry per view:
// module + "_" + view = "0&" + mask, the mask one "1" (visible) or "0" (hidden) per grid column in
// column order; the font lives in the user's file, [BROWSES] FontName and FontSize. Texts are
// code-page-1252 bytes.

// The smallest and largest font size a grid takes: below 7 points a grid is unreadable.
inline constexpr int kMinGridFontSize = 7;
inline constexpr int kMaxGridFontSize = 20;
int ClampGridFontSize(double size);

// The module of a view: the text between the first "[" of the caption and the "]" that closes
// it; "" when the caption has no "[".
std::string ViewModule(std::string_view caption);
// Whether a text may be part of an INI entry name: no "=", "[", "]", ";" nor control character.
bool IsStorableViewText(std::string_view text);
// Whether a typed view name may be saved: something besides blanks, and IsStorableViewText.
bool IsStorableViewName(std::string_view name);
// The entry of a view: module, "_" and the name without blanks around it.
std::string ViewEntry(std::string_view module, std::string_view name);
// The views listed for `module` out of INI entry names: every entry that holds the module, with
// every module + "_" taken out; the single "General" when none does.
std::vector<std::string> ViewNames(const std::vector<std::string>& entries, std::string_view module);
// A mask as stored ("0&" + mask) and back (every "0&" taken out).
std::string StoredViewMask(std::string_view mask);
std::string ViewMaskOf(std::string_view stored);

// The grid's mask, from each column's visibility.
std::string ColumnMask(const kit::XBrowse& grid);
// Whether a mask leaves some column visible.
bool ShowsSomeColumn(std::string_view mask);
// A mask of one character per grid column that shows some column: each column becomes visible on
// "1" and hidden otherwise, and the grid is laid out again. Any other mask (another length, or
// every column hidden) changes nothing: false, with a debug line.
bool ApplyColumnMask(kit::XBrowse& grid, std::string_view mask);
// Gives the grid a font of `face` (falling back as kit::MakeFont does when it is not installed)
// and `size` (held to 6..20), normal weight; its rows are measured again and every shown column
// fitted.
void ApplyGridFont(kit::XBrowse& grid, const QString& face, double size);

// The names of the saved view entries: the application INI's section VISTAS, replaced by the
// user's file's when that has any. Both are loaded into the settings as they are read
// (DATAFROMINI); a file that cannot be named or read adds nothing. With `column_count`, only the
// views whose mask has that many characters (those of a grid of that many columns).
std::vector<std::string> SavedViewEntries(std::optional<size_t> column_count = std::nullopt);
// The stored mask of a view, "0&" taken out, from the user's file (`user`) or the application
// INI; nullopt when the file or the entry is missing.
std::optional<std::string> ReadViewMask(bool user, std::string_view module, std::string_view name);

// Saves a view's mask into the user's file (`user`) or the application INI; a mask that hides
// every column is refused. Answers the box's text when it could not be saved, nullopt when it
// was.
std::optional<QString> SaveViewMask(bool user, std::string_view module, std::string_view name, std::string_view mask);
// Saves the grid font into the user's file ([BROWSES] FontName and FontSize), then loads that
// section, and only that one, into the settings. A family this machine has not installed, or a
// size outside kMinGridFontSize..kMaxGridFontSize, is refused. Answers the box's text when it
// could not be saved, nullopt when it was.
std::optional<QString> SaveGridFont(const QString& face, double size);
