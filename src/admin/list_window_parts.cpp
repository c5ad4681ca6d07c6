/*
 * Helpers shared by the list windows. They read logical AppData settings and inspect an open DBF
 * dataset: tag names, current record number, trimmed field text and name/value pairs. They also
 * put the cursor back after a record leaves the index order, shape option lists and status panels,
 * and run events or steps so that errors go to the debug output. SaveEditedRecords and
 * CancelEditedRecords work as a pair: a failed save rolls back the AppData data source's
 * transaction, then calls CancelEditedRecords to drop the edit buffers of oDataSet and each
 * aDataSetV dataset. While a dataset is closed, the dataset helpers answer an empty or zero result
 * and do not touch the engine.
 */
#include "admin/list_window_parts.h"

#include <algorithm>

#include "admin/vmaintenance.h"
#include "helpers/vappdata.h"
#include "helpers/verrormanager.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/forms/x_statusbar.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/tform.h"
#include "screen/forms/ttabctrl.h"

using xbase::Value;

namespace admin {

bool SettingFlag(std::string_view name, bool fallback) {
  // A missing setting and a setting of any non-logical kind both fall through to `fallback`.
  const Value value = OptionalSetting(name);
  return value.is_logical() ? value.logical() : fallback;
}

bool ActualPeriod() { return SettingFlag("lActualPeriod", true); }

std::vector<std::string> TagNames(TDBFDataSet* dataset) {
  std::vector<std::string> names;
  // A null or closed dataset gives an empty vector, not an error.
  if (dataset == nullptr || !dataset->lOpen()) return names;
  for (const dbf::TagDefinition& tag : dataset->engine().GetTags()) names.push_back(tag.name);
  return names;
}

uint32_t CurrentRecord(TDBFDataSet* dataset) {
  if (dataset == nullptr || !dataset->lOpen()) return 0;
  kit::XDbfDataSet& engine = dataset->engine();
  // RecNo is read only before Eof, so 0 means "no record" whether the dataset is closed, empty or
  // past the end.
  return engine.Eof() ? 0 : engine.RecNo();
}

QString TrimmedField(TDBFDataSet& dataset, std::string_view field) {
  // FieldExist is checked first, so an unknown name never reaches FieldGet. Non-text values such
  // as numbers or dates also give an empty string.
  if (!dataset.lOpen() || !dataset.engine().FieldExist(field)) return QString();
  const Value value = dataset.engine().FieldGet(field);
  return value.is_text() ? kit::FromCp1252(value.text()).trimmed() : QString();
}

Value RecordValues(TDBFDataSet& dataset) {
  // A closed dataset answers an empty array, not nil, so callers can always iterate the result.
  Value record = Value::NewArray();
  if (!dataset.lOpen()) return record;
  kit::XDbfDataSet& engine = dataset.engine();
  for (const std::string& name : engine.FieldNames()) {
    // Each pair is a two-element array: the field name as text, then its raw value.
    Value pair = Value::NewArray();
    pair.array().push_back(Value::Text(name));
    pair.array().push_back(engine.FieldGet(name));
    record.array().push_back(pair);
  }
  return record;
}

void StepBackFromTheEnd(kit::XDataSet& engine, uint64_t position) {
  // The order of checks matters. At Eof one step back lands on the last row. KeyNo 0 means the
  // record is no longer in the active order. An empty order falls back to GoTop.
  if (engine.Eof()) {
    (void)engine.Skip(-1);
    return;
  }
  if (engine.KeyNo() != 0) return;  // still in the order
  const uint64_t count = engine.KeyCount();
  if (count == 0) {
    engine.GoTop();
    return;
  }
  (void)engine.KeyGoto(std::clamp<uint64_t>(position, 1, count));
}

void ShapeOptionList(kit::XOptionList& list, int item_height, int height, QSize image_size,
                     std::initializer_list<const char*> pictures) {
  list.SetItemHeight(item_height);
  list.hot_style = 2;
  list.SetHeight(height);
  list.SetImageSize(image_size.width(), image_size.height());
  // Each picture's name is both its key in the image list and the name PictureIcon looks up.
  for (const char* name : pictures) {
    list.image_list().Add(QString::fromLatin1(name), kit::PictureIcon(QString::fromLatin1(name)));
  }
}

int AddPanel(kit::XStatusBar& bar, int width, const QString& text, int image) {
  // The panel is appended and returned in every case. Empty text or an image of 0 or less leaves
  // that part of the panel unset.
  const int panel = bar.AddPanel(width);
  if (!text.isEmpty()) bar.SetPanelText(panel, text);
  if (image > 0) bar.SetPanelImage(panel, image);
  return panel;
}

bool GridActionEnabled(const VMaintenance& window) {
  if (!window.BrowseHasFocus()) return false;
  // With no folder, focus alone decides; otherwise the folder must be on its main page.
  return !window.oFolder1 || window.oFolder1->IsMainPage();
}

bool AnswersTrue(kit::XComponent& component, std::string_view event) {
  // `yes` stays false when the handler raises, because the assignment after RaiseEvent never runs.
  // Only a logical true counts, so nil or any other kind gives false.
  bool yes = false;
  GuardedDebug(std::string(event) + ": ", [&] {
    const Value answer = component.RaiseEvent(event);
    yes = answer.is_logical() && answer.logical();
  });
  return yes;
}

void GuardedDebug(std::string_view heading, const std::function<void()>& step) {
  xbase::GuardedStep(step, [&](const xbase::ErrorRef& error) {
    // The error's ERRORCATCH text is prefixed with `heading`.
    os::DebugOutput(std::string(heading) + ERRORCATCH(Value::FromObject(error)));
  });
}

namespace {

// The data source of AppData:oDataSource, or null.
kit::XDataSource* AppDataSource() {
  const Value source = OptionalSetting("oDataSource");
  // A non-object setting, or an object that is not a TDataSource, gives null. SaveEditedRecords
  // then saves without BeginTrans, CommitTrans or RollBackTrans.
  if (!source.is_object()) return nullptr;
  auto* data_source = dynamic_cast<TDataSource*>(&source.object());
  return data_source != nullptr ? &data_source->kit_source() : nullptr;
}

bool Saved(TDataSet& dataset, std::string& reason) {
  if (dataset.Update()) return true;
  // `reason` is set to an empty string when the dataset has no engine to report from.
  reason = dataset.data_set() != nullptr ? dataset.data_set()->last_error() : std::string();
  return false;
}

void RaiseWeb(TForm& form) {
  if (form.IsEventAssigned("ProcessWEB")) form.RaiseProcessWEB();
}

}  // namespace

bool SaveEditedRecords(VMaintenance& window, TForm& form, WebStep web, std::string& reason) {
  kit::XDataSource* source = AppDataSource();
  // `done` becomes true only on the lambda's last line. Any early return or error leaves it false
  // and triggers the rollback and cancel below.
  bool done = false;
  xbase::GuardedStep(
      [&] {
        if (source != nullptr) source->BeginTrans();
        // An absent oDataSet fails the save with `reason` left as the caller passed it.
        if (!window.oDataSet || !Saved(*window.oDataSet, reason)) return;
        for (const auto& detail : window.aDataSetV) {
          // Details are saved in vector order and the first failure stops the loop; the details
          // already updated are undone by the rollback below.
          if (detail && !Saved(*detail, reason)) return;
        }
        if (web == WebStep::kBeforeCommit) RaiseWeb(form);
        if (source != nullptr) source->CommitTrans();
        if (web == WebStep::kAfterCommit) RaiseWeb(form);
        done = true;
      },
      [&](const xbase::ErrorRef& error) { reason = ERRORCATCH(Value::FromObject(error)); });
  if (!done) {
    // The transaction is rolled back before the edit buffers are cancelled.
    if (source != nullptr) source->RollBackTrans();
    CancelEditedRecords(window);
  }
  return done;
}

void CancelEditedRecords(VMaintenance& window) {
  auto cancel = [](TDataSet* dataset) {
    kit::XDataSet* engine = dataset != nullptr ? dataset->data_set() : nullptr;
    // Only engines still in editing state are cancelled. Null datasets and datasets without an
    // engine are skipped.
    if (engine != nullptr && engine->editing()) (void)engine->Cancel();
  };
  cancel(window.oDataSet.get());
  for (const auto& detail : window.aDataSetV) cancel(detail.get());
}

}  // namespace admin
