/*
 * Adds self-hiding to the kit's explorer bar. A timer made with the bar's widget ticks every 200
 * ms while lAutoHide is on, and each tick hands the cursor position to AutoHideWidth and applies
 * its answer. lAutoHide reads and writes the timer's running state, so it reads false until Create
 * has made the timer.
 */
#include "screen/forms/texplorerbar.h"

#include <QCursor>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/forms/x_form.h"
#include "platform/os/debug_output.h"
#include "screen/forms/auto_hide.h"

TExplorerBar::TExplorerBar(std::shared_ptr<const xbase::ClassInfo> info) : XExplorerBar(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TExplorerBar::Class() {
  static const auto info =
      xbase::ClassBuilder<TExplorerBar>("TEXPLORERBAR", XExplorerBar::Class())
          .Property("lAutoHide", xbase::MemberType::kLogical,
                    std::function<xbase::Value(const TExplorerBar&)>(
                        [](const TExplorerBar& self) { return xbase::Value::Logical(self.auto_hide()); }),
                    std::function<void(TExplorerBar&, const xbase::Value&)>(
                        [](TExplorerBar& self, const xbase::Value& value) { self.SetAutoHide(value.logical()); }))
          .Method("TimeHide",
                  [](xbase::Object& self, std::span<const xbase::Value>) {
                    static_cast<TExplorerBar&>(self).TimeHide();
                    return xbase::Value();
                  })
          .Build();
  return info;
}

void TExplorerBar::Create(kit::XControl& parent) {
  XExplorerBar::Create(parent);
  time_hide_ = new QTimer(widget());
  time_hide_->setInterval(200);
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  // The callback holds only a weak reference, so a tick after the bar object is gone does nothing.
  // A live bar runs its tick through kit::RunAtBoundary.
  QObject::connect(time_hide_, &QTimer::timeout, time_hide_, [weak_self] {
    auto self = std::static_pointer_cast<TExplorerBar>(weak_self.lock());
    if (self) kit::RunAtBoundary([&] { self->TimeHide(); });
  });
}

// Reads false before Create and whenever the timer is stopped.
bool TExplorerBar::auto_hide() const { return time_hide_ && time_hide_->isActive(); }

void TExplorerBar::SetAutoHide(bool auto_hide) {
  // Before Create, the setting is dropped rather than remembered.
  if (!time_hide_) return;
  if (auto_hide) {
    time_hide_->start();
  } else {
    time_hide_->stop();
  }
}

void TExplorerBar::TimeHide() { TimeHide(QCursor::pos()); }

void TExplorerBar::TimeHide(QPoint mouse_global) {
  QWidget* bar = widget();
  if (bar == nullptr) return;
  const bool active = bar->window()->isActiveWindow();
  os::DebugOutput(active ? "TExplorerBar: form active" : "TExplorerBar: form not active");
  if (!active) return;
  // mapFromGlobal turns the screen position into bar coordinates, which AutoHideWidth expects.
  std::optional<int> width = AutoHideWidth(bar->width(), bar->height(), bar->mapFromGlobal(mouse_global));
  if (width) SetWidth(*width);
}
