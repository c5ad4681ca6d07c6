#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text blocks: the wrapping of memo fields for the document printer, and line measures. Lines
// of the text are ended by a carriage return and line feed, or by a line feed alone.

// The text wrapped into lines of nChars characters: words are kept whole where a blank allows
// it (a word longer than a line is cut), hard line breaks are kept, each line is padded with
// blanks to nChars, and the lines are joined with cSplit. nChars below 1 answers the text as it is;
// above 255 it counts as 255, the widest line the other text helpers write.
std::string VMEMOSPLIT(std::string_view cText, int64_t nChars, std::string_view cSplit = "\r\n");
// The longest line (the first of equal length).
std::string MEMOMAXSTR(std::string_view cText);
// The length of the longest line.
int64_t MEMOMAXLINE(std::string_view cText);
// The text without its blank lines (lines of only blanks and tabs), the other lines joined
// with cSep.
std::string MEMONOLINEBLANK(std::string_view cText, std::string_view cSep = "\r\n");
