#pragma once

#include <vector>

#include "platform/xbase/value.h"

namespace kit {

// What a dataset tells the control linked to it (a grid) after a move or a change, so that the
// control can follow. The codes are the ones grids have always received.
enum class NavigateOp : int {
  kTop = 0,
  kBottom = 1,
  kRecord = 2,          // GoTo
  kKeyPosition = 3,     // KeyGoto (param1: the key position)
  kSkip = 4,            // param1: the records asked (signed), param2: the records moved
  kSeek = 5,            // param1: the value sought, param2: whether it was found
  kLocate = 6,          // param1: the condition, param2: whether it was found
  kContinue = 7,        // param1: whether it was found
  kAppended = 8,        // a new record written by Update
  kDeleted = 9,
  kSaved = 10,          // an edited record written by Update
  kReload = 11,         // the current record read again (Recall)
  kRefresh = 12,
  kRefreshReload = 13,  // the records shown changed: order, scope or filter
  kRefreshCurrent = 14,
};

class LinkSlot;

// The control linked to a dataset. It receives the operation and its parameters (see
// NavigateOp); DSNavigate must not throw. It may move the dataset that calls it (a grid steps
// back to fill its rows) while the dataset's linked updates are off, or inside a quiet scope
// (XDataSet::QuietMoves); the dataset is back where it was when DSNavigate returns.
//
// A link that dies first clears every LinkSlot that still points at it, so a dataset never
// calls a grid that is gone.
class DataSetLink {
 public:
  DataSetLink() = default;
  DataSetLink(const DataSetLink&) {}
  DataSetLink& operator=(const DataSetLink&) { return *this; }
  virtual ~DataSetLink();

  virtual void DSNavigate(int operation, const xbase::Value& param1, const xbase::Value& param2) = 0;
  // The dataset is about to make a public move while linked updates are on: the control ends
  // what it holds for the current record (a grid saves its open edit). Must not throw.
  virtual void BeforeMove() {}
  // The dataset is being destroyed: the follower must forget it and never call it again.
  virtual void DataSetGone() {}

 private:
  friend class LinkSlot;
  std::vector<LinkSlot*> slots_;
};

// A borrowed pointer to a link that becomes null when the link is destroyed.
class LinkSlot {
 public:
  LinkSlot() = default;
  ~LinkSlot() { reset(nullptr); }
  LinkSlot(const LinkSlot&) = delete;
  LinkSlot& operator=(const LinkSlot&) = delete;

  DataSetLink* get() const { return link_; }
  void reset(DataSetLink* link);

 private:
  friend class DataSetLink;
  DataSetLink* link_ = nullptr;
};

}  // namespace kit
