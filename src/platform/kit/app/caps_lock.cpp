// Kept out of the unity batches (CMakeLists.txt): the X11 headers define macros (Status, None,
// Bool) that clash with names of other sources.

#include "platform/kit/app/caps_lock.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace kit {
namespace {

std::optional<bool>& TestState() {
  static std::optional<bool> state;
  return state;
}

}  // namespace

bool CapsLockOn() {
  if (TestState()) return *TestState();
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  if (display == nullptr) return false;
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;
  return (state.locked_mods & LockMask) != 0;
}

void SetCapsLockForTesting(std::optional<bool> state) { TestState() = state; }

}  // namespace kit
