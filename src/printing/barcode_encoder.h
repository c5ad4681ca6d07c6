#pragma once

#include <string>
#include <string_view>

// One-dimensional barcodes as module strings: one character per module, '1' dark and '0'
// light, with no quiet zone and no human-readable text. Values are code-page bytes as the
// tables store them. Every function answers "" for an empty value; a value that a symbology
// cannot hold (too long, nothing encodable left) also gives "" and one line on the debug output
// naming the symbology, the value and the reason. None of them raises.
//
// Wide elements are three modules and narrow ones one module in Code 39, Codabar and the three
// 2 of 5 kinds. Where a cleaned value is cut or completed, the digits of a value are its
// characters' digits, a character that is not a digit counting as 0.

namespace printing {

// The symbologies by the number the print-format scripts use.
constexpr int kCode39 = 1;
constexpr int kCode39Check = 2;
constexpr int kCode128Auto = 3;
constexpr int kCode128A = 4;
constexpr int kCode128B = 5;
constexpr int kCode128C = 6;
constexpr int kEan8 = 7;
constexpr int kEan13 = 8;
constexpr int kUpcA = 9;
constexpr int kCodabar = 10;
constexpr int kAddOn5 = 11;
constexpr int kIndustrial25 = 12;
constexpr int kIndustrial25Check = 13;
constexpr int kInterleaved25 = 14;
constexpr int kInterleaved25Check = 15;
constexpr int kMatrix25 = 16;
constexpr int kMatrix25Check = 17;

// The module string of `value` in the symbology numbered `type`; any number outside 1-17 is
// Code 39 with check character.
std::string BarcodeModules(int type, std::string_view value);

// Code 39: the value upper-cased and cut to 32 characters; characters outside
// "0-9 A-Z - . space $ / + %" are skipped (a "*" too: it would end the reading there); framed by
// "*", with the modulo 43 check character before the closing one when `check`. 16 modules per
// character: its nine elements and one narrow space.
std::string Code39Modules(std::string_view value, bool check);

// Code 128 in set `set` ('A', 'B' or 'C'), or chosen from the value when `set` is 0: set C for
// digits only not beginning with 0, set A when fewer than half the characters are above 31,
// otherwise set B. In set C digits go in pairs (a non-digit counts as 0) and a last odd digit is
// Code B plus the digit. In sets A and B one character of the other set is SHIFT plus the
// character, and a run of two or more latches to the other set and back to the start set after
// it. Characters above 127 are skipped, with a debug line. Modulo 103 check symbol, then stop.
std::string Code128Modules(std::string_view value, char set);

// EAN-13 of the first 12 digits of the trimmed value, completed with "0"; the check digit is
// computed (a 13th character given is ignored). 95 modules.
std::string Ean13Modules(std::string_view value);

// UPC-A (`digits` 11) or EAN-8 (`digits` 7) of the first `digits` digits of the trimmed value,
// completed with "0", and the computed check digit. 95 or 67 modules.
std::string UpcModules(std::string_view value, int digits);

// The guard bars of an EAN code of `digits` digits with every digit light: "101", seven "0" per
// digit of the left half (digits / 2), "01010", as many "0" again, "101".
std::string EanGuardModules(int digits);

// Codabar of the upper-cased value as it stands: the value carries its own start and stop
// characters (A B C D, or T N * E for them); characters outside "0-9 - $ : / . + A-D T N * E"
// are skipped. Each character is its seven elements and one narrow space.
std::string CodabarModules(std::string_view value);

// The five-digit add-on of EAN/UPC for the first 5 digits of the trimmed value, completed with
// "0". 47 modules; its checksum sets the parity and is not encoded.
std::string AddOn5Modules(std::string_view value);

// The 2 of 5 kinds over the value's digits, with the standard check digit appended when
// `check` (weights 3 and 1 from the rightmost digit, completed to a multiple of ten).
// Interleaved pads an odd count of digits with a leading 0.
std::string Industrial25Modules(std::string_view value, bool check);
std::string Interleaved25Modules(std::string_view value, bool check);
std::string Matrix25Modules(std::string_view value, bool check);

// Writes the refusal line for `symbology` and `value` to the debug output.
void ReportBarcodeRefused(std::string_view symbology, std::string_view value, std::string_view reason);

}  // namespace printing
