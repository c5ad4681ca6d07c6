#include "platform/kit/app/font_map.h"

#include <array>

namespace kit {
namespace {

// Liberation Sans, Sans Narrow, Mono and Serif were drawn with the advance widths of Arial,
// Arial Narrow, Courier New and Times New Roman. The rest have no metric twin installed: the
// sans faces of the Windows UI (MS Sans Serif, Tahoma, Verdana, Segoe UI, Lucida Sans Unicode)
// are closest to DejaVu Sans, which is also wide like Verdana; Georgia is closest to DejaVu Serif.
// Calibri's metric twin (Carlito) is not part of the installation, so it takes Liberation Sans.
constexpr std::array kSubstitutes = {
    FontSubstitute{"Arial", "Liberation Sans", QFont::SansSerif, true},
    FontSubstitute{"Arial Narrow", "Liberation Sans Narrow", QFont::SansSerif, true},
    FontSubstitute{"Courier New", "Liberation Mono", QFont::TypeWriter, true},
    FontSubstitute{"Courier", "Liberation Mono", QFont::TypeWriter, false},
    FontSubstitute{"Times New Roman", "Liberation Serif", QFont::Serif, true},
    FontSubstitute{"MS Sans Serif", "DejaVu Sans", QFont::SansSerif, false},
    FontSubstitute{"Microsoft Sans Serif", "DejaVu Sans", QFont::SansSerif, false},
    FontSubstitute{"Lucida Sans Unicode", "DejaVu Sans", QFont::SansSerif, false},
    FontSubstitute{"Tahoma", "DejaVu Sans", QFont::SansSerif, false},
    FontSubstitute{"Verdana", "DejaVu Sans", QFont::SansSerif, false},
    FontSubstitute{"Segoe UI", "DejaVu Sans", QFont::SansSerif, false},
    FontSubstitute{"Calibri", "Liberation Sans", QFont::SansSerif, false},
    FontSubstitute{"Georgia", "DejaVu Serif", QFont::Serif, false},
};

QString FromView(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

const FontSubstitute* FindSubstitute(const QString& windows_name) {
  QString name = windows_name.trimmed();
  for (const FontSubstitute& substitute : kSubstitutes) {
    if (name.compare(FromView(substitute.windows_name), Qt::CaseInsensitive) == 0) return &substitute;
  }
  return nullptr;
}

}  // namespace

std::span<const FontSubstitute> FontSubstitutes() { return kSubstitutes; }

QString FontFamilyFor(const QString& windows_name) {
  const FontSubstitute* substitute = FindSubstitute(windows_name);
  return substitute != nullptr ? FromView(substitute->family) : windows_name.trimmed();
}

QFont MakeFont(const WindowsFont& description) {
  QFont font;
  font.setFamily(FontFamilyFor(description.name));
  if (const FontSubstitute* substitute = FindSubstitute(description.name)) {
    font.setStyleHint(substitute->style_hint);
  }
  if (description.point_size > 0) font.setPointSizeF(description.point_size);
  font.setBold(description.bold);
  font.setItalic(description.italic);
  font.setUnderline(description.underline);
  return font;
}

}  // namespace kit
