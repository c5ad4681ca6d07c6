// Code 128 from the published symbol table. libzint chooses its own start set, while the
// scripts may fix one, so this symbology is encoded here.
#include <array>
#include <string>
#include <vector>

#include "printing/barcode_encoder.h"

namespace printing {
namespace {

// Bar, space, bar, space, bar, space widths of every symbol value; the stop has a final bar.
constexpr std::array<const char*, 107> kWidths = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

constexpr int kShift = 98;
constexpr int kCodeB = 100;
constexpr int kCodeA = 101;
constexpr int kStartA = 103;
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;

bool InSet(unsigned char c, char set) { return set == 'A' ? c < 96 : c >= 32; }

int ValueIn(unsigned char c, char set) { return set == 'A' && c < 32 ? c + 64 : c - 32; }

int DigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

char AutomaticSet(std::string_view value) {
  bool digits_only = value.front() != '0';
  size_t above_31 = 0;
  for (unsigned char c : value) {
    if (c < '0' || c > '9') digits_only = false;
    if (c > 31) ++above_31;
  }
  if (digits_only) return 'C';
  return above_31 * 2 < value.size() ? 'A' : 'B';
}

void AppendDigits(std::string_view value, std::vector<int>& symbols) {
  size_t i = 0;
  for (; i + 1 < value.size(); i += 2) symbols.push_back(DigitValue(value[i]) * 10 + DigitValue(value[i + 1]));
  if (i < value.size()) {
    symbols.push_back(kCodeB);
    symbols.push_back(DigitValue(value[i]) + 16);  // the digit in set B
  }
}

// Characters of set A or B; those of the other set are shifted one at a time, or latched to for
// a run of two or more and latched back from when more characters follow.
void AppendCharacters(std::string_view value, char start_set, std::vector<int>& symbols) {
  const char other_set = start_set == 'A' ? 'B' : 'A';
  size_t i = 0;
  while (i < value.size()) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (InSet(c, start_set)) {
      symbols.push_back(ValueIn(c, start_set));
      ++i;
      continue;
    }
    size_t run_end = i;
    while (run_end < value.size() && !InSet(static_cast<unsigned char>(value[run_end]), start_set)) ++run_end;
    if (run_end - i == 1) {
      symbols.push_back(kShift);
      symbols.push_back(ValueIn(c, other_set));
    } else {
      symbols.push_back(other_set == 'A' ? kCodeA : kCodeB);
      for (size_t k = i; k < run_end; ++k) symbols.push_back(ValueIn(static_cast<unsigned char>(value[k]), other_set));
      if (run_end < value.size()) symbols.push_back(start_set == 'A' ? kCodeA : kCodeB);
    }
    i = run_end;
  }
}

}  // namespace

std::string Code128Modules(std::string_view value, char set) {
  std::string data;
  for (char c : value) {
    if (static_cast<unsigned char>(c) <= 127) data += c;
  }
  if (data.size() != value.size()) {
    ReportBarcodeRefused("Code 128", value, "characters above 127 skipped");
  }
  if (data.empty()) return {};
  if (set != 'A' && set != 'B' && set != 'C') set = AutomaticSet(data);

  std::vector<int> symbols;
  symbols.push_back(set == 'A' ? kStartA : set == 'B' ? kStartB : kStartC);
  if (set == 'C') {
    AppendDigits(data, symbols);
  } else {
    AppendCharacters(data, set, symbols);
  }
  int sum = symbols.front();
  for (size_t position = 1; position < symbols.size(); ++position) {
    sum += symbols[position] * static_cast<int>(position);
  }
  symbols.push_back(sum % 103);
  symbols.push_back(kStop);

  std::string modules;
  for (int symbol : symbols) {
    bool bar = true;
    for (const char* width = kWidths[static_cast<size_t>(symbol)]; *width != '\0'; ++width) {
      modules.append(static_cast<size_t>(*width - '0'), bar ? '1' : '0');
      bar = !bar;
    }
  }
  return modules;
}

}  // namespace printing
