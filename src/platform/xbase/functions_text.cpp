#include <algorithm>
#include <cmath>

#include "platform/xbase/blanks.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "platform/xbase/operators.h"
#include "platform/xbase/standard_functions.h"
#include "platform/xbase/text1252.h"
#include "platform/xbase/transform.h"

namespace xbase {
namespace {

size_t Length(Call& call, size_t index) {
  const double length = std::trunc(call.Number(index));
  if (length > kMaxTextLength) Raise(ErrorCode::kStringOverflow, "String overflow", UpperName(call.name()), {}, 1234);
  return length < 0 ? 0 : size_t(length);
}

// The text a padding function pads: texts as they are, other scalars by their text form.
std::string PaddedText(Call& call) {
  const Value& value = call.arg(0);
  if (value.is_text()) return value.text();
  if (value.is_nil()) return "";
  return TextForm(value);
}

void Pad(Call& call, int side) {  // side: -1 left, 0 centre, 1 right
  std::string text = PaddedText(call);
  const size_t width = Length(call, 1);
  const std::string_view fill_text = call.TextOr(2, " ");
  const char fill = fill_text.empty() ? ' ' : fill_text[0];
  std::string& out = call.result().MutableText();
  if (text.size() >= width) {
    out.assign(text, 0, width);  // every side cuts from the right
    return;
  }
  const size_t missing = width - text.size();
  const size_t before = side > 0 ? 0 : side < 0 ? missing : missing / 2;
  out.assign(before, fill);
  out.append(text);
  out.append(missing - before, fill);
}

// 1-based position of the first byte of `text` with a property, for IsDigit and the rest.
template <class Test>
void FirstByteIs(Call& call, Test test) {
  const Value& value = call.arg(0);
  call.result().SetLogical(value.is_text() && !value.text().empty() && test(static_cast<unsigned char>(value.text()[0])));
}

}  // namespace

void AddTextFunctions(StandardFunctions& f) {
  f.Add("Upper", 1, [](Call& c) {
    c.result().SetText(c.Text(0));
    UpperInPlace(c.result().text_buffer());
  });
  f.Add("Lower", 1, [](Call& c) {
    c.result().SetText(c.Text(0));
    LowerInPlace(c.result().text_buffer());
  });
  f.Add("Trim", 1, [](Call& c) { c.result().SetText(TrimRightBlanks(c.Text(0))); });
  f.Add("RTrim", 1, [](Call& c) { c.result().SetText(TrimRightBlanks(c.Text(0))); });
  f.Add("LTrim", 1, [](Call& c) { c.result().SetText(TrimLeftBlanks(c.Text(0))); });
  f.Add("AllTrim", 1, [](Call& c) { c.result().SetText(TrimLeftBlanks(TrimRightBlanks(c.Text(0)))); });
  f.Add("SubStr", 3, [](Call& c) {
    const std::string& text = c.Text(0);
    double start = std::trunc(c.Number(1));
    if (start < 0) {
      start = std::max(0.0, double(text.size()) + start);  // counted from the end
    } else if (start > 0) {
      start -= 1;
    }
    if (start >= double(text.size())) return c.result().SetText("");
    const double count = c.arg(2).is_nil() ? double(text.size()) : std::trunc(c.Number(2));
    if (count <= 0) return c.result().SetText("");
    c.result().SetText(std::string_view(text).substr(size_t(start), size_t(std::min(count, double(text.size())))));
  });
  f.Add("Left", 2, [](Call& c) {
    const std::string& text = c.Text(0);
    const double count = std::trunc(c.Number(1));
    c.result().SetText(std::string_view(text).substr(0, count <= 0 ? 0 : size_t(std::min(count, double(text.size())))));
  });
  f.Add("Right", 2, [](Call& c) {
    const std::string& text = c.Text(0);
    const double count = std::trunc(c.Number(1));
    const size_t keep = count <= 0 ? 0 : size_t(std::min(count, double(text.size())));
    c.result().SetText(std::string_view(text).substr(text.size() - keep));
  });
  f.Add("At", 2, [](Call& c) {
    const std::string& search = c.Text(0);
    const std::string& text = c.Text(1);
    const size_t found = search.empty() ? std::string::npos : text.find(search);
    c.result().SetNumber(found == std::string::npos ? 0 : double(found + 1));
  });
  f.Add("RAt", 2, [](Call& c) {
    const std::string& search = c.Text(0);
    const std::string& text = c.Text(1);
    const size_t found = search.empty() ? std::string::npos : text.rfind(search);
    c.result().SetNumber(found == std::string::npos ? 0 : double(found + 1));
  });
  f.Add("Len", 1, [](Call& c) {
    const Value& value = c.arg(0);
    if (value.is_text()) return c.result().SetNumber(double(value.text().size()));
    if (value.is_array()) return c.result().SetNumber(double(value.array().size()));
    if (value.is_hash()) return c.result().SetNumber(double(value.hash().size()));
    c.ArgumentError();
  });
  f.Add("Space", 1, [](Call& c) { c.result().MutableText().assign(Length(c, 0), ' '); });
  f.Add("Replicate", 2, [](Call& c) {
    const std::string& text = c.Text(0);
    const size_t times = Length(c, 1);
    if (double(text.size()) * double(times) > kMaxTextLength) {
      Raise(ErrorCode::kStringOverflow, "String overflow", "REPLICATE", {}, 1234);
    }
    std::string& out = c.result().MutableText();
    for (size_t i = 0; i < times; ++i) out.append(text);
  });
  f.Add("PadR", 3, [](Call& c) { Pad(c, 1); });
  f.Add("PadL", 3, [](Call& c) { Pad(c, -1); });
  f.Add("PadC", 3, [](Call& c) { Pad(c, 0); });
  f.Add("StrTran", 5, [](Call& c) {
    const std::string& text = c.Text(0);
    const std::string& search = c.Text(1);
    const std::string_view replacement = c.TextOr(2, "");
    const double first = c.NumberOr(3, 1);
    const double count = c.NumberOr(4, -1);
    if (search.empty()) return c.result().SetText(text);
    std::string out;
    size_t position = 0;
    double seen = 0, replaced = 0;
    for (size_t found; (found = text.find(search, position)) != std::string::npos;) {
      out.append(text, position, found - position);
      ++seen;
      if (seen >= first && (count < 0 || replaced < count)) {
        out.append(replacement);
        ++replaced;
      } else {
        out.append(search);
      }
      position = found + search.size();
    }
    out.append(text, position, std::string::npos);
    c.result().SetText(out);
  });
  f.Add("Stuff", 4, [](Call& c) {
    std::string text = c.Text(0);
    double start = std::trunc(c.Number(1));
    start = std::clamp(start - 1, 0.0, double(text.size()));
    const double removed = std::clamp(std::trunc(c.Number(2)), 0.0, double(text.size()) - start);
    text.replace(size_t(start), size_t(removed), c.TextOr(3, ""));
    c.result().SetText(text);
  });
  f.Add("Chr", 1, [](Call& c) {
    const double code = std::trunc(c.Number(0));
    const int byte = ((int(std::fmod(code, 256.0)) % 256) + 256) % 256;
    c.result().MutableText().assign(1, static_cast<char>(byte));
  });
  f.Add("Asc", 1, [](Call& c) {
    const std::string& text = c.Text(0);
    c.result().SetNumber(text.empty() ? 0 : static_cast<unsigned char>(text[0]));
  });
  f.Add("IsDigit", 1, [](Call& c) { FirstByteIs(c, [](unsigned char b) { return b >= '0' && b <= '9'; }); });
  f.Add("IsAlpha", 1, [](Call& c) { FirstByteIs(c, IsAlphaByte); });
  f.Add("IsUpper", 1, [](Call& c) { FirstByteIs(c, IsUpperByte); });
  f.Add("IsLower", 1, [](Call& c) { FirstByteIs(c, IsLowerByte); });
  f.Add("Transform", 2, [](Call& c) { c.result().SetText(Transform(c.arg(0), c.TextOr(1, ""))); });
}

}  // namespace xbase
