#pragma once

#include "platform/xbase/object.h"
#include "printing/vprintdocs.h"

namespace printing {

// Declares every operation of the document printer by its script name, with the defaults of
// omitted arguments.
void AddPrintDocsMethods(xbase::ClassBuilder<VPrintDocs>& builder);

}  // namespace printing
