#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "platform/xbase/value.h"

// The debug output of the application: diagnostic lines for developers and administrators,
// never shown to the user (see os::DebugOutput for where they go).

// The line for a list of values: each value as its text (a list as its elements, each preceded
// by a blank, nested lists the same way), the values joined by single blanks. A text goes as it
// is, a number without leading blanks, a logical as .T. or .F., nil as NIL; an object as its
// class name in braces, a block as {||}, a hash as its values like a list. Raises xbase::Error
// only for a list that holds itself (see xbase::NestingPath).
std::string DebugText(std::span<const xbase::Value> values);

// Writes DebugText(values) to the debug output as one line.
void DebugOut(std::span<const xbase::Value> values);
void DebugOut(std::initializer_list<xbase::Value> values);
