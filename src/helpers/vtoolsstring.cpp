#include "helpers/vtoolsstring.h"

#include <cmath>
#include <cstdio>

#include "helpers/vrounding.h"
#include "helpers/vtoolsarray_lists.h"
#include "helpers/vtoolsdate.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/transform.h"

namespace helpers {

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
  if (search.empty()) return std::string(text);
  std::string result;
  size_t position = 0;
  for (;;) {
    const size_t found = text.find(search, position);
    if (found == std::string_view::npos) break;
    result.append(text, position, found - position);
    result.append(replacement);
    position = found + search.size();
  }
  result.append(text, position);
  return result;
}

std::string DropDecimalZeros(std::string_view text) {
  if (text.find('.') == std::string_view::npos) return std::string(text);
  while (!text.empty() && text.back() == '0') text.remove_suffix(1);
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace helpers

namespace {

int ClampWidth(int width) { return int(helpers::ClampWidth(width)); }

}  // namespace

std::string VSTR(const xbase::Value& nNumber, std::optional<int> nLength, std::optional<int> nDecimals, bool lTrim,
                 bool lRound) {
  std::string text;
  if (nNumber.is_text()) {
    text = nNumber.text();
  } else if (nNumber.is_number()) {
    if (!nLength && !nDecimals) {
      text = xbase::FormatNumber(nNumber);
    } else if (nLength && !nDecimals) {
      text = xbase::FormatNumber(nNumber.number(), ClampWidth(*nLength), 0);
    } else if (nLength) {
      text = xbase::FormatNumber(nNumber.number(), ClampWidth(*nLength), ClampWidth(*nDecimals));
    } else {
      const int decimals = ClampWidth(*nDecimals) > 30 ? 30 : ClampWidth(*nDecimals);
      text = xbase::FormatNumber(xbase::Value::Number(nNumber.number(), decimals));
    }
  } else {
    xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "VSTR", {nNumber}, 1099);
  }
  if (lTrim) text = std::string(helpers::TrimBlanks(text));
  if (lRound) text = helpers::DropDecimalZeros(text);
  return text;
}

xbase::Value VTRANSFORM(const xbase::Value& xValue, std::string_view cPicture) {
  if (cPicture.empty()) {
    if (xValue.is_date()) return xbase::Value::Text(xbase::DateToText(xValue.date()));
    return xValue;
  }
  if (size_t z = cPicture.find("@z"); z != std::string_view::npos) {
    std::string picture(cPicture);
    picture.erase(z, 2);
    const std::string text = xValue.is_text() ? xValue.text() : xbase::Transform(xValue, picture);
    return xbase::Value::Text(helpers::DropDecimalZeros(helpers::TrimBlanks(text)));
  }
  if (size_t f = cPicture.find("@F"); f != std::string_view::npos) {
    return xbase::Value::Text(VDTOSTR(xValue, cPicture.substr(f + 2)));
  }
  if (size_t f = cPicture.find("@f"); f != std::string_view::npos) {
    const xbase::Value key = xValue.is_date() ? xbase::Value::Text(xbase::DateToKey(xValue.date())) : xValue;
    return xbase::Value::Text(VDTOSTR(key, cPicture.substr(f + 2), false, true));
  }
  if (size_t s = cPicture.find("@s"); s != std::string_view::npos) {
    size_t end = s + 2;
    while (end < cPicture.size() && cPicture[end] >= '0' && cPicture[end] <= '9') ++end;
    std::string picture(cPicture);
    picture.erase(s, end - s);
    return xbase::Value::Text(xbase::Transform(xValue, picture));
  }
  return xbase::Value::Text(xbase::Transform(xValue, cPicture));
}

int VPICSCRLLNUM(std::string_view cPicture, std::string_view cFunction) {
  if (cFunction.empty()) return 0;
  const size_t found = cPicture.find(cFunction);
  if (found == std::string_view::npos) return 0;
  int number = 0;
  for (size_t i = found + cFunction.size(); i < cPicture.size() && cPicture[i] >= '0' && cPicture[i] <= '9'; ++i) {
    if (number < 100'000'000) number = number * 10 + (cPicture[i] - '0');
  }
  return number;
}

std::string VTOKEN(std::string_view cText, std::string_view cToken, int nToken, bool lAdjust) {
  if (nToken < 1) return "";
  std::string_view piece;
  if (cToken.empty()) {
    if (nToken != 1) return "";
    piece = cText;
  } else {
    size_t start = 0;
    for (int index = 1;; ++index) {
      const size_t found = cText.find(cToken, start);
      if (index == nToken) {
        piece = cText.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start);
        break;
      }
      if (found == std::string_view::npos) return "";
      start = found + cToken.size();
    }
  }
  return std::string(lAdjust ? helpers::TrimBlanks(piece) : piece);
}

int VNUMTOKEN(std::string_view cText, std::string_view cToken) { return int(VLIST2ARRAY(cText, cToken).size()); }

std::string VFILLZERO(const xbase::Value& nValue, int nLen, double nAdd, std::string_view cChar) {
  double number = 0;
  if (nValue.is_text()) {
    number = xbase::TextToNumber(nValue.text()).number();
  } else if (nValue.is_number()) {
    number = nValue.number();
  } else if (!nValue.is_nil()) {
    xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "VFILLZERO", {nValue}, 1099);
  }
  nLen = ClampWidth(nLen);
  const double whole = helpers::RoundHalfAway(number + nAdd, 0);
  if (!std::isfinite(whole) || std::fabs(whole) >= 1e18) return std::string(size_t(nLen), '*');
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(whole));
  std::string digits = buffer;
  const bool negative = whole < 0;
  const size_t needed = digits.size() + (negative ? 1 : 0);
  if (needed > size_t(nLen)) return std::string(size_t(nLen), '*');
  const char fill = cChar.empty() ? '0' : cChar.front();
  std::string text = negative ? "-" : "";
  text.append(size_t(nLen) - needed, fill).append(digits);
  return text;
}

namespace {

struct Span {
  size_t open = std::string_view::npos;  // where cOpen starts
  size_t inner = 0;                      // just after cOpen
  size_t inner_end = 0;                  // where cClose starts (the text's end when unbalanced)
  size_t end = 0;                        // just after cClose
};

Span FindDelimited(std::string_view cOpen, std::string_view cText, std::string_view cClose) {
  Span span;
  if (cOpen.empty() || cClose.empty()) return span;
  span.open = cText.find(cOpen);
  if (span.open == std::string_view::npos) return span;
  span.inner = span.open + cOpen.size();
  if (cOpen == cClose) {
    const size_t close = cText.find(cClose, span.inner);
    span.inner_end = close == std::string_view::npos ? cText.size() : close;
    span.end = close == std::string_view::npos ? cText.size() : close + cClose.size();
    return span;
  }
  int depth = 1;
  size_t position = span.inner;
  while (position < cText.size()) {
    if (cText.compare(position, cOpen.size(), cOpen) == 0) {
      ++depth;
      position += cOpen.size();
    } else if (cText.compare(position, cClose.size(), cClose) == 0) {
      if (--depth == 0) {
        span.inner_end = position;
        span.end = position + cClose.size();
        return span;
      }
      position += cClose.size();
    } else {
      ++position;
    }
  }
  span.inner_end = span.end = cText.size();
  return span;
}

}  // namespace

std::string VSTRDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose, bool lInclude) {
  const Span span = FindDelimited(cOpen, cText, cClose);
  if (span.open == std::string_view::npos) return "";
  if (lInclude) return std::string(cText.substr(span.open, span.end - span.open));
  return std::string(cText.substr(span.inner, span.inner_end - span.inner));
}

std::string VSTRDELDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose) {
  const std::string part = VSTRDELIMITED(cOpen, cText, cClose, true);
  return helpers::ReplaceAll(cText, part, "");
}

std::string VSTRTRANDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose,
                              std::string_view cNew) {
  const bool keep_open = cOpen.find('*') != std::string_view::npos;
  const bool keep_close = cClose.find('*') != std::string_view::npos;
  const std::string open = helpers::ReplaceAll(cOpen, "*", "");
  const std::string close = helpers::ReplaceAll(cClose, "*", "");
  if (open.empty() || close.empty()) return std::string(cText);
  const size_t open_at = cText.find(open);
  if (open_at == std::string_view::npos) return std::string(cText);
  const size_t close_at = cText.find(close, open_at + open.size());
  if (close_at == std::string_view::npos) return std::string(cText);
  std::string result(cText.substr(0, open_at));
  if (keep_open) result += open;
  result += cNew;
  if (keep_close) result += close;
  result += cText.substr(close_at + close.size());
  return result;
}
