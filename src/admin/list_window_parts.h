#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QSize>
#include <QString>

#include "platform/kit/app/event_binding.h"
#include "platform/xbase/value.h"

class TDBFDataSet;
class TForm;
class VMaintenance;
namespace kit {
class XComponent;
class XDataSet;
class XOptionList;
class XStatusBar;
}  // namespace kit

// Pieces the catalogue and document-list frameworks share.

namespace admin {

// A logical C++ member of T as an xbase property's getter and setter.
template <class T>
struct LogicalMember {
  explicit LogicalMember(bool T::*member)
      : get([member](const T& self) { return xbase::Value::Logical(self.*member); }),
        set([member](T& self, const xbase::Value& value) { self.*member = value.is_logical() && value.logical(); }) {}
  std::function<xbase::Value(const T&)> get;
  std::function<void(T&, const xbase::Value&)> set;
};

template <class T>
xbase::Value ObjectOrNil(const std::shared_ptr<T>& object) {
  return object ? xbase::Value::FromObject(object) : xbase::Value();
}

// A handler made of a native callable (the sender comes first in `args`).
using kit::NativeHandler;

// The logical setting `name` of AppData; `fallback` when it is missing or not logical.
bool SettingFlag(std::string_view name, bool fallback);
// lActualPeriod (true unless cleared): whether the actions that change the period's records
// exist.
bool ActualPeriod();

// The tag names of the dataset's open index files, in order; none while it is closed.
std::vector<std::string> TagNames(TDBFDataSet* dataset);
// The current record's number; 0 while closed, on an empty list or past the last row.
uint32_t CurrentRecord(TDBFDataSet* dataset);
// A field of the current record as trimmed text ("" for no such field).
QString TrimmedField(TDBFDataSet& dataset, std::string_view field);
// The current record's fields as an array of {name, value} pairs, in field order.
xbase::Value RecordValues(TDBFDataSet& dataset);

// After the current record left the order (deleted, recalled) or the list stands at its end: the
// record that took its key position, or the last one when it was the last; a step back from the
// end. `position` is the key position the record had.
void StepBackFromTheEnd(kit::XDataSet& engine, uint64_t position);

// The action list's shape: item height, height, image size and its pictures by name.
void ShapeOptionList(kit::XOptionList& list, int item_height, int height, QSize image_size,
                     std::initializer_list<const char*> pictures);
// Appends a status panel with its text and picture (0 none); answers its 0-based position.
int AddPanel(kit::XStatusBar& bar, int width, const QString& text = QString(), int image = 0);

// The enabling rule of the actions on the current row: the list grid has the focus and the folder
// shows its first page.
bool GridActionEnabled(const VMaintenance& window);

// Raises `event` of `component` without values; true only for the answer .T.. An error of the
// handler goes to the debug output and counts as .F..
bool AnswersTrue(kit::XComponent& component, std::string_view event);
// Runs `step` guarded; an error goes to the debug output after `heading`.
void GuardedDebug(std::string_view heading, const std::function<void()>& step);

// Where the edit form's ProcessWEB runs in a save.
enum class WebStep { kBeforeCommit, kAfterCommit };
// Saves the window's edited record and detail records as one group: BeginTrans of
// AppData:oDataSource, Update of oDataSet and of each dataset of aDataSetV, the form's ProcessWEB
// (when it has a handler; its errors only go to the debug output) before or after CommitTrans.
// An Update that answers false or an error fails the group: RollBackTrans, the edits cancelled,
// `reason` holding the dataset's text or the error's, and the answer false.
bool SaveEditedRecords(VMaintenance& window, TForm& form, WebStep web, std::string& reason);
// Cancels the edit buffers of oDataSet and of each dataset of aDataSetV.
void CancelEditedRecords(VMaintenance& window);

}  // namespace admin
