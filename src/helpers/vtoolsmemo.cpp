#include "helpers/vtoolsmemo.h"

#include <vector>

#include "helpers/vtoolsstring.h"

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t found; (found = text.find('\n', start)) != std::string_view::npos; start = found + 1) {
    std::string_view line = text.substr(start, found - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string Padded(std::string_view line, size_t width) {
  std::string out(line);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

void WrapParagraph(std::string_view paragraph, size_t width, std::vector<std::string>& out) {
  if (paragraph.empty()) {
    out.push_back(Padded("", width));
    return;
  }
  while (!paragraph.empty()) {
    if (paragraph.size() <= width) {
      out.push_back(Padded(paragraph, width));
      return;
    }
    // The last blank that lets the line end at or before the width; the blank itself goes.
    const size_t blank = paragraph.substr(0, width + 1).rfind(' ');
    if (blank != std::string_view::npos && blank > 0) {
      out.push_back(Padded(paragraph.substr(0, blank), width));
      paragraph.remove_prefix(blank + 1);
    } else {
      out.push_back(Padded(paragraph.substr(0, width), width));
      paragraph.remove_prefix(width);
    }
  }
}

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

std::string VMEMOSPLIT(std::string_view cText, int64_t nChars, std::string_view cSplit) {
  if (nChars < 1) return std::string(cText);
  nChars = helpers::ClampWidth(nChars);
  std::vector<std::string> lines;
  for (std::string_view paragraph : Lines(cText)) WrapParagraph(paragraph, size_t(nChars), lines);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += cSplit;
    joined += lines[i];
  }
  return joined;
}

std::string MEMOMAXSTR(std::string_view cText) {
  std::string_view longest;
  for (std::string_view line : Lines(cText)) {
    if (line.size() > longest.size()) longest = line;
  }
  return std::string(longest);
}

int64_t MEMOMAXLINE(std::string_view cText) { return int64_t(MEMOMAXSTR(cText).size()); }

std::string MEMONOLINEBLANK(std::string_view cText, std::string_view cSep) {
  std::string joined;
  bool any = false;
  for (std::string_view line : Lines(cText)) {
    if (IsBlankLine(line)) continue;
    if (any) joined += cSep;
    joined += line;
    any = true;
  }
  return joined;
}
