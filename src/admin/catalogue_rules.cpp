#include "admin/catalogue_rules.h"

#include "helpers/vdatabases.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/data/tdbfdataset.h"

namespace admin {

std::vector<uint32_t> RecordsToActOn(const std::vector<uint32_t>& selected, uint32_t current) {
  if (selected.size() > 1) return selected;
  if (current == 0) return {};
  return {current};
}

namespace {

// Closes the shared table objects for its lifetime; they open again when it goes, whatever
// happened in between. An error of either step goes to the debug output.
class SharedTablesClosed {
 public:
  SharedTablesClosed() { Guarded([] { VCLOSEDATABASES(); }); }
  ~SharedTablesClosed() { Guarded([] { VOPENDATABASES(); }); }
  SharedTablesClosed(const SharedTablesClosed&) = delete;
  SharedTablesClosed& operator=(const SharedTablesClosed&) = delete;

 private:
  template <class Step>
  static void Guarded(Step step) {
    xbase::GuardedStep(step, [](const xbase::ErrorRef& error) { os::DebugOutput("Depurar: " + error->description); });
  }
};

}  // namespace

bool PurgeDeleted(TDBFDataSet& dataset) {
  SharedTablesClosed closed;
  const bool was_shared = dataset.settings().lShared;
  dataset.Close();
  dataset.settings().lShared = false;
  bool packed = false;
  const dbf::Status exclusive = dataset.Open();
  if (exclusive.ok()) {
    packed = dataset.engine().Pack();
    if (!packed) os::DebugOutput("Depurar: " + dataset.engine().last_error());
    dataset.Close();
  } else {
    os::DebugOutput("Depurar: " + exclusive.ToString());
  }
  dataset.settings().lShared = was_shared;
  const dbf::Status reopened = dataset.Open();
  if (!reopened.ok()) os::DebugOutput("Depurar: " + reopened.ToString());
  return packed;
}

}  // namespace admin
