#pragma once

#include <string_view>

namespace xbase {

// Blanks are spaces, as the run time's LTrim, RTrim and AllTrim take them: a tab or a line end is
// text. The views point into `text`.
constexpr std::string_view TrimLeftBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

constexpr std::string_view TrimRightBlanks(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

constexpr std::string_view TrimBlanks(std::string_view text) { return TrimLeftBlanks(TrimRightBlanks(text)); }

}  // namespace xbase
