// XDBBrowse: the multiple selection, editing in place and deleting.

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

// --- Selection ---

void XDBBrowse::Select(int operation) {
  kit::XDataSet* engine = data();
  // Multiple selection works only with marquee style 6 and with the dataset on a record. aSelected
  // holds record numbers as given by BookMark.
  if (nMarqueeStyle != 6 || engine == nullptr || engine->Eof()) return;
  const uint32_t current = BookMark();
  auto selected = [&](uint32_t bookmark) {
    return std::find(aSelected.begin(), aSelected.end(), bookmark) != aSelected.end();
  };
  // On an empty selection, every operation except clearing becomes operation 1 and adds the
  // current record, including select-all.
  if (operation != 0 && aSelected.empty()) operation = 1;
  switch (operation) {
    case 0: {
      const bool only_current = aSelected.size() == 1 && aSelected.front() == current;
      aSelected.clear();
      // When only the current record was selected, redrawing its line is enough; otherwise the
      // whole view is redrawn.
      only_current ? DrawLine() : SyncView();
      return;
    }
    case 1:
      if (!selected(current)) aSelected.push_back(current);
      DrawLine();
      return;
    case 2: {
      auto found = std::find(aSelected.begin(), aSelected.end(), current);
      if (found != aSelected.end()) {
        *found = aSelected.back();
        aSelected.pop_back();
      } else {
        aSelected.push_back(current);
      }
      DrawLine();
      return;
    }
    case 3: {
      const uint32_t last = aSelected.back();
      const kit::BusyCursor busy;
      BeginRead();
      (void)BookMark(last);
      const uint64_t last_key = engine->KeyNo();
      (void)BookMark(current);
      const uint64_t current_key = engine->KeyNo();
      // The range runs by key position from the last selected record to the current one. Example:
      // last at key 3 and current at key 7 selects keys 3, 4, 5, 6 and 7. Equal keys, or a key of
      // 0, leave the selection unchanged.
      if (last_key != current_key && last_key != 0 && current_key != 0) {
        aSelected.assign(1, last);
        (void)BookMark(last);
        const int64_t step = current_key > last_key ? 1 : -1;
        for (uint64_t walked = 1; walked < (step > 0 ? current_key - last_key : last_key - current_key); ++walked) {
          // The walk stops early when the dataset cannot move further.
          if (engine->Skip(step) == 0) break;
          if (!selected(engine->RecNo())) aSelected.push_back(engine->RecNo());
        }
        if (!selected(current)) aSelected.push_back(current);
        (void)BookMark(current);
      }
      EndRead();
      SyncView();
      return;
    }
    case 4: {
      const kit::BusyCursor busy;
      BeginRead();
      aSelected.clear();
      aSelected.reserve(size_t(nLen));
      engine->GoTop();
      // Up to nLen records are taken from the top in key order, and the dataset then goes back to
      // the current record.
      for (uint64_t key = 0; key < nLen && !engine->Eof(); ++key) {
        aSelected.push_back(engine->RecNo());
        engine->Skip(1);
      }
      (void)BookMark(current);
      EndRead();
      SyncView();
      return;
    }
    default:
      return;
  }
}

bool XDBBrowse::Writable() const {
  kit::XDataSet* engine = data();
  if (engine == nullptr) return false;
  auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get());
  // Only a TDBFDataSet can be read-only; any other open dataset is writable.
  return table == nullptr || !table->settings().lReadOnly;
}

bool XDBBrowse::SelectEditableColumn() {
  if (ColumnEditable()) return true;
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  for (size_t i = 0; i < display.size(); ++i) {
    if (display[i]->lEditable) {
      // nColSel is 1-based in display order, so this selects the first editable display column.
      nColSel = int(i) + 1;
      return true;
    }
  }
  return false;
}

bool XDBBrowse::Edit(bool from_user) {
  kit::XDataSet* engine = data();
  // Writable() returning true guarantees that engine is not null before Eof() is called.
  if (!Writable() || engine->Eof() || engine->RecNo() == 0 || nEditMode != 0) return false;
  if (from_user && !lAllowEdit) return false;
  const Value answer = RaiseEvent("OnEdit");
  if (answer.is_logical() && !answer.logical()) return false;
  if (!SelectEditableColumn()) return false;
  if (lAutoSave && !engine->Edit()) return false;
  nEditMode = 1;
  // When the editor cannot open, the dataset edit started above is cancelled and the grid leaves
  // edit mode.
  if (!OpenEditor()) {
    if (lAutoSave) (void)engine->Cancel();
    nEditMode = 0;
    return false;
  }
  return true;
}

bool XDBBrowse::Append(bool from_user) {
  kit::XDataSet* engine = data();
  if (!Writable() || nEditMode != 0) return false;
  if (from_user && !lAllowAppend) return false;
  if (!SelectEditableColumn()) return false;
  const Value answer = RaiseEvent("OnAppend");
  if (answer.is_logical() && !answer.logical()) return false;
  if (lAutoSave && !engine->AddNew()) return false;
  nEditMode = 2;
  // The new row is placed one past the last key and one screen row below the data, capped at
  // RowCount. Example: 5 data rows on a 20-row screen puts it on row 6.
  nKeyNo = nLen + 1;
  nRowSel = std::min(nDataRows() + 1, RowCount());
  // The model is reset so that the view shows the extra row.
  if (model() != nullptr) model()->Reset();
  SyncView();
  if (!OpenEditor(QString())) {
    if (lAutoSave) (void)engine->Cancel();
    nEditMode = 0;
    Refresh(false);
    return false;
  }
  return true;
}

bool XDBBrowse::Insert(bool from_user) {
  const Value answer = RaiseEvent("OnInsert");
  if (answer.is_logical() && !answer.logical()) return false;
  // OnInsert answering .F. refuses; otherwise an insert is the same as an append below the last
  // row.
  return Append(from_user);
}

void XDBBrowse::CancelEdit(bool abort, int key) {
  kit::XDataSet* engine = data();
  if (nEditMode == 0 || engine == nullptr) {
    CloseEditor();
    return;
  }
  if (ending_edit_) return;  // the save below tells the grid, which must not end it again
  // The Ended guard clears the flag on every return path.
  ending_edit_ = true;
  struct Ended {
    bool& flag;
    ~Ended() { flag = false; }
  } ended{ending_edit_};
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  const QString typed = editor() != nullptr ? editor()->text() : QString();
  // Unless aborting, the typed text goes into the field first. A refused value returns with the
  // edit still open and without raising OnPostEdit.
  if (!abort && editor() != nullptr && nColSel >= 1 && size_t(nColSel) <= display.size()) {
    QString reason;
    if (!display[size_t(nColSel) - 1]->PutValue(typed, &reason)) {
      editor()->SetReason(reason);
      editor()->setFocus();
      return;
    }
  }
  // lAbort by reference: the handler may turn the save into a cancel.
  Value args[] = {Value::Logical(abort), Value::Integer(key)};
  (void)RaiseEventRef("OnPostEdit", args);
  // The handler may turn abort on or off; only a logical .T. left in the first argument aborts.
  abort = args[0].is_logical() && args[0].logical();
  // The mode is kept so that a failed save can reopen the same kind of edit.
  const int mode = nEditMode;
  nEditMode = 0;
  // Without lAutoSave, or when the dataset is not editing, nothing is saved or cancelled here;
  // only the editor closes.
  if (lAutoSave && engine->editing()) {
    if (abort) {
      (void)engine->Cancel();
    } else if (!engine->Update() && KeepFailedEdit(mode, typed)) {
      return;
    }
  }
  CloseEditor();
  Refresh(false);
}

bool XDBBrowse::KeepFailedEdit(int mode, const QString& typed) {
  kit::XDataSet* engine = data();
  // The dataset's reason is taken before the failed row is cancelled.
  const QString reason = kit::FromCp1252(engine->last_error());
  (void)engine->Cancel();
  // Before a move the record goes away: the typed value is named in the message, not kept.
  const bool kept = !before_move_ && (mode == 2 ? engine->AddNew() : engine->Edit());
  if (!kept) {
    CloseEditor();
    Refresh(false);
    // The typed value is named in the message only when it is not blank after trimming.
    VMSGSTOP(typed.trimmed().isEmpty() ? reason
                                       : QStringLiteral("%1\nNo se guardó «%2».").arg(reason, typed.trimmed()));
    return true;
  }
  // The dataset refused the save (a lock or an append that timed out): the row stays in edit
  // with what was typed, and the user may try again or give up with Esc.
  nEditMode = mode;
  // A reopened append needs the model reset to show its extra row again.
  if (mode == 2 && model() != nullptr) model()->Reset();
  SyncView();
  // When the editor cannot be reopened, the row is cancelled and only the reason is shown.
  if (editor() == nullptr || !OpenEditor(typed)) {
    (void)engine->Cancel();
    nEditMode = 0;
    Refresh(false);
    VMSGSTOP(reason);
    return true;
  }
  editor()->SetReason(reason);
  // The reason is shown both in the editor and in a stop box, and focus goes back to the editor
  // after the box.
  VMSGSTOP(reason);
  if (editor() != nullptr) editor()->setFocus();
  return true;
}

bool XDBBrowse::Delete(bool from_user) {
  kit::XDataSet* engine = data();
  if (from_user && !lAllowDelete) return false;
  // Deletion is refused at the end of the data and on a read-only TDBFDataSet, before OnDelete is
  // raised.
  if (engine == nullptr || engine->Eof()) return false;
  if (auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get()); table != nullptr && table->settings().lReadOnly) {
    return false;
  }
  const Value answer = RaiseEvent("OnDelete");
  if (answer.is_logical() && !answer.logical()) return false;
  if (!engine->Delete()) return false;
  // OnChange is raised only after the dataset's Delete succeeded.
  RaiseChange(true);
  return true;
}

void XDBBrowse::AdjustColWidth(int column) {
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  if (!DataOpen() || !lAllowColSizing || column < 1 || size_t(column) > display.size()) return;
  kit::XBrwColumn& target = *display[size_t(column) - 1];
  const QFontMetrics metrics(widget()->font());
  // The width starts from the header text, or 10 when the grid has no header.
  int widest = header() != nullptr ? metrics.horizontalAdvance(target.cHeader) : 10;
  const uint64_t top = top_row();
  // Only the rows on screen are measured, from top_row for nDataRows rows.
  for (uint64_t row = top; row < top + uint64_t(nDataRows()); ++row) {
    widest = std::max(widest, metrics.horizontalAdvance(CellText(row, column)));
  }
  // Example: a header of 60 pixels and a widest cell of 85 pixels give a width of 95.
  target.nWidth = widest + 10;
  UpdateColumns();
}
