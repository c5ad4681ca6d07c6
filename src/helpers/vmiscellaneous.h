#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/registry.h"
#include "platform/xbase/value.h"

// Miscellaneous helpers: empty values, paths, colour names, function checks and typing into
// the focused edit.

// The empty value of xValue's type: "" for text, 0 for a number, the empty date, false; other
// types answered unchanged.
xbase::Value VVALEMPTY(const xbase::Value& xValue);
// cPath with a trailing backslash added when it has none.
std::string VPATHOK(std::string_view cPath);
// {found, first matching name, cPath + that name} for the mask cPath + cFile ("*" and "?"
// allowed in the file part, names matched without regard to case); {false, "", ""} when none.
xbase::Value VFINDFILE(std::string_view cPath, std::string_view cFile);
// nPos when the value is true, the number 1 or the text "S"; else nPos + 1.
int64_t VLOGICCHECK(const xbase::Value& xValue, int64_t nPos = 1);
// A Spanish colour name (any case) as a Windows colour value (red + 256 x green + 65536 x
// blue); an unknown name counts as NEGRO. nOption 1 answers the list of the nine names; any
// option but 0 and 1 the name's position (1 to 9).
xbase::Value VCOLOR(std::string_view cColor, int nOption = 0);
// True when every function named in the expression text (each name followed by "(", or the
// whole text when it has no "(") is in `registry`: called from a script or filter, the safe
// registry that the script itself can reach.
bool ISLINKED(std::string_view cExpression, const xbase::Registry& registry = xbase::FullRegistry());

namespace helpers {
// __KEYBOARD(xValue): types into the widget that has the keyboard focus when it is an edit
// (single-line, multi-line or rich text, which includes a grid's in-place editor): a text types
// its characters (code page 1252), a number that character code, an array each element in turn.
// Other widgets receive nothing. The key events are posted: they arrive when the event loop
// runs. Answers whether an edit had the focus.
bool TypeIntoFocusedEdit(const xbase::Value& xValue);
}  // namespace helpers
