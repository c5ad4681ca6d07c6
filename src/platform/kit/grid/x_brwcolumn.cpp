/*
 * Implements the base grid column: its value is the answer to the OnGetData event, and display,
 * printing, cell colours and the edit button all work from that value or from further events
 * raised on the column. DisplayText formats through cPicture when one is set, otherwise through
 * the value's own text form. PrintedValue swaps an image-number value for its entry in
 * image_texts. nAlignment packs two alignments: the low four bits hold the data's and the high
 * four the title's, both decoded by AlignmentOf. The base PutValue refuses every edit.
 */
#include "platform/kit/grid/x_brwcolumn.h"

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/transform.h"

namespace kit {
namespace {

// Text is always vertically centred; any value other than kRight or kCenter, kLeft (0) included,
// falls back to left.
Qt::Alignment AlignmentOf(int bits) {
  switch (bits) {
    case XBrwColumn::kRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    case XBrwColumn::kCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// A colour number of the language (0xRRGGBB); nil or anything else: none.
std::optional<QColor> ColorOf(const xbase::Value& value) {
  // Only a non-negative number counts; it is truncated and only its low 24 bits kept, so 0x1FF0000
  // gives 0xFF0000, an opaque red.
  if (!value.is_number() || value.number() < 0) return std::nullopt;
  return QColor::fromRgb(QRgb(uint32_t(value.number()) & 0xFFFFFFu));
}

}  // namespace

XBrwColumn::XBrwColumn(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XBrwColumn::Class() {
  static const auto info = xbase::ClassBuilder<XBrwColumn>("XBRWCOLUMN", XComponent::Class()).Build();
  return info;
}

xbase::Value XBrwColumn::GetValue() { return RaiseEvent("OnGetData"); }

xbase::Value XBrwColumn::PrintedValue() {
  const xbase::Value shown = GetValue();
  if (!lImageValue) return shown;
  // A non-number counts as 0. Image numbers are 1-based and a fraction is truncated: with three
  // texts, 3 prints image_texts[2] and 2.5 prints image_texts[1], while 0 or 4 print "".
  const double image = shown.is_number() ? shown.number() : 0;
  return image >= 1 && image <= double(image_texts.size()) ? TextValue(image_texts[size_t(image) - 1])
                                                           : xbase::Value::Text("");
}

QString XBrwColumn::DisplayText(const xbase::Value& value) const {
  if (value.is_nil()) return QString();
  // The picture takes precedence over the value's type; the picture goes to the formatter in
  // CP1252 and the result comes back from it.
  if (!cPicture.isEmpty()) return FromCp1252(xbase::Transform(value, ToCp1252(cPicture)));
  if (value.is_text()) return FromCp1252(value.text());
  return FromCp1252(xbase::TextForm(value));
}

bool XBrwColumn::PutValue(const QString&, QString* reason) {
  *reason = QStringLiteral("La columna no se puede modificar");
  return false;
}

xbase::Value XBrwColumn::HeaderClick(int x, int y) {
  // The event gets three arguments: nil first, then the click coordinates.
  const xbase::Value args[] = {xbase::Value(), xbase::Value::Integer(x), xbase::Value::Integer(y)};
  return RaiseEvent("OnHeaderClick", args);
}

void XBrwColumn::DrawCell(uint64_t row, QColor& text, QColor& background) {
  // With no handler nothing is raised, so both colours keep the grid's.
  if (!IsEventAssigned("OnDrawCell")) return;
  const xbase::Value argument = xbase::Value::Integer(int64_t(row));
  const xbase::Value answer = RaiseEvent("OnDrawCell", std::span<const xbase::Value>(&argument, 1));
  // An array sets the text colour from its first element and the background from its second; a
  // missing or non-colour element leaves that colour alone, e.g. {nil, 0x00FF00} changes only the
  // background.
  if (answer.is_array()) {
    const xbase::Array& colours = answer.array();
    if (!colours.empty()) {
      if (auto colour = ColorOf(colours[0])) text = *colour;
    }
    if (colours.size() > 1) {
      if (auto colour = ColorOf(colours[1])) background = *colour;
    }
  } else if (auto colour = ColorOf(answer)) {
    text = *colour;
  }
}

std::optional<QString> XBrwColumn::EditButton(const QString& text) {
  const xbase::Value argument = xbase::Value::Text(ToCp1252(text));
  const xbase::Value answer = RaiseEvent("OnEditButton", std::span<const xbase::Value>(&argument, 1));
  // Nil keeps the editor's text; any other answer, a number too, goes through DisplayText and so
  // through the picture.
  if (answer.is_nil()) return std::nullopt;
  return DisplayText(answer);
}

Qt::Alignment XBrwColumn::DataAlignment() const { return AlignmentOf(nAlignment & 0x0F); }

Qt::Alignment XBrwColumn::TitleAlignment() const {
  // Example: kTitleCenter | kRight = 66 gives right-aligned data (66 & 0x0F = 2) and a centred
  // title (66 & 0xF0 = 64); a high nibble matching no case, 0 included, follows the data.
  switch (nAlignment & 0xF0) {
    case kTitleLeft:
      return AlignmentOf(kLeft);
    case kTitleRight:
      return AlignmentOf(kRight);
    case kTitleCenter:
      return AlignmentOf(kCenter);
    default:
      return DataAlignment();
  }
}

}  // namespace kit
