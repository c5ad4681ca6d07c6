#include "helpers/vencodings.h"

#include <array>

#include "helpers/vbase64.h"
#include "helpers/vtoolsstring.h"
#include "helpers/vtoolsstring_utils.h"
#include "platform/os/codepage.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/dates.h"

namespace {

unsigned char At(std::string_view text, size_t index) { return static_cast<unsigned char>(text[index]); }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// The length of the valid sequence at the start of bytes (1 to 4), or 0 when none is there.
// The bounds on the second byte rule out overlong forms, surrogates and values past U+10FFFF.
size_t SequenceLength(std::string_view bytes, char32_t& code_point) {
  if (bytes.empty()) return 0;
  const unsigned char lead = At(bytes, 0);
  size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  if (At(bytes, 1) < low || At(bytes, 1) > high) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(At(bytes, i))) return 0;
    code_point = (code_point << 6) | (At(bytes, i) & 0x3Fu);
  }
  return length;
}

int HexDigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}


std::string TwoDigitText(int number) { return std::string(1, char('0' + number / 10 % 10)) + char('0' + number % 10); }

int NumberOf(std::string_view digits) {
  const std::string trimmed(xbase::TrimBlanks(digits));
  if (trimmed.empty() || trimmed.size() > 6 || trimmed.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(trimmed);
}

std::string NowAsCertificateDate() {
  const std::string key = xbase::TimestampToKey(xbase::Now());  // yyyymmddhhmmssfff
  return key.substr(0, 8) + " - " + key.substr(8, 2) + ":" + key.substr(10, 2) + ":" + key.substr(12, 2);
}

}  // namespace

int VSTRISUTF8(std::string_view cText, int nPending) {
  size_t position = 0;
  bool multi_byte = nPending > 0;
  for (; nPending > 0; --nPending, ++position) {
    if (position >= cText.size() || !IsContinuation(At(cText, position))) return 3;
  }
  while (position < cText.size()) {
    char32_t code_point = 0;
    const size_t length = SequenceLength(cText.substr(position), code_point);
    if (length == 0) return 3;
    if (length > 1) multi_byte = true;
    position += length;
  }
  return multi_byte ? 1 : 2;
}

std::string VASC2UTF8(std::string_view cChar) { return os::Cp1252ToUtf8(cChar.substr(0, 1)); }

std::string VSTR2UTF8(std::string_view cText) { return os::Cp1252ToUtf8(cText); }

std::string VUTF8TOASC(std::string_view cBytes, int64_t& nPos) {
  char32_t code_point = 0;
  const size_t length = SequenceLength(cBytes.substr(0, 4), code_point);
  if (length == 0) return " ";
  nPos += int64_t(length) - 1;
  const int byte = os::CodePointToCp1252(code_point);
  return std::string(1, byte < 0 ? '?' : char(byte));
}

std::string VUTF8TOSTR(std::string_view cText) {
  std::string out;
  for (int64_t position = 0; position < int64_t(cText.size()); ++position) {
    out += VUTF8TOASC(cText.substr(size_t(position)), position);
  }
  return out;
}

std::string JAVA2UTF8(std::string_view cText) {
  std::string out;
  for (size_t i = 0; i < cText.size(); ++i) {
    if (cText[i] == '\\' && i + 3 < cText.size() && (cText[i + 1] == 'x' || cText[i + 1] == 'X') &&
        HexDigitOf(cText[i + 2]) >= 0 && HexDigitOf(cText[i + 3]) >= 0) {
      out += char(HexDigitOf(cText[i + 2]) * 16 + HexDigitOf(cText[i + 3]));
      i += 3;
    } else {
      out += cText[i];
    }
  }
  return out;
}

bool VSTRISSCAPED(std::string_view cText) { return cText.find('\xC3') != std::string_view::npos; }

std::string VSTR2BASE64(std::string_view cText) { return helpers::Base64Encode(cText); }

std::string VBASE64TOSTR(std::string_view cText) { return helpers::Base64Decode(cText); }

std::string XMLVALID(std::string_view cXml) {
  std::string text(xbase::TrimBlanks(cXml));
  std::string once;
  for (size_t i = 0; i < text.size(); ++i) {
    once += text[i];
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  text = helpers::ReplaceAll(helpers::ReplaceAll(once, "\\n", ""), "\\r", "");
  text = helpers::ReplaceAll(helpers::ReplaceAll(helpers::ReplaceAll(text, "\t", ""), "\n", ""), "\r", "");
  return VSTRDELBLANKLINE(text);
}

std::string X509TOSTRDATETIME(std::string_view cDate) {
  static constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::string_view text = cDate;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() < 18) return NowAsCertificateDate();
  std::string month_name(text.substr(0, 3));
  for (char& c : month_name) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  int month = 0;
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i] == month_name) month = int(i) + 1;
  }
  // Positions 5-6 day, 8-9 hour, 11-12 minutes, 14-15 seconds, 17-20 year (counted from 1).
  auto part = [text](size_t from, size_t length) {
    return from - 1 < text.size() ? text.substr(from - 1, length) : std::string_view();
  };
  const int day = NumberOf(part(5, 2));
  const std::string year(xbase::TrimBlanks(part(17, 4)));
  if (month == 0 || day == 0 || NumberOf(year) == 0) return NowAsCertificateDate();
  return year + TwoDigitText(month) + TwoDigitText(day) + " - " + std::string(xbase::TrimBlanks(part(8, 2))) + ":" +
         std::string(xbase::TrimBlanks(part(11, 2))) + ":" + std::string(xbase::TrimBlanks(part(14, 2)));
}

std::shared_ptr<kit::XmlNode> NEWNODE(std::string_view cName, const xbase::Value& aAttributes,
                                      const xbase::Value& cData) {
  kit::XmlNode::Attributes attributes;
  auto text_of = [](const xbase::Value& value) {
    try {
      return xbase::TextForm(value);
    } catch (const std::exception&) {
      return std::string();
    }
  };
  if (aAttributes.is_hash()) {
    for (const auto& [name, value] : aAttributes.hash().entries()) attributes.emplace_back(name, text_of(value));
  } else if (aAttributes.is_array()) {
    for (const xbase::Value& pair : aAttributes.array()) {
      if (pair.is_array() && pair.array().size() >= 2 && pair.array()[0].is_text()) {
        attributes.emplace_back(pair.array()[0].text(), text_of(pair.array()[1]));
      }
    }
  }
  const std::string data = cData.is_nil() ? std::string() : std::string(xbase::TrimBlanks(text_of(cData)));
  return std::make_shared<kit::XmlNode>(cName, std::move(attributes), data);
}
