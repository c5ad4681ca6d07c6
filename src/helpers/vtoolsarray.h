#pragma once

#include <string>
#include <string_view>

#include "platform/xbase/registry.h"
#include "platform/xbase/value.h"

// Array helpers of the system, and the lists of callable values built from list texts. The
// list texts themselves ("a;b;c") are split by VLIST2ARRAY (vtoolsarray_lists.h).
//
// The matching rule of VAAPPEND, VARRAYUNIQUE, VAGET and VADELETE: a text matches an element
// that is a text beginning with it; any other value matches an element of the same type and
// value (arrays, hashes, blocks and objects: the same one).

// One callable value per piece of the list text / per expression text (each prefixed with
// cLeft): each compiled as an expression without arguments against `registry` (the safe one
// unless given). A piece that is not a well-formed expression raises xbase::Error.
xbase::Value VLIST2BLOCKARRAY(std::string_view cList, std::string_view cDelimiter = ";",
                              const xbase::Registry* registry = nullptr);
xbase::Value VARRAY2BLOCKARRAY(const xbase::Array& aList, std::string_view cLeft = "",
                               const xbase::Registry* registry = nullptr);

// The elements as texts joined with cSep (none after the last); an element that is itself an
// array is written by the same rule followed by a carriage return and line feed (and no
// separator). An element that has no text form is written as the debug text of the whole array.
// An array that holds itself raises xbase::Error (see xbase::NestingPath).
std::string VARRAY2LIST(const xbase::Array& aList, std::string_view cSep = " ");

// Appends xData unless it is empty or an element matches it; answers its position (new or
// existing), 0 for an empty value. Raises xbase::Error rather than append an array that holds
// aArray (see xbase::RefuseSelfHolding).
int64_t VAAPPEND(xbase::Array& aArray, const xbase::Value& xData);
// The distinct values in first-seen order, by the rule of VAAPPEND; of an element that is an
// array its first item is taken.
xbase::Value VARRAYUNIQUE(const xbase::Array& aElements);
// A new array with xElement inserted before position nPos (an empty array gets the element; a
// position beyond the end inserts nothing, one below 1 counts as 1).
xbase::Array VAINSERT(const xbase::Array& aArray, const xbase::Value& xElement, int64_t nPos = 1);
// Element nPos set to a copy of aData (arrays copied deeply); just past the end appends;
// elsewhere nothing changes.
void VAASSIGN(xbase::Array& aArray, int64_t nPos, const xbase::Value& aData);
// The first element that matches xData; nil when xData is nil or nothing matches.
xbase::Value VAGET(const xbase::Array& aArray, const xbase::Value& xData);
// Removes the first element that matches xData.
void VADELETE(xbase::Array& aArray, const xbase::Value& xData);
// Removes element n (out of range: nothing).
void VADEL(xbase::Array& aArray, int64_t n = 1);
// The largest element (0 for an empty array); the comparison stops, keeping the largest so
// far, at the first element that cannot be compared with it.
xbase::Value VAMAX(const xbase::Array& aArray);
// The elements from nPos on that are exactly equal to xData.
int64_t VACOUNT(const xbase::Array& aArray, const xbase::Value& xData, int64_t nPos = 1);

// One stack for the process: 1 pushes xData; 2 pops and answers the top (nil when empty); 3
// empties it; 4 answers whether it is empty; any other action answers "". Thread-safe.
xbase::Value VSTACK(int nAction, const xbase::Value& xData = {});
inline xbase::Value VPUSH(const xbase::Value& xData) { return VSTACK(1, xData); }
inline xbase::Value VPOP() { return VSTACK(2); }

namespace helpers {
// Whether two values match by the rule above (element against wanted).
bool ArrayMatch(const xbase::Value& element, const xbase::Value& wanted);
// The Empty() of the language: nil, a text of blanks, 0, the empty date or timestamp, false,
// an empty array or hash.
bool IsEmptyValue(const xbase::Value& value);
}  // namespace helpers
