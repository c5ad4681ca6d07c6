#pragma once

#include <span>
#include <string_view>

#include <QFont>
#include <QString>

namespace kit {

// The windows, reports and settings of the system name their fonts the Windows way ("MS Sans
// Serif", "Arial Narrow"). Those fonts are not installed here; this table says which installed
// family stands in for each. Where a metric-compatible family exists (the Liberation fonts for
// Arial, Arial Narrow, Courier New and Times New Roman) it is used, so text keeps its width and
// layouts keep their measures; the others get the closest installed face (DejaVu).
//
// Requires the Debian packages fonts-liberation (with Liberation Sans Narrow, which
// fonts-liberation2 lacks) and fonts-dejavu-core.
struct FontSubstitute {
  std::string_view windows_name;
  std::string_view family;             // the installed family
  QFont::StyleHint style_hint;         // Qt's fallback when even the family is missing
  bool metric_compatible;              // same advance widths as the Windows font
};

// Every substitution, one row per Windows name.
std::span<const FontSubstitute> FontSubstitutes();

// The installed family for a Windows font name: the table's family, found without regard to case
// or surrounding blanks, or the name itself (trimmed) when the table lacks it, so that a name that
// is already a local family passes through.
QString FontFamilyFor(const QString& windows_name);

// A font as the Windows parts of the system describe it. point_size 0 or less means the
// application's default size.
struct WindowsFont {
  QString name;
  double point_size = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// The QFont for a Windows description: the substituted family, with the table's style hint so
// that fontconfig falls back sensibly when the family is missing.
QFont MakeFont(const WindowsFont& description);

}  // namespace kit
