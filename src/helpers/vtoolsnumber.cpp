#include "helpers/vtoolsnumber.h"

#include "helpers/vbase64.h"
#include "helpers/vregex.h"
#include "helpers/vrounding.h"
#include "helpers/vtoolsstring.h"
#include "platform/os/debug_output.h"
#include "platform/os/system_info.h"
#include "platform/xbase/numbers.h"

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int VDEC(const xbase::Value& xNum) {
  const std::string text = xNum.is_text() ? xNum.text() : VSTR(xNum, {}, {}, true);
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : int(text.size() - point - 1);
}

std::string VNUM2SRT(const xbase::Value& nValue, std::string_view cFormat) {
  const xbase::Value formatted = VTRANSFORM(nValue, cFormat);
  if (formatted.is_text()) return std::string(helpers::TrimBlanks(formatted.text()));
  return formatted.is_number() ? xbase::NumberText(formatted) : std::string();
}

std::string VGETNUMPICTURE(const xbase::Value& xValue) {
  const std::string text = xValue.is_number() ? xbase::FormatNumber(xValue) : xValue.is_text() ? xValue.text() : "";
  std::string picture;
  for (const char c : text) {
    if (c >= '0' && c <= '9') picture += '9';
    else if (c == '.') picture += '.';
  }
  return picture;
}

double VHEX2DEC(std::string_view cHex) {
  double value = 0;
  for (const char c : cHex) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return 0;
    value = value * 16 + digit;
  }
  return value;
}

std::string VHEX2ASCII(std::string_view cHex) {
  std::string bytes;
  bool well_formed = cHex.size() % 2 == 0;
  for (size_t i = 0; well_formed && i < cHex.size(); i += 2) {
    const int high = HexDigitValue(cHex[i]), low = HexDigitValue(cHex[i + 1]);
    well_formed = high >= 0 && low >= 0;
    bytes += char(high * 16 + low);
  }
  if (!well_formed) {
    os::DebugOutput("Input string was not in a correct format.");
    return "";
  }
  return bytes;
}

std::string VHEX2BASE64(std::string_view cHex) { return helpers::Base64Encode(VHEX2ASCII(cHex)); }

bool VCHARISNUMBER(std::string_view cChar) {
  return !cChar.empty() && std::string_view("01234567890").find(cChar) != std::string_view::npos;
}

bool ISINTEGER(std::string_view cText) { return helpers::RegexFound("[0-9][0-9][0-9]", cText); }

bool ISREALNUMBER(std::string_view cText) { return helpers::RegexFound("[0-9].?[0-9]*", cText); }

bool VISNUMBER(std::string_view cText) { return ISINTEGER(cText) || ISREALNUMBER(cText); }

double VROUNDBANK(double nNum, int nDec) { return helpers::RoundHalfEven(nNum, nDec); }

namespace {

struct StationIdentity {
  std::optional<std::string> net_name;
  std::optional<std::string> address;
};

StationIdentity& Station() {
  static StationIdentity station;
  return station;
}

}  // namespace

void helpers::SetStationIdentity(std::optional<std::string> net_name, std::optional<std::string> address) {
  Station() = {std::move(net_name), std::move(address)};
}

std::string VGETLOCALIP() { return Station().address ? *Station().address : os::LocalIPv4Address(); }

std::string VNETGETUSER() {
  std::string name = Station().net_name ? *Station().net_name : os::NetworkUserName();
  if (name.size() > 255) name.resize(255);
  return name;
}
