#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/kit/data/dataset_link.h"
#include "platform/kit/data/dataset_lock.h"

namespace testing_support {

// Counts the waits instead of sleeping; `on_wait` may release the lock waited for.
class CountingWaiter final : public kit::LockWaiter {
 public:
  void Wait(std::chrono::milliseconds interval) override {
    waited_ms += interval.count();
    ++waits;
    if (on_wait) on_wait(waits);
  }
  int waits = 0;
  int64_t waited_ms = 0;
  std::function<void(int)> on_wait;
};

// A control that records the codes a dataset tells it, with their parameters; `on_navigate`
// runs after each.
class RecordingLink final : public kit::DataSetLink {
 public:
  void DSNavigate(int operation, const xbase::Value& param1, const xbase::Value& param2) override {
    operations.push_back(operation);
    params.push_back({param1, param2});
    if (on_navigate) on_navigate();
  }
  void DataSetGone() override { gone = true; }
  std::vector<int> operations;
  std::vector<std::pair<xbase::Value, xbase::Value>> params;
  std::function<void()> on_navigate;
  bool gone = false;
};

}  // namespace testing_support
