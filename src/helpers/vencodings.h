#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/kit/data/xml_node.h"
#include "platform/xbase/value.h"

// Text encodings: the process's single-byte text (Windows code page 1252) and UTF-8, Base64,
// and the cleaning of XML and certificate date texts. No cryptography.

// 2 when every byte is below 128 (and nothing is pending); 1 when the text is valid UTF-8
// (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF) holding at least one
// multi-byte sequence; 3 when it is not valid UTF-8. nPending counts continuation bytes still
// expected from before the text; a sequence cut off at the end of the text is not valid.
int VSTRISUTF8(std::string_view cText, int nPending = 0);
// The UTF-8 form of one code-page 1252 byte (the first of cChar; "" for an empty text).
std::string VASC2UTF8(std::string_view cChar);
// The whole 1252 text as UTF-8.
std::string VSTR2UTF8(std::string_view cText);
// Decodes the one UTF-8 sequence at the start of cBytes into its 1252 byte ("?" when 1252 has
// no such character) and adds the sequence's length less one to nPos. A byte that cannot start
// a sequence, or a sequence whose continuation bytes are missing or wrong, gives one blank and
// adds nothing.
std::string VUTF8TOASC(std::string_view cBytes, int64_t& nPos);
// The whole text decoded sequence by sequence with VUTF8TOASC.
std::string VUTF8TOSTR(std::string_view cText);
// Every "\xHH" (backslash, "x", two hexadecimal digits) replaced by the byte of that value.
std::string JAVA2UTF8(std::string_view cText);
// True when the text holds "Ã" (the code-page 1252 byte C3): UTF-8 text of Spanish letters
// read as single bytes, where "ñ" arrives as "Ã" followed by "±".
bool VSTRISSCAPED(std::string_view cText);
// The text unchanged.
inline std::string VSCAPEDTOSTRING(std::string_view cText) { return std::string(cText); }
std::string VSTR2BASE64(std::string_view cText);
std::string VBASE64TOSTR(std::string_view cText);
// The XML text cleaned: trimmed; every two blanks made one (one pass); the two-character
// sequences "\n" and "\r" removed; tabs, line feeds and carriage returns removed; then blank
// lines dropped, blanks after ">" and before "<" removed and runs of blanks squeezed.
std::string XMLVALID(std::string_view cXml);
// A certificate date ("Dec  5 09:15:00 2024 GMT") as "20241205 - 09:15:00". A text shorter
// than 18 characters (trailing blanks not counted), an unknown month, day 0 or year 0 gives the
// current date and time in the same form.
std::string X509TOSTRDATETIME(std::string_view cDate);
// A new element node with that name, attributes (a hash of name -> value, or a list of
// {name, value} pairs; nil for none) and data text (trimmed when given).
std::shared_ptr<kit::XmlNode> NEWNODE(std::string_view cName, const xbase::Value& aAttributes = {},
                                      const xbase::Value& cData = {});
