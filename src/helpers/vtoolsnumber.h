#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

// Number helpers: the amount in Spanish words, decimals and pictures, hexadecimal conversions,
// the loose number tests and two queries about the machine. Texts are code-page-1252 bytes.

// VNTOSTR(nTotal, cDiv = "P"): the amount in Spanish words in parentheses, as vouchers and
// cheques print it: "( un millón doscientos pesos 50/100 m.n. )". cDiv "D" (either case) writes
// "Dolares de los Estados Unidos de América NN/100 USD" in place of "pesos NN/100 m.n.". The
// amount is rounded to cents once (half away from zero) and both the words and the cents come
// from that. A whole part of 0 is written "Cero". Amounts from 1,000,000,000 go on in the same
// manner ("un mil millones"); a negative amount is written "menos" and its absolute value.
// Amounts of 1,000,000,000,000 or more, and values that are not finite, raise an xbase argument
// error.
std::string VNTOSTR(double nTotal, std::string_view cDiv = "P");

// VDEC(xNum): the digits after the "." of the number's trimmed VSTR text (of a text as it
// stands); 0 without a point.
int VDEC(const xbase::Value& xNum);

// VNUM2SRT(nValue, cFormat = "999,999.99"): the number formatted with the picture, trimmed.
std::string VNUM2SRT(const xbase::Value& nValue, std::string_view cFormat = "999,999.99");

// VGETNUMPICTURE(xValue): a picture shaped like the value (a number first as its Str() text):
// every digit becomes "9", every "." stays, anything else is dropped (123.45 -> "999.99").
std::string VGETNUMPICTURE(const xbase::Value& xValue);

// VHEX2DEC(cHex): the value of a hexadecimal text; 0 when it holds anything but hexadecimal
// digits (either case).
double VHEX2DEC(std::string_view cHex);

// VHEX2ASCII(cHex): the bytes of a hexadecimal text, two digits a byte. A text of odd length or
// with other characters writes "Input string was not in a correct format." to the debug output
// and gives "".
std::string VHEX2ASCII(std::string_view cHex);

// VHEX2BASE64(cHex): the Base64 text of VHEX2ASCII's bytes.
std::string VHEX2BASE64(std::string_view cHex);

// VCHARISNUMBER(cChar): the text occurs in "01234567890"; false for "".
bool VCHARISNUMBER(std::string_view cChar);

// The loose number tests, kept as scripts know them (never use them to validate input):
// ISINTEGER: three consecutive digits somewhere in the text; ISREALNUMBER: a digit somewhere
// ("[0-9].?[0-9]*" found); VISNUMBER: either.
bool ISINTEGER(std::string_view cText);
bool ISREALNUMBER(std::string_view cText);
bool VISNUMBER(std::string_view cText);

// VROUNDBANK(nNum, nDec): nNum rounded to nDec decimals (0 to 15), a tie going to the even
// digit (2.5 -> 2, 3.5 -> 4, 1.125 -> 1.12). Decimal ties are recognised as written, through
// the binary noise of their stored value.
double VROUNDBANK(double nNum, int nDec);

// VGETLOCALIP(): the machine's first IPv4 address ("192.168.1.10"); "" when there is none.
std::string VGETLOCALIP();

// VNETGETUSER(): the session's user name, at most 255 characters; "" when unknown.
std::string VNETGETUSER();

namespace helpers {
// The station as other stations see it: the network user name and the address that VNETGETUSER
// and VGETLOCALIP answer. Several stations started on one machine (a test's child processes)
// share both; each takes its own here. Empty optionals give back the machine's own.
void SetStationIdentity(std::optional<std::string> net_name, std::optional<std::string> address);
}  // namespace helpers
