#pragma once

#include <string>

#include "platform/xbase/value.h"

// A debugging aid: writes to the debug output "Object name: " and `cObject`, then
// "DATA name: " for each data member of the object, "CLASSDATA name: " for each class member
// (the language's objects have none), "METHOD name: " for each method, and at last, for each
// data member, "DATA name: " and "    value: " with its value. A value that cannot be read or
// written as text is said so. Nothing for a value that is not an object.
void SCANOBJECT(const xbase::Value& oObject, const std::string& cObject);

// Registers SCANOBJECT (full registry only).
void RegisterScanObject();
