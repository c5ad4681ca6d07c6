#include "platform/kit/app/beep.h"

#include <QApplication>

namespace kit {
namespace {

std::function<void(int, int)>& BeepHook() {
  static std::function<void(int, int)> hook;
  return hook;
}

}  // namespace

void Beep(int hertz, int milliseconds) {
  if (BeepHook()) return BeepHook()(hertz, milliseconds);
  // Qt offers the system's beep only; the tone asked for is the same short signal.
  if (qApp != nullptr) QApplication::beep();
}

void SetBeepHook(std::function<void(int hertz, int milliseconds)> hook) { BeepHook() = std::move(hook); }

}  // namespace kit
