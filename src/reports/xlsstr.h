#pragma once

#include <string>

#include "platform/xbase/value.h"

// The text of a number for a spreadsheet, by a picture: the picture's "9" characters and its
// "." give the length, the "9" after the "." the decimals (other characters count for nothing);
// the number as Str() writes it with that length and decimals (asterisks when it does not fit),
// the decimal point turned into `decimal_separator` when that is "," and the picture has a ".",
// leading blanks removed.
std::string XLSSTR(double nValue, const std::string& cPicture, char decimal_separator);
// The same with the application's decimal separator, looked up once, on the first call.
std::string XLSSTR(double nValue, const std::string& cPicture);
// The decimals a picture gives (the "9" after its ".").
int PictureDecimals(const std::string& cPicture);

// Replaces, in place, the character at nPos (1-based) of cText with the first character of
// cChar; a position outside the text, or an empty cChar, changes nothing.
void XA_SETCHARATPOS(std::string& cText, int nPos, const std::string& cChar);

// Registers XLSSTR (safe) and XA_SETCHARATPOS (safe; its first argument by reference).
void RegisterSpreadsheetTextFunctions();
