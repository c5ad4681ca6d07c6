#pragma once

#include <memory>

#include "platform/kit/app/x_component.h"

class QTimer;

namespace kit {

// A timer: while running it raises OnTimer (oSender) every `interval` milliseconds, on the
// user-interface thread, from the event loop. It runs only while the object lives; whoever holds
// it (usually its form) keeps it. Errors of the handler go to the kit's error handler.
class XTimer : public XComponent {
 public:
  explicit XTimer(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XTimer() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void SetInterval(int interval_ms);
  int interval() const;
  // Starts (or restarts) the count of the interval.
  void Start();
  void Stop();
  bool active() const;

 private:
  std::unique_ptr<QTimer> timer_;
  bool firing_ = false;
};

}  // namespace kit
