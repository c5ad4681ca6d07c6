#pragma once

#include <memory>
#include <string>

#include "platform/xbase/value.h"

// The time the background tasks read (heartbeat, agenda, messenger, broadcast notes): the
// working date, the system date and the time of day. The tasks take it from whoever builds them,
// so that a test can put them at any moment.
namespace shell {

class TaskClock {
 public:
  virtual ~TaskClock() = default;
  // AppData:bFechadeTrabajo evaluated (a date or a block answering one); today when it is not.
  virtual xbase::Date WorkingDate() const;
  virtual xbase::Date Today() const;
  // "hh:mm:ss", 24 hours.
  virtual std::string TimeOfDay() const;
};

// The clock of the running program.
std::shared_ptr<TaskClock> SystemTaskClock();

// A clock standing at a fixed moment, for tests and benchmarks.
class FixedTaskClock : public TaskClock {
 public:
  FixedTaskClock(xbase::Date working_date, std::string time_of_day, xbase::Date today = {})
      : working_date_(working_date), today_(today.empty() ? working_date : today), time_(std::move(time_of_day)) {}
  xbase::Date WorkingDate() const override { return working_date_; }
  xbase::Date Today() const override { return today_; }
  std::string TimeOfDay() const override { return time_; }
  void Set(xbase::Date working_date, std::string time_of_day) {
    working_date_ = today_ = working_date;
    time_ = std::move(time_of_day);
  }

 private:
  xbase::Date working_date_;
  xbase::Date today_;
  std::string time_;
};

}  // namespace shell
