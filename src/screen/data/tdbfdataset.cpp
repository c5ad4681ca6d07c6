// TDBFDataSet: lifecycle, locks, orders, seeks, scopes, filters and saved states.
#include "screen/data/tdbfdataset.h"

#include <algorithm>
#include <utility>

#include <QString>

#include "helpers/vappdata.h"
#include "helpers/vmessagehook.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/path.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset_live.h"
#include "screen/dialogs/vmessage.h"

namespace {

// The process-wide default for Seek when no lSoftSeek is passed. It is read and set through
// SoftSeek and SetSoftSeek and is shared by every dataset.
bool soft_seek_setting = false;

TDBFDataSet::AppendAlert& AppendAlertHook() {
  // Stays empty until SetAppendAlert installs a handler; while empty, ShowAppendAlert uses the
  // warning box instead.
  static TDBFDataSet::AppendAlert alert;
  return alert;
}

void ShowAppendAlert(std::string_view text, std::string_view title) {
  if (AppendAlertHook()) {
    AppendAlertHook()(text, title);
    return;
  }
  VMSGWARNING(kit::FromCp1252(text), kit::FromCp1252(title));
}

constexpr const char* kCrLf = "\r\n";

// Where a dataset's temporary tags go: the settings' temporary folder when it exists, else the
// process's (empty).
std::string TemporaryFolder(os::Env& env) {
  VAppData& settings = AppData();
  // DIR_Temp is used only when it is a non-empty text naming a folder that exists. A path starting
  // with "/" is taken as given, and any other is resolved through the environment with an empty
  // base. Each failing case answers "".
  if (!settings.HasMember("DIR_Temp")) return "";
  const xbase::Value dir = settings.Get("DIR_Temp");
  if (!dir.is_text() || dir.text().empty()) return "";
  const std::string& text = dir.text();
  const std::string folder = text.front() == '/' ? text : os::ResolvePath(env, "", text);
  return env.FolderExists(folder) ? folder : "";
}

}  // namespace

std::vector<TDBFDataSet*>& LiveDbfDataSets() {
  // Lists every constructed TDBFDataSet, open or not: the constructor adds it and the destructor
  // removes it. It holds raw pointers and owns none of them.
  static std::vector<TDBFDataSet*> live;
  return live;
}

bool TDBFDataSet::SoftSeek() { return soft_seek_setting; }
void TDBFDataSet::SetSoftSeek(bool on) { soft_seek_setting = on; }
void TDBFDataSet::SetAppendAlert(AppendAlert alert) { AppendAlertHook() = std::move(alert); }

TDBFDataSet::TDBFDataSet(std::shared_ptr<TDataSource> oDataSource, std::string cName, std::string cProcess,
                         bool lShared, bool lDisplayErrors, std::shared_ptr<const xbase::ClassInfo> info)
    : TDataSet(std::move(info)), source_(std::move(oDataSource)), name_(std::move(cName)) {
  settings_.cProcess = std::move(cProcess);
  settings_.lShared = lShared;
  settings_.lDisplayErrors = lDisplayErrors;
  kit_source().AddDataSet(this);
  LiveDbfDataSets().push_back(this);
}

TDBFDataSet::~TDBFDataSet() {
  // Close runs first, so the engine, its relations and the saved states go while both registries
  // still list this dataset. Only then is it removed from them.
  Close();
  std::vector<TDBFDataSet*>& live = LiveDbfDataSets();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  kit_source().RemoveDataSet(this);
}

kit::XDataSource& TDBFDataSet::kit_source() const { return source_->kit_source(); }

std::string TDBFDataSet::cAlias() const { return engine_ ? engine_->alias() : ""; }

dbf::Status TDBFDataSet::Open() {
  // Opening a dataset that is already open does nothing and reports success. On failure engine_
  // stays null and the engine's status goes back to the caller.
  if (engine_) return dbf::Status::Ok();
  kit::DbfDataSetOptions options;
  options.shared = settings_.lShared;
  options.read_only = settings_.lReadOnly;
  options.waiter = waiter_;
  // Deleted records are hidden by the tags' conditions, not by a global switch.
  options.hide_deleted = false;
  options.temp_folder = TemporaryFolder(*kit_source().env());
  std::unique_ptr<kit::XDbfDataSet> opened;
  dbf::Status status = kit_source().OpenDataSet(name_, options, opened);
  if (!status.ok()) return status;
  engine_ = std::move(opened);
  // The alert is wired on every open, because each open yields a new engine.
  engine_->set_append_alert([](const std::string& text, const std::string& title) { ShowAppendAlert(text, title); });
  // This call must follow the assignment to engine_, since at that point the engine takes the grid
  // link and lUpdLinked.
  EngineOpened();
  // A data source that closed its datasets dropped this one from its registry.
  kit_source().AddDataSet(this);
  return dbf::Status::Ok();
}

void TDBFDataSet::Close() {
  // The order matters. Parents are detached and the saved states dropped while the engine still
  // exists. Relations are cleared in the engine before the local list, and the scopes are
  // forgotten because they belonged to this engine's tags.
  if (!engine_) return;
  DetachFromParents();
  EngineClosing();
  engine_->ClearRelations();
  relations_.clear();
  scopes_.clear();
  engine_.reset();
}

void TDBFDataSet::WithUpdates(bool on, const std::function<void()>& work) {
  // Runs work with the engine's lUpdLinked set to `on` and restores the earlier value afterwards,
  // also when work throws. It dereferences engine_, so every caller checks for an open engine
  // first.
  const bool before = engine_->lUpdLinked();
  engine_->set_lUpdLinked(on);
  try {
    work();
  } catch (...) {
    engine_->set_lUpdLinked(before);
    throw;
  }
  engine_->set_lUpdLinked(before);
}

bool TDBFDataSet::RecLock(uint32_t nRecord) { return engine_ && engine_->RecLock(nRecord); }

bool TDBFDataSet::FilLock(std::optional<int> nTimeOut) {
  // A negative time-out has run out before the first try; only 0 tries for ever.
  if (nTimeOut && *nTimeOut < 0) return false;
  // No time-out maps to -1 for the engine, and 0 passes through. For example, FilLock(-3) fails at
  // once without touching the engine, while FilLock() asks the engine with -1.
  return engine_ && engine_->FilLock(nTimeOut ? *nTimeOut : -1);
}

bool TDBFDataSet::Seek(const xbase::Value& xValue, std::optional<bool> lSoftSeek, bool lLast, bool, bool lAll) {
  if (!engine_) return false;
  const bool soft = lSoftSeek.value_or(SoftSeek());
  // Without lAll the seek respects the filter and the scope. With lAll both are lifted, the seek
  // runs with linked updates off, and both are set back, also on an exception. The fourth
  // parameter is unnamed and never read.
  if (!lAll) return engine_->Seek(xValue, soft, lLast);

  const std::string filter = engine_->FilterText();
  const std::string tag = engine_->OrdName();
  // A copy: scroll handlers may set scopes meanwhile.
  std::optional<SavedScope> scope;
  for (const SavedScope& entry : scopes_) {
    // The last matching entry wins, though SetScope keeps at most one entry per tag.
    if (xbase::NameEqual()(entry.tag, tag)) scope = entry;
  }
  // 0 stands for end-of-file, so a failed hard seek that started at eof goes back to eof.
  const uint32_t before = engine_->Eof() ? 0 : engine_->RecNo();
  bool found = false;
  WithUpdates(false, [&] {
    if (!filter.empty()) (void)engine_->SetFilter("", false);
    if (scope) engine_->ClearScope();
    try {
      found = engine_->Seek(xValue, soft, lLast);
    } catch (...) {
      if (!filter.empty()) (void)engine_->SetFilter(filter, false);
      if (scope) engine_->SetScope(scope->top, scope->bottom, false);
      throw;
    }
    if (!filter.empty()) (void)engine_->SetFilter(filter, false);
    if (scope) engine_->SetScope(scope->top, scope->bottom, false);
  });
  // The record found stays current even outside the filter and scope put back; the linked
  // controls hear of it as a move to that record.
  const uint32_t target = (found || soft) ? (engine_->Eof() ? 0 : engine_->RecNo()) : before;
  engine_->GoTo(target);
  return found;
}

bool TDBFDataSet::HasTag(std::string_view name) {
  // Tag names are compared without regard to case. There is no engine check here, so the dataset
  // must be open.
  for (const dbf::TagDefinition& tag : engine_->GetTags()) {
    if (xbase::NameEqual()(tag.name, name)) return true;
  }
  return false;
}

void TDBFDataSet::ShowMissingTag(const xbase::Value& tag, std::string_view bag) {
  // The text is in code page 1252. The alias and the tag appear only when the tag is text, and the
  // bag only when one was given.
  std::string text = "El Archivo no contiene Indice Relacionado:";
  text += kCrLf;
  if (tag.is_text()) text += cAlias() + ", " + tag.text();
  if (!bag.empty()) text += ", " + std::string(bag);
  text += kCrLf;
  text += "Los Datos se presentar\xE1n en \xD3rden Natural.";
  text += kCrLf;
  text += "Use la opci\xF3n Reindexar.";
  helpers::ShowStopBox(text, "");
}

bool TDBFDataSet::SelectOrder(const xbase::Value& tag, std::string_view bag, bool error) {
  // Answers whether a real order is in force afterwards. Order 0 and the empty name both mean
  // natural order and count as success. In every other case success is judged by OrdNumber
  // afterwards, so a missing tag leaves natural order and, with error, shows the stop box. A value
  // that is neither number nor text changes nothing and answers false.
  if (tag.is_number()) {
    // A number no order can have (negative, huge, not finite) selects none.
    const double number = tag.number();
    // For example, 2.7 selects order 2, while -1 and 1e9 both become -1.
    const int order = number >= 0 && number < 1e6 ? int(number) : -1;
    (void)engine_->OrdSetFocus(order);
    if (order == 0) return true;
  } else if (tag.is_text()) {
    if (tag.text().empty()) {
      (void)engine_->OrdSetFocus(std::string_view());
      return true;
    }
    // A named index file holds the tag sought: another file's tag of that name is not taken.
    if (bag.empty()) {
      (void)engine_->OrdSetFocus(std::string_view(tag.text()));
    } else {
      (void)engine_->OrdSetFocus(std::string_view(tag.text()), bag);
    }
  } else {
    return false;
  }
  if (engine_->OrdNumber() != 0) return true;
  if (error) ShowMissingTag(tag, bag);
  return false;
}

std::string TDBFDataSet::OrdSetFocus(const xbase::Value& xTag, std::string_view cBag, bool lError,
                                     std::optional<bool> lUpd, bool lTemp) {
  if (!engine_) return "";
  std::string before = engine_->OrdName();
  if (!xTag.is_text() && !xTag.is_number()) return before;
  const bool tell = lUpd.value_or(engine_->lUpdLinked());
  WithUpdates(tell, [&] { (void)SelectOrder(xTag, cBag, lError); });
  if (tell && !lTemp && oDbBrowse() != nullptr) oDbBrowse()->OrderOff();
  return before;
}

void TDBFDataSet::SetScope(const xbase::Value& xTop, std::optional<xbase::Value> xBottom, bool lGoTop,
                           std::optional<bool> lUpd) {
  if (!engine_) return;
  const std::string tag = engine_->OrdName();
  if (tag.empty()) return;
  // A scope from a script always has a top: the engine's open end is the program's own.
  if (xTop.is_nil()) xbase::Raise(xbase::ErrorCode::kDataType, "Value of another type than the key of tag " + tag);
  const xbase::Value bottom = xBottom && !xBottom->is_nil() ? *xBottom : xTop;
  WithUpdates(lUpd.value_or(engine_->lUpdLinked()), [&] { engine_->SetScope(xTop, bottom, lGoTop); });
  auto same = [&](const SavedScope& entry) { return xbase::NameEqual()(entry.tag, tag); };
  scopes_.erase(std::remove_if(scopes_.begin(), scopes_.end(), same), scopes_.end());
  scopes_.push_back({tag, xTop, bottom});
}

xbase::Value TDBFDataSet::ClearScope(std::optional<bool> lUpd) {
  // Clears the engine's scope on the current tag and answers the remembered {top, bottom}, or nil
  // when this tag had none remembered. The erase is followed at once by return, so the invalidated
  // iterator is never advanced.
  if (!engine_) return {};
  const std::string tag = engine_->OrdName();
  WithUpdates(lUpd.value_or(engine_->lUpdLinked()), [&] { engine_->ClearScope(); });
  for (auto entry = scopes_.begin(); entry != scopes_.end(); ++entry) {
    if (!xbase::NameEqual()(entry->tag, tag)) continue;
    xbase::Value former = xbase::Value::NewArray();
    former.array() = {entry->top, entry->bottom};
    scopes_.erase(entry);
    return former;
  }
  return {};
}

xbase::Value TDBFDataSet::GetScope(const xbase::Value& xTag) {
  // The tag is picked by name, by 1-based position among the engine's tags, or as the current
  // order for nil. With three tags, 2 picks the second, while 0 or 4 leave the name empty. An
  // empty name, or a tag with no remembered scope, answers an empty array rather than nil.
  std::string tag;
  if (xTag.is_text()) {
    tag = xTag.text();
  } else if (xTag.is_number() && engine_) {
    std::vector<dbf::TagDefinition> tags = engine_->GetTags();
    const double number = xTag.number();
    if (number >= 1 && number <= double(tags.size())) tag = tags[size_t(number) - 1].name;
  } else if (xTag.is_nil()) {
    tag = OrdName();
  }
  xbase::Value scope = xbase::Value::NewArray();
  for (const SavedScope& entry : scopes_) {
    if (!tag.empty() && xbase::NameEqual()(entry.tag, tag)) scope.array() = {entry.top, entry.bottom};
  }
  return scope;
}

xbase::Value TDBFDataSet::aScopes() const {
  // Each remembered scope becomes {tag, top, bottom}, in the order the scopes were set.
  xbase::Value list = xbase::Value::NewArray();
  for (const SavedScope& entry : scopes_) {
    xbase::Value item = xbase::Value::NewArray();
    item.array() = {xbase::Value::Text(entry.tag), entry.top, entry.bottom};
    list.array().push_back(item);
  }
  return list;
}

std::string TDBFDataSet::Filter(std::optional<std::string> cFilter, bool lGoTop, std::optional<bool> lUpd,
                                bool lNoOrg) {
  if (!engine_) return "";
  std::string before = engine_->FilterText();
  if (!cFilter) return before;
  bool set = false;
  WithUpdates(lUpd.value_or(engine_->lUpdLinked()), [&] { set = engine_->SetFilter(*cFilter, lGoTop); });
  if (set && !lNoOrg && oDbBrowse() != nullptr) oDbBrowse()->set_cOrgFilter(*cFilter);
  return before;
}

bool TDBFDataSet::SetFilter(const std::string& cFilter, bool lGoTop, std::optional<bool> lUpd) {
  // Answers whether the engine took the filter, and on success always passes it to the grid's
  // cOrgFilter.
  if (!engine_) return false;
  bool set = false;
  WithUpdates(lUpd.value_or(engine_->lUpdLinked()), [&] { set = engine_->SetFilter(cFilter, lGoTop); });
  if (set && oDbBrowse() != nullptr) oDbBrowse()->set_cOrgFilter(cFilter);
  return set;
}

void TDBFDataSet::FillState(SavedState& state) {
  // Saving a state records this kind's current order name and a copy of its remembered scopes.
  state.order = engine_->OrdName();
  state.scopes = scopes_;
}

void TDBFDataSet::RestoreOrderAndScopes(const SavedState& state) {
  // Scopes set since the save go; the saved ones come back on their tags.
  const std::vector<SavedScope> newer = std::move(scopes_);
  scopes_.clear();
  for (const SavedScope& entry : newer) {
    (void)engine_->OrdSetFocus(std::string_view(entry.tag));
    if (engine_->OrdNumber() != 0) engine_->ClearScope();
  }
  for (const SavedScope& entry : state.scopes) {
    (void)engine_->OrdSetFocus(std::string_view(entry.tag));
    // A saved tag that no longer exists is skipped and is not remembered again.
    if (engine_->OrdNumber() == 0) continue;
    // A tag built again since the save with keys of another type no longer takes its scope.
    try {
      engine_->SetScope(entry.top, entry.bottom, false);
    } catch (const xbase::Error&) {
      continue;
    }
    scopes_.push_back(entry);
  }
  (void)SelectOrder(state.order.empty() ? xbase::Value::Integer(0) : xbase::Value::Text(state.order), {}, true);
}

xbase::Value TDBFDataSet::aState() const {
  // Each saved state becomes {record, order, filter, scopes, grid filter}, with each scope as
  // {tag, top, bottom}, in the order the states are stored.
  xbase::Value list = xbase::Value::NewArray();
  for (const SavedState& state : states()) {
    xbase::Value scopes = xbase::Value::NewArray();
    for (const SavedScope& entry : state.scopes) {
      xbase::Value item = xbase::Value::NewArray();
      item.array() = {xbase::Value::Text(entry.tag), entry.top, entry.bottom};
      scopes.array().push_back(item);
    }
    xbase::Value item = xbase::Value::NewArray();
    item.array() = {xbase::Value::Integer(state.record), xbase::Value::Text(state.order),
                    xbase::Value::Text(state.filter), scopes, xbase::Value::Text(state.grid_filter)};
    list.array().push_back(item);
  }
  return list;
}
