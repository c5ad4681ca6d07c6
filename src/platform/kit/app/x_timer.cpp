#include "platform/kit/app/x_timer.h"

#include <QTimer>

#include "platform/kit/app/error_handler.h"

namespace kit {

XTimer::XTimer(std::shared_ptr<const xbase::ClassInfo> info)
    : XComponent(std::move(info)), timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    auto keep_alive = shared_from_this();
    firing_ = true;
    RunAtBoundary([&] { RaiseEvent("OnTimer"); });
    // When the handler dropped every other reference, this object ends with the lambda, still
    // inside the timer's signal: firing_ stays set for the destructor.
    if (keep_alive.use_count() > 1) firing_ = false;
  });
}

XTimer::~XTimer() {
  timer_->stop();
  // Released from inside its own OnTimer, the QTimer is still delivering its signal: it goes
  // once the event loop regains control.
  if (firing_) timer_.release()->deleteLater();
}

std::shared_ptr<const xbase::ClassInfo> XTimer::Class() {
  static const auto info = xbase::ClassBuilder<XTimer>("XTIMER", XComponent::Class()).Build();
  return info;
}

void XTimer::SetInterval(int interval_ms) { timer_->setInterval(interval_ms); }

int XTimer::interval() const { return timer_->interval(); }

void XTimer::Start() { timer_->start(); }

void XTimer::Stop() { timer_->stop(); }

bool XTimer::active() const { return timer_->isActive(); }

}  // namespace kit
