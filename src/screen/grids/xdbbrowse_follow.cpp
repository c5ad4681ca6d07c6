// XDBBrowse: following the dataset's moves, and the moves of the keyboard map.

#include "screen/grids/xdbbrowse.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QTableView>

#include "platform/kit/app/beep.h"
#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/data/x_mem_dataset.h"
#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/x_gridedit.h"
#include "platform/kit/grid/x_header.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression_text.h"
#include "screen/data/dataset_filters.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/tmemdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/tbrwcolumn.h"

using xbase::Value;

// --- Following the dataset ---

void XDBBrowse::DSNavigate(int operation, const Value& param1, const Value& param2) {
  ++told_;
  if (on_seek_) return;
  kit::RunAtBoundary([&] {
    // A change the grid did not make (a reload, a refresh) ends an open edit first; moves ended
    // it before they were made (BeforeMove).
    if (nEditMode != 0 && !ending_edit_) CancelEdit(false, 0);
    TBrowse::Seek(QString());
    switch (kit::NavigateOp(operation)) {
      case kit::NavigateOp::kTop:
        FollowTop();
        break;
      case kit::NavigateOp::kBottom:
        FollowBottom();
        break;
      case kit::NavigateOp::kRecord:
        FollowRecord(TakeClickedKeyOrNone());
        break;
      case kit::NavigateOp::kKeyPosition:
        FollowRecord(param1.is_number() ? std::optional<uint64_t>(uint64_t(param1.number())) : std::nullopt);
        break;
      case kit::NavigateOp::kSkip:
        FollowSkip(param1.is_number() ? int64_t(param1.number()) : 0, param2.is_number() ? int64_t(param2.number()) : 0);
        break;
      case kit::NavigateOp::kSeek:
      case kit::NavigateOp::kLocate:
        param2.is_logical() && param2.logical() ? Refresh(false) : DrawLine();
        break;
      case kit::NavigateOp::kContinue:
        param1.is_logical() && param1.logical() ? Refresh(false) : DrawLine();
        break;
      case kit::NavigateOp::kAppended:
        nRowSel = std::min(nDataRows() + 1, RowCount());
        Refresh(false);
        break;
      case kit::NavigateOp::kDeleted: {
        kit::XDataSet* engine = data();
        if (engine != nullptr && engine->Deleted() && engine->KeyNo() == 0) {
          // The deleted record is hidden now: the next one takes its place, or the last. It has
          // left the order, so the step goes by the row's key position, not by a skip from it.
          const bool linked = engine->lUpdLinked();
          engine->set_lUpdLinked(false);
          const uint64_t count = engine->KeyCount();
          if (count == 0) {
            engine->GoTop();
          } else {
            (void)engine->KeyGoto(std::clamp<uint64_t>(nKeyNo, 1, count));
          }
          engine->set_lUpdLinked(linked);
        }
        Refresh(false);
        break;
      }
      case kit::NavigateOp::kSaved:
      case kit::NavigateOp::kRefreshCurrent:
        RefreshCurrent();
        break;
      case kit::NavigateOp::kReload:
      case kit::NavigateOp::kRefreshReload:
        Refresh(true);
        break;
      case kit::NavigateOp::kRefresh:
        Refresh(false);
        break;
    }
  });
}

std::optional<uint64_t> XDBBrowse::TakeClickedKeyOrNone() {
  const uint64_t key = TakeClickedKey();
  return key != 0 ? std::optional<uint64_t>(key) : std::nullopt;
}

void XDBBrowse::FollowTop() {
  nKeyNo = 1;
  nRowSel = 1;
  if (IsBof() && IsEof()) nKeyNo = 0;
  if (nLen < 1) nKeyNo = 0;
  RaiseChange(true);
  SyncView();
}

void XDBBrowse::FollowBottom() {
  nLen = KeyCount();
  nKeyNo = nLen;
  if (IsEof() || nLen == 0) {
    DrawLine();
    return;
  }
  // The last record on the last row: as many rows above it as there are records.
  nRowSel = int(std::min<uint64_t>(nLen, uint64_t(RowCount())));
  RaiseChange(true);
  if (model() != nullptr) model()->Reset();
  SyncView();
}

void XDBBrowse::FollowRecord(std::optional<uint64_t> key) {
  if (nLen < 1) return Refresh(false);
  nKeyNo = key ? *key : (IsEof() ? 0 : KeyNo());
  ClampRowSel();
  RaiseChange(true);
  SyncView();
}

void XDBBrowse::FollowSkip(int64_t asked, int64_t moved) {
  if (asked > 0 && moved == 0 && keyboard_ && (nLen == 0 || nKeyNo >= nLen)) {
    keyboard_ = false;
    const Value answer = RaiseEvent("OnPastEof");
    if (answer.is_nil() || (answer.is_text() && answer.text().empty())) (void)Append(true);
    DrawLine();
    return;
  }
  keyboard_ = false;
  if (nLen < 1 || moved == 0) {
    DrawLine();
    return;
  }
  nKeyNo = uint64_t(std::clamp<int64_t>(int64_t(nKeyNo) + moved, 1, int64_t(nLen)));
  FollowRowSel(asked, moved);
  RaiseChange(true);
  SyncView();
}

// --- Navigation ---

void XDBBrowse::GoTop() {
  Seek(QString());
  const int before = told_;
  MoveTop();
  if (told_ == before) FollowTop();
}

void XDBBrowse::GoBottom() {
  Seek(QString());
  const int before = told_;
  MoveBottom();
  if (told_ == before) FollowBottom();
}

int64_t XDBBrowse::Move(int64_t count) {
  const int before = told_;
  const int64_t moved = Skip(count);
  if (told_ == before) FollowSkip(count, moved);
  return moved;
}

int64_t XDBBrowse::GoUp() { return Move(-1); }

int64_t XDBBrowse::GoDown(bool keyboard) {
  keyboard_ = keyboard;
  return Move(1);
}

int64_t XDBBrowse::GoPageUp(int lines) { return Move(-int64_t(lines > 0 ? lines : RowCount())); }

int64_t XDBBrowse::GoPageDown(int lines) { return Move(lines > 0 ? lines : RowCount()); }

void XDBBrowse::Goto(uint64_t position, bool lEvent) {
  kit::XDataSet* engine = data();
  if (nLen < 1 || engine == nullptr) return;
  position = std::clamp<uint64_t>(position, 1, nLen);
  const bool linked = engine->lUpdLinked();
  engine->set_lUpdLinked(false);
  const Value change[] = {Value::Integer(2), Value::Integer(int64_t(position))};
  if (lEvent) (void)dataset_->RaiseEvent("OnPreChange", change);
  CancelEdit();
  Seek(QString());
  {
    const kit::BusyCursor busy;
    const uint32_t before = BookMark();
    (void)KeyNo(position);
    // Nothing moved (an OnKeyNo handler answered): step there instead.
    if (BookMark() == before && nKeyNo != 0) (void)Skip(int64_t(position) - int64_t(nKeyNo));
  }
  nKeyNo = position;
  ClampRowSel();  // the selected row stays where it can
  if (lEvent) {
    RaiseChange(true);
    (void)dataset_->RaiseEvent("OnPostChange", change);
  }
  engine->set_lUpdLinked(linked);
  SyncView();
}

void XDBBrowse::BeforeMove() {
  if (nEditMode == 0 || ending_edit_) return;
  before_move_ = true;
  kit::RunAtBoundary([&] { CancelEdit(false, 0); });
  before_move_ = false;
  // A value the field refused cannot follow the move: the edit ends without it.
  if (nEditMode != 0) {
    const QString typed = editor() != nullptr ? editor()->text().trimmed() : QString();
    if (kit::XDataSet* engine = data(); engine != nullptr && lAutoSave && engine->editing()) (void)engine->Cancel();
    nEditMode = 0;
    CloseEditor();
    if (!typed.isEmpty()) VMSGSTOP(QStringLiteral("No se guardó «%1».").arg(typed));
  }
}
