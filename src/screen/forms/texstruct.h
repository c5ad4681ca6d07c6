#pragma once

#include <cstddef>

#include "platform/kit/data/x_struct.h"
#include "platform/xbase/value.h"

// The system's record with named members.
class TExStruct : public kit::XStruct {
 public:
  // Gives every member the blank value of its declared type: "C" (and "M") "", "N" 0, "D" the
  // empty date, "L" .F.; a member without a declared type becomes nil. A member of another type
  // goes to the kit's error handler (subsystem "TSTRUC", "Data type error <name> (<type>)");
  // when the handler recovers, the member keeps its value and the next one is blanked.
  void SetBlank();
  // Removes the member named by `member` (a name, compared in upper case, or a 1-based
  // position) and answers its position. An unknown name or a position outside the members goes
  // to the kit's error handler (subsystem "TEXSTRUC", "Structure Member does not exist") and,
  // when the handler recovers, answers 0 and leaves the members unchanged.
  size_t DelMember(const xbase::Value& member);
};
