#pragma once

#include <span>

#include "platform/xbase/object.h"
#include "printing/vprintdocs.h"

namespace printing {

// Declares every operation of the document printer by its script name, with the defaults of
// omitted arguments.
void AddPrintDocsMethods(xbase::ClassBuilder<VPrintDocs>& builder);

// Argument `index` of a method call, nil when omitted.
const xbase::Value& MethodArg(std::span<const xbase::Value> args, size_t index);

}  // namespace printing
