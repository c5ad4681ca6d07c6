#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/blanks.h"
#include "platform/xbase/value.h"

// The main text functions of the application: numbers as text, the application's own picture
// functions, tokens, zero filling and delimited parts. Texts are code-page-1252 bytes. Each is
// also callable by name from report expressions and print-format scripts (vfunctions.h).

// VSTR(nNumber, nLength, nDecimals, lTrim = false, lRound = false): the number as text.
// A text is taken as it is. A number: with neither length nor decimals as Str() shows it; with a
// length only right-aligned in that width, no decimals; with both, right-aligned with that many
// decimals; with decimals only, in the default width (or whole when wider). lTrim removes blanks
// at both ends; lRound, when the text holds a ".", removes trailing "0"s and then a bare ".".
// Any other type raises an xbase argument error.
std::string VSTR(const xbase::Value& nNumber, std::optional<int> nLength = {}, std::optional<int> nDecimals = {},
                 bool lTrim = false, bool lRound = false);

// VTRANSFORM(xValue, cPicture): the value formatted by a picture, with the application's
// functions (lower case only) checked first, in this order:
//   no picture  a date as dd/mm/yyyy; anything else comes back unchanged;
//   "@z"        a number formatted with the rest of the picture (a text as it is), then as VSTR
//               with lTrim and lRound;
//   "@F"        the text after "@F" is a VDTOSTR picture for the date;
//   "@f"        as "@F", with the date passed as its eight digits and months as numbers;
//   "@s<n>"     "@s" and its digits removed, the rest applied as a standard picture;
// otherwise the standard picture formatting (Transform). The answer is a text in
// every case but the first.
xbase::Value VTRANSFORM(const xbase::Value& xValue, std::string_view cPicture);

// VPICSCRLLNUM(cPicture, cFunction): the number written by the digits right after the first
// cFunction in the picture; 0 when absent or not followed by a digit.
int VPICSCRLLNUM(std::string_view cPicture, std::string_view cFunction);

// VTOKEN(cText, cToken = ";", nToken, lAdjust = false): the nToken-th piece (from 1) of the text
// split at cToken, "" when there is no such piece; trimmed at both ends with lAdjust. An empty
// cToken leaves the text whole as its one piece.
std::string VTOKEN(std::string_view cText, std::string_view cToken, int nToken, bool lAdjust = false);

// VNUMTOKEN(cText, cToken = ";"): the number of pieces VLIST2ARRAY makes of the text.
int VNUMTOKEN(std::string_view cText, std::string_view cToken = ";");

// VFILLZERO(nValue, nLen, nAdd = 0, cChar = "0"): nValue + nAdd rounded to a whole number,
// right-aligned in nLen characters and filled on the left with the first character of cChar
// ("0" when empty); a negative number keeps its "-" in front. A text nValue is read as a number
// (empty is 0). A number that does not fit gives nLen "*" characters.
std::string VFILLZERO(const xbase::Value& nValue, int nLen, double nAdd = 0, std::string_view cChar = "0");

// VSTRDELIMITED(cOpen, cText, cClose, lInclude = true): the part of cText from the first cOpen
// to the cClose that balances it (nested cOpen raise the depth); with cOpen equal to cClose the
// next cClose ends it. Delimiters included with lInclude. "" when cOpen does not occur or a
// delimiter is empty; an unbalanced part runs to the end of the text.
std::string VSTRDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose,
                          bool lInclude = true);

// VSTRDELDELIMITED(cOpen, cText, cClose): cText with every occurrence of the part VSTRDELIMITED
// finds (delimiters included) removed.
std::string VSTRDELDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose);

// VSTRTRANDELIMITED(cOpen, cText, cClose, cNew): from the first cOpen to the first cClose after
// it, delimiters and all, replaced by cNew. A delimiter written with a "*" in it (the "*" is not
// part of it) stays in the result. Nothing changes when either delimiter is not found.
std::string VSTRTRANDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose,
                              std::string_view cNew);

namespace helpers {

// Every occurrence of `search` in `text` replaced by `replacement`, in one pass (StrTran).
// An empty search leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);

// The text without blanks at both ends (AllTrim).
using xbase::TrimBlanks;

// The trailing "0"s and then a bare "." removed, when the text holds a ".": 12.50 -> 12.5,
// 12.00 -> 12, 100 -> 100.
std::string DropDecimalZeros(std::string_view text);

// The widest text a width argument of the text helpers may ask for (VSTR, VFILLZERO,
// VMEMOSPLIT), as the run time's Str() and PadL() allow; widths are held to 0..255.
inline constexpr int kMaxWidth = 255;
inline int64_t ClampWidth(int64_t width) { return width < 0 ? 0 : width > kMaxWidth ? kMaxWidth : width; }

}  // namespace helpers
