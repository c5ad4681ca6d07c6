#pragma once

namespace kit {

// What a dataset tells the control linked to it (a grid) after a move or a change, so that the
// control can follow. The codes are the ones grids have always received.
enum class NavigateOp : int {
  kTop = 0,
  kBottom = 1,
  kRecord = 2,          // GoTo
  kKeyPosition = 3,     // KeyGoto
  kSkip = 4,
  kSeek = 5,
  kLocate = 6,
  kContinue = 7,
  kAppended = 8,        // a new record written by Update
  kDeleted = 9,
  kSaved = 10,          // an edited record written by Update
  kReload = 11,         // the current record read again (Recall)
  kRefresh = 12,
  kRefreshReload = 13,  // the records shown changed: order, scope or filter
  kRefreshCurrent = 14,
};

// The control linked to a dataset. It only receives: DSNavigate must not throw and must not
// move the dataset that calls it.
class DataSetLink {
 public:
  virtual ~DataSetLink() = default;
  virtual void DSNavigate(int operation) = 0;
  // The dataset is being destroyed: the follower must forget it and never call it again.
  virtual void DataSetGone() {}
};

}  // namespace kit
