#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace kit {
class XDbfDataSet;
}

namespace shell {

// What one pass of the agenda reminder did.
struct AgendaPassResult {
  std::string band;  // the subjects of the tasks running now, each trimmed and followed by " "
  int finished = 0;  // tasks marked "L"
  int skipped = 0;   // tasks whose time is over but that another station held: the next pass
};

// One pass over the open tasks of `day` (tag Citas, keys beginning with the day's eight digits,
// in key order): a task whose HORAFIN is before `time_of_day` gets STATUS "L" (its record lock
// tried once: a task held elsewhere is left for the next pass); a task with
// HORAINI <= time_of_day <= HORAFIN adds its ASUNTO to the band. Times are compared as texts,
// "hh:mm:ss". Nothing when the pass cannot run (no Citas tag, a closed table; a debug line).
std::optional<AgendaPassResult> RunAgendaPass(kit::XDbfDataSet& calendar, xbase::Date day,
                                              std::string_view time_of_day);

}  // namespace shell
