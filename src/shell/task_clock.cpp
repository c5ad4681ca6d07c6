/*
 * Gives the background tasks their dates and time of day, taking the working date from
 * bFechadeTrabajo and the system date when that holds none.
 */
#include "shell/task_clock.h"

#include "helpers/vappdata.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"

namespace shell {

xbase::Date TaskClock::WorkingDate() const {
  xbase::Value working;
  xbase::GuardedStep(
      [&] {
        working = OptionalSetting("bFechadeTrabajo");
        if (working.is_block()) working = working.block().Call({});
      },
      [&](const xbase::ErrorRef&) { working = xbase::Value(); });
  return working.is_date() && !working.date().empty() ? working.date() : Today();
}

xbase::Date TaskClock::Today() const { return xbase::Today(); }

std::string TaskClock::TimeOfDay() const {
  return xbase::FormatTime(xbase::TimestampMillisOfDay(xbase::Now()), "hh:mm:ss");
}

std::shared_ptr<TaskClock> SystemTaskClock() {
  static const auto clock = std::make_shared<TaskClock>();
  return clock;
}

}  // namespace shell
