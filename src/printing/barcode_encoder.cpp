/*
 * Turns a value into a string of '1' and '0' modules for one of the one-dimensional symbologies.
 * BarcodeModules dispatches on the script's type number to one function per symbology. Each
 * function first cleans the value, by upper-casing and filtering or by reducing it to a fixed
 * count of digits. It then either hands the value to libzint through LibraryModules, which reads
 * back the symbol's first row, or builds the modules itself, as Codabar does from its pattern
 * table. Code 39 output from libzint passes through WidenCode39 to get three-module wide elements,
 * and refusals go through ReportBarcodeRefused and give "".
 */
#include "printing/barcode_encoder.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"

namespace printing {
namespace {

constexpr std::string_view kCode39Set = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Applied to the raw value before filtering, so a value with skipped characters encodes fewer than
// 32 characters.
constexpr size_t kCode39MaxCharacters = 32;

// True for an empty value too, since find_first_not_of then finds nothing; only the space counts
// as blank, not tabs or line ends.
bool IsBlank(std::string_view value) { return value.find_first_not_of(' ') == std::string_view::npos; }

char DigitOf(char c) { return c >= '0' && c <= '9' ? c : '0'; }

// Every character as its digit.
std::string Digits(std::string_view value) {
  std::string digits(value);
  std::transform(digits.begin(), digits.end(), digits.begin(), DigitOf);
  return digits;
}

// The first `count` digits of the trimmed value, completed on the right with "0".
std::string FixedDigits(std::string_view value, size_t count) {
  // Trimming comes before cutting, so leading blanks never take a digit's place; e.g.
  // FixedDigits(" 12a", 5) cuts "12a", turns it into "120" and pads it to "12000".
  std::string digits = Digits(xbase::TrimBlanks(value).substr(0, count));
  digits.resize(count, '0');
  return digits;
}

// The first row of the symbol that libzint makes of `data`, or "" with a debug line when the
// library refuses it.
std::string LibraryModules(int symbology, int option_2, const std::string& data, std::string_view name,
                           std::string_view value) {
  // The deleter frees the symbol on every return path, the refusals below included.
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  if (!symbol) {
    ReportBarcodeRefused(name, value, "no memory for the symbol");
    return {};
  }
  symbol->symbology = symbology;
  symbol->option_2 = option_2;
  const int result =
      ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  // Return codes below ZINT_ERROR are warnings and still give a symbol; a symbol without a row or
  // a column is refused like an error.
  if (result >= ZINT_ERROR || symbol->rows < 1 || symbol->width < 1) {
    ReportBarcodeRefused(name, value, symbol->errtxt);
    return {};
  }
  // The rows are bit-packed, lowest bit first.
  std::string modules(static_cast<size_t>(symbol->width), '0');
  for (int x = 0; x < symbol->width; ++x) {
    // Module x sits in byte x / 8 at bit x % 8; for x = 10 that is byte 1, bit 2.
    if ((symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1) modules[static_cast<size_t>(x)] = '1';
  }
  return modules;
}

// libzint draws the wide elements of Code 39 two modules wide and puts no space after the
// last character; ours are three modules, with a narrow space after every character.
std::string WidenCode39(std::string_view modules) {
  std::string widened;
  size_t start = 0;
  while (start < modules.size()) {
    size_t end = start;
    while (end < modules.size() && modules[end] == modules[start]) ++end;
    // Elements alternate colours, so each run is one element; only a run of exactly two grows to
    // three, e.g. "11011" becomes "1110111", and with the closing "0" the result is "11101110".
    widened.append(end - start == 2 ? 3 : end - start, modules[start]);
    start = end;
  }
  // The appended light module is the narrow space after the closing character.
  return widened + '0';
}

// The Codabar patterns: seven elements, bar first, the highest bit first, a set bit wide.
struct CodabarPattern {
  char character;
  // Bit 6 describes the first element and bit 0 the seventh.
  uint8_t wide;
};
constexpr std::array<CodabarPattern, 20> kCodabarPatterns = {{
    {'0', 0x03}, {'1', 0x06}, {'2', 0x09}, {'3', 0x60}, {'4', 0x12}, {'5', 0x42}, {'6', 0x21},
    {'7', 0x24}, {'8', 0x30}, {'9', 0x48}, {'-', 0x0C}, {'$', 0x18}, {':', 0x45}, {'/', 0x51},
    {'.', 0x54}, {'+', 0x15}, {'A', 0x1A}, {'B', 0x29}, {'C', 0x0B}, {'D', 0x0E},
}};

// The start and stop characters under their other names.
char CodabarCharacter(char c) {
  // Both names of a start/stop character map to one table entry, so "T123T" encodes like "A123A".
  switch (c) {
    case 'T': return 'A';
    case 'N': return 'B';
    case '*': return 'C';
    case 'E': return 'D';
    default: return c;
  }
}

// Only ASCII letters change; bytes above 127 pass through unchanged and are then skipped as not
// encodable.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void ReportBarcodeRefused(std::string_view symbology, std::string_view value, std::string_view reason) {
  std::string line = "Barcode ";
  // The line reads Barcode, the symbology, the value in double quotes, a colon and the reason.
  line.append(symbology).append(" \"").append(value).append("\": ").append(reason);
  os::DebugOutput(line);
}

std::string Code39Modules(std::string_view value, bool check) {
  if (IsBlank(value)) return {};
  std::string data;
  // The value is cut to 32 characters before upper-casing and filtering. Since '*' is not in the
  // set, the only start and stop characters are the ones libzint adds.
  for (char c : value.substr(0, kCode39MaxCharacters)) {
    c = UpperAscii(c);
    if (kCode39Set.find(c) != std::string_view::npos) data += c;
  }
  const std::string_view name = check ? "Code 39 with check" : "Code 39";
  if (data.empty()) {
    ReportBarcodeRefused(name, value, "no character of Code 39");
    return {};
  }
  // An option_2 of 1 asks libzint for the modulo 43 check character.
  const std::string modules = LibraryModules(BARCODE_CODE39, check ? 1 : 0, data, name, value);
  return modules.empty() ? modules : WidenCode39(modules);
}

std::string Ean13Modules(std::string_view value) {
  if (IsBlank(value)) return {};
  // Twelve digits let libzint compute and append the thirteenth, the check digit.
  return LibraryModules(BARCODE_EANX, 0, FixedDigits(value, 12), "EAN-13", value);
}

std::string UpcModules(std::string_view value, int digits) {
  if (IsBlank(value)) return {};
  // Any `digits` other than 7 means UPC-A.
  if (digits == 7) return LibraryModules(BARCODE_EANX, 0, FixedDigits(value, 7), "EAN-8", value);
  return LibraryModules(BARCODE_UPCA, 0, FixedDigits(value, 11), "UPC-A", value);
}

std::string EanGuardModules(int digits) {
  // Negative counts act as 0. For 13 digits each half is 6 × 7 = 42 modules, giving 3 + 42 + 5 +
  // 42 + 3 = 95; for 8 digits it is 28 per half, 67 in all.
  const size_t half = static_cast<size_t>(std::max(digits, 0) / 2) * 7;
  return "101" + std::string(half, '0') + "01010" + std::string(half, '0') + "101";
}

std::string CodabarModules(std::string_view value) {
  if (IsBlank(value)) return {};
  std::string modules;
  // No length limit and no framing are applied: the value's own first and last characters serve as
  // start and stop.
  for (char c : value) {
    c = CodabarCharacter(UpperAscii(c));
    const auto* pattern = std::find_if(kCodabarPatterns.begin(), kCodabarPatterns.end(),
                                       [c](const CodabarPattern& entry) { return entry.character == c; });
    if (pattern == kCodabarPatterns.end()) continue;
    for (int element = 0; element < 7; ++element) {
      const bool wide = (pattern->wide >> (6 - element)) & 1;
      // Even elements are bars and odd ones spaces, so every character starts and ends with a bar;
      // the narrow space added after it keeps characters apart.
      modules.append(wide ? 3 : 1, element % 2 == 0 ? '1' : '0');
    }
    modules += '0';
  }
  // A value made only of unknown characters reports once and returns the empty string built so
  // far.
  if (modules.empty()) ReportBarcodeRefused("Codabar", value, "no character of Codabar");
  return modules;
}

std::string AddOn5Modules(std::string_view value) {
  if (IsBlank(value)) return {};
  // Five digits make libzint's EAN symbol the add-on alone.
  return LibraryModules(BARCODE_EANX, 0, FixedDigits(value, 5), "EAN/UPC add-on", value);
}

std::string Industrial25Modules(std::string_view value, bool check) {
  if (IsBlank(value)) return {};
  // Non-digits become 0 rather than being dropped, so "12-4" encodes as "1204".
  return LibraryModules(BARCODE_C25IND, check ? 1 : 0, Digits(value), "industrial 2 of 5", value);
}

std::string Interleaved25Modules(std::string_view value, bool check) {
  if (IsBlank(value)) return {};
  return LibraryModules(BARCODE_C25INTER, check ? 1 : 0, Digits(value), "interleaved 2 of 5", value);
}

std::string Matrix25Modules(std::string_view value, bool check) {
  if (IsBlank(value)) return {};
  return LibraryModules(BARCODE_C25STANDARD, check ? 1 : 0, Digits(value), "matrix 2 of 5", value);
}

std::string BarcodeModules(int type, std::string_view value) {
  // A blank value gives "" before any dispatch, whatever the type.
  if (IsBlank(value)) return {};
  switch (type) {
    case kCode39: return Code39Modules(value, false);
    case kCode39Check: return Code39Modules(value, true);
    case kCode128Auto: return Code128Modules(value, 0);
    case kCode128A: return Code128Modules(value, 'A');
    case kCode128B: return Code128Modules(value, 'B');
    case kCode128C: return Code128Modules(value, 'C');
    case kEan8: return UpcModules(value, 7);
    case kEan13: return Ean13Modules(value);
    case kUpcA: return UpcModules(value, 11);
    case kCodabar: return CodabarModules(value);
    case kAddOn5: return AddOn5Modules(value);
    case kIndustrial25: return Industrial25Modules(value, false);
    case kIndustrial25Check: return Industrial25Modules(value, true);
    case kInterleaved25: return Interleaved25Modules(value, false);
    case kInterleaved25Check: return Interleaved25Modules(value, true);
    case kMatrix25: return Matrix25Modules(value, false);
    case kMatrix25Check: return Matrix25Modules(value, true);
    // Any type outside the listed constants, 0 and negatives included, falls back to Code 39 with
    // check.
    default: return Code39Modules(value, true);
  }
}

}  // namespace printing
