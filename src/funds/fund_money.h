#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Money of the fund in whole cents. Amounts, totals and balances are added and compared as
// integers; here they meet the decimal text the tables' number fields hold and the amount the
// user types, digit for digit, never through a binary fraction.

namespace funds {

// The cents of a number field's text as stored ("  1249.50", "-3.5", "12"): blanks around it,
// an optional sign, digits, and at most `decimals` digits after the point (`decimals` 0 to 2;
// fewer than two are scaled up). A blank field is 0. False, `cents` 0, for anything else
// (overflow marks "***", letters, more decimals than the field has, a value past the int64 range).
bool ParseCents(std::string_view text, int decimals, int64_t& cents);

// The text a number field of this width and decimals holds for `cents`: right-aligned, blank
// filled, '-' before a negative value. `decimals` must be at least 2 (money fields); with fewer
// the text is written only when no cent is lost. False when the text does not fit the width.
bool FormatCents(int64_t cents, uint32_t width, uint32_t decimals, std::string& text);

// Whether `cents` fits a number field of this width and decimals.
bool FitsField(int64_t cents, uint32_t width, uint32_t decimals);

// An amount as the user types or the amount edit shows it: "1,249.50", "1249.5", " 0.00": digits
// with optional thousands commas, an optional point and at most two decimals, an optional sign.
// False for anything else, or for no digit at all.
bool ParseAmountText(std::string_view text, int64_t& cents);

}  // namespace funds
