// The document printer's fonts: the four document fonts from the settings, the font of the
// canvas and the row height and column unit measured from it.

#include <cmath>
#include <exception>
#include <string>
#include <tuple>

#include <QFont>

#include "helpers/vappdata.h"
#include "platform/kit/print/x_recorded_page.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "printing/vprintdocs.h"

namespace {

using xbase::Value;

// One document font as the settings describe it.
struct FontSettings {
  const char* member;     // the printer's member
  const char* missing;    // the debug line when a setting is missing
  const char* name;       // settings members; nullptr: not read
  const char* width;
  const char* height;
  const char* fallback_name;
  // Used when the width setting is missing, not a number or not above 0; only read for fonts that
  // have a width setting.
  double fallback_width;  // 0: the face's own
  double fallback_height;
  bool bold;
};

// Body, standard, bold and title fonts, in the order MakeFonts builds them. The bold and title
// fonts have no width setting, so the fonts built for them carry no nWidth.
constexpr FontSettings kDocumentFonts[] = {
    {"oFontBody", "No Body", "FUENTES_PartNombre", "FUENTES_PartAncho", "FUENTES_PartAlto", "Courier", 10, 12, false},
    {"oFontStd", "No Standar", "FUENTES_StdNombre", "FUENTES_StdAncho", "FUENTES_StdAlto", "Arial", 0, 10, false},
    {"oFontBld", "No Bold", "FUENTES_BldNombre", nullptr, "FUENTES_BldAlto", "Arial", 0, 10, true},
    {"oFontTitle", "No Titulo", "FUENTES_TituloNombre", nullptr, "FUENTES_TituloAlto", "Arial", 0, 12, true},
};

// A size or width from a setting or a script: 0 or below (or not a number) counts as missing,
// above kMaxFontSize as kMaxFontSize.
double FontMeasure(const Value& value, double fallback, std::string_view what) {
  // NaN and infinities also fall back, so a value of 0 with a fallback of 12 gives 12.
  if (!value.is_number() || !std::isfinite(value.number()) || value.number() <= 0) return fallback;
  if (value.number() > VPrintDocs::kMaxFontSize) {
    os::DebugOutput(std::string(what) + ": tama\xF1o de letra " + std::to_string(value.number()) + " reducido a 500");
    return VPrintDocs::kMaxFontSize;
  }
  return value.number();
}

std::shared_ptr<kit::XFont> FontOf(const Value& value) {
  return value.is_object() ? std::dynamic_pointer_cast<kit::XFont>(value.object_ref()) : nullptr;
}

}  // namespace

// Builds each document font afresh from the settings and stores it in the printer member named by
// the table, replacing any font stored there before.
void VPrintDocs::MakeFonts() {
  for (const FontSettings& settings : kDocumentFonts) {
    // The settings are read in order; a missing one ends the reading and the fallbacks apply.
    Value name = Value::Text("");
    Value width;
    Value height;
    bool complete = true;
    // Once one setting is missing or has the wrong type, the later ones are skipped and stay nil.
    // For the body font, a missing FUENTES_PartAncho means the height also falls back to 12, even
    // when FUENTES_PartAlto is set.
    for (auto [member, target, text] : {std::tuple{settings.name, &name, true},
                                        std::tuple{settings.width, &width, false},
                                        std::tuple{settings.height, &height, false}}) {
      if (member == nullptr || !complete) continue;
      const Value value = OptionalSetting(member);
      if (value.is_nil() || (text ? !value.is_text() : !value.is_number())) {
        complete = false;
        continue;
      }
      *target = value;
    }
    if (!complete) os::DebugOutput(settings.missing);
    auto font = std::make_shared<kit::XFont>();
    const std::string& face = name.text();
    // An empty or all-blank face name, including the unset one, takes the table's fallback name.
    font->Set("cFaceName", Value::Text(face.find_first_not_of(' ') == std::string::npos ? settings.fallback_name : face));
    font->Set("nSize", Value::Number(FontMeasure(height, settings.fallback_height, settings.member)));
    if (settings.width != nullptr) {
      font->Set("nWidth", Value::Number(FontMeasure(width, settings.fallback_width, settings.member)));
    }
    font->Set("lBold", Value::Logical(settings.bold));
    Set(settings.member, Value::FromObject(font));
  }
}

VPrintDocs::Cell VPrintDocs::MeasureB() const {
  const QFontMetricsF metrics = canvas().metrics();
  // Layout pixels (600 to the inch) to tenths of a millimetre, as the metric canvas rounds them.
  const auto units = [](double pixels) { return double(std::lround(pixels * 254.0 / kit::kLayoutDpi)); };
  // The width is that of one 'B'; the height covers ascent plus descent, rounded up in pixels
  // before converting.
  return Cell{units(metrics.horizontalAdvance(QStringLiteral("B"))), units(std::ceil(metrics.ascent() + metrics.descent()))};
}

// Only the row height is scaled: a cell 40 high gives nHeightRow 48 with the 1.2 used by
// SelectFont, while nWidthCol stays the plain width.
void VPrintDocs::Remeasure(double factor) {
  const Cell cell = MeasureB();
  SetNumber("nHeightRow", factor * cell.height);
  SetNumber("nWidthCol", cell.width);
}

// Comprimido, Normal, Negrita and Titulo pick the document fonts built by MakeFonts. Any other
// value must itself be a font object, otherwise an argument error is raised before the canvas
// changes.
void VPrintDocs::SelectFont(const Value& font) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"Comprimido", "oFontBody"}, {"Normal", "oFontStd"}, {"Negrita", "oFontBld"}, {"Titulo", "oFontTitle"}};
  Value chosen = font;
  if (font.is_text()) {
    for (const auto& [name, member] : kNames) {
      if (font.text() == name) chosen = Get(member);
    }
  }
  std::shared_ptr<kit::XFont> object = FontOf(chosen);
  if (!object) xbase::Raise(xbase::ErrorCode::kArgument, "Not a font", "SETFONT", {font}, 1099);
  canvas().SetFontObject(object);
  Remeasure(1.2);
}

// Answers the style in effect before the change, with underline winning over bold. Subrayado only
// turns underline on and Negrita only turns bold on, each keeping the other flag, while any other
// text clears both; a non-text style changes nothing and answers Normal.
std::string VPrintDocs::SetStyle(const Value& style) {
  if (!style.is_text()) return "Normal";
  kit::XFont& font = *canvas().font_object();
  const std::string previous = font.Get("lUnderline").logical() ? "Subrayado"
                               : font.Get("lBold").logical()    ? "Negrita"
                                                                : "Normal";
  const std::string& name = style.text();
  if (name == "Subrayado") {
    font.Set("lUnderline", Value::Logical(true));
  } else if (name == "Negrita") {
    font.Set("lBold", Value::Logical(true));
  } else {
    font.Set("lBold", Value::Logical(false));
    font.Set("lUnderline", Value::Logical(false));
  }
  Remeasure(1.0);
  return previous;
}

void VPrintDocs::SetFontSize(const Value& size) {
  kit::XFont& font = *canvas().font_object();
  const Value recorded = Get("nFontStdSize");
  // A missing or non-positive size falls back to the recorded standard size when that is a
  // positive number, else to 8.
  const double fallback = recorded.is_number() && recorded.number() > 0 ? recorded.number() : 8;
  const double points = FontMeasure(size, fallback, "SetFontSize");
  // Only a call made while nFontStdSize is still nil records the size the font had before this
  // change.
  if (recorded.is_nil()) Set("nFontStdSize", font.Get("nSize"));
  font.Set("nSize", Value::Number(points));
  Remeasure(1.05);
}

// Replaces the canvas font's face, size, bold and underline in place. Nil arguments give Arial, 12
// points, not bold and not underlined; non-nil values are stored as given.
void VPrintDocs::DefineFont(const Value& name, const Value& size, const Value& bold, const Value& underline) {
  kit::XFont& font = *canvas().font_object();
  font.Set("cFaceName", name.is_nil() ? Value::Text("Arial") : name);
  font.Set("nSize", Value::Number(FontMeasure(size, 12, "DefineFont")));
  font.Set("lBold", bold.is_nil() ? Value::Logical(false) : bold);
  font.Set("lUnderline", underline.is_nil() ? Value::Logical(false) : underline);
  Remeasure(1.0);
}
