/*
 * Checks that a timer raises OnTimer through its handler with itself as sender, that Stop ends the
 * ticks, and that a handler may drop the last reference to its own timer.
 */
#include "platform/kit/app/x_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "support/native_block.h"
#include "support/qt_application.h"

namespace kit {
namespace {

using testing_support::Block;

// Runs the event loop until `done` holds or ten seconds pass.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // Each pass of the loop waits up to 50 ms for events. The condition is read once more here so
  // that a success on the last pass still counts.
  return done();
}

TEST(XTimerTest, RaisesOnTimerWithItselfAsSenderUntilStopped) {
  testing_support::QtApplication app;
  auto timer = std::make_shared<XTimer>();
  int ticks = 0;
  const xbase::Object* sender = nullptr;
  timer->SetEvent("OnTimer", Handler::Block(Block([&](std::span<const xbase::Value> args) {
                    sender = &args[0].object();
                    // Stopping on the second tick gives exactly two calls when Stop takes effect
                    // at once.
                    if (++ticks == 2) timer->Stop();
                    return xbase::Value();
                  })));
  timer->SetInterval(5);
  timer->Start();
  EXPECT_TRUE(timer->active());
  ASSERT_TRUE(WaitFor([&] { return !timer->active(); }));
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(sender, timer.get());
}

TEST(XTimerTest, AHandlerMayReleaseTheLastReference) {
  testing_support::QtApplication app;
  auto timer = std::make_shared<XTimer>();
  std::weak_ptr<XTimer> watch = timer;
  timer->SetEvent("OnTimer", Handler::Block(Block([&](std::span<const xbase::Value>) {
                    // Destroys the timer from inside its own OnTimer handler.
                    timer.reset();
                    return xbase::Value();
                  })));
  timer->SetInterval(0);
  timer->Start();
  ASSERT_TRUE(WaitFor([&] { return watch.expired(); }));
  QCoreApplication::processEvents();  // the QTimer itself goes here
}

}  // namespace
}  // namespace kit
