/*
 * Binds a scriptable dataset object to its kit::XDataSet engine, so that script code reads and
 * writes the engine's fields as if they were members. TDataSet's Get, Set and Send fall back to
 * engine fields only when no declared member or method matches. SaveState and RestoreState push
 * and pop a stack of positions, filters and linked-control settings, and CopyToDB and KeyVal rely
 * on that stack. EngineOpened and EngineClosing move the grid link and the lUpdLinked setting
 * between the object and the engine as the engine opens and closes. The class table at the end
 * sends each script method through Engine, which raises while no work area is open.
 */
#include "screen/data/tdataset.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_progressbar.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/expression_text.h"
#include "platform/xbase/text1252.h"
#include "screen/controls/tprogressbar.h"
#include "screen/data/tdbfdataset_args.h"

namespace {

// Shows a dataset's progress on a kit progress bar. The bar is borrowed by reference, so it must
// outlive this adapter.
class BarProgress final : public DataSetProgress {
 public:
  explicit BarProgress(kit::XProgressBar& bar) : bar_(bar) {}
  void SetText(std::string_view text) override {
    // Only a TProgressBar shows text; on any other bar SetText does nothing. The text is converted
    // from code page 1252 first.
    if (auto* system_bar = dynamic_cast<TProgressBar*>(&bar_)) system_bar->SetText(kit::FromCp1252(text));
  }
  void SetRange(uint32_t maximum) override { bar_.SetRange(int(maximum)); }
  void SetValue(uint32_t value) override { bar_.SetValue(int(value)); }

 private:
  kit::XProgressBar& bar_;
};

// A field object of a dataset: cName, Value (the field of the current record) and oDataSet.
class TDataField final : public xbase::Object {
 public:
  // Holds the dataset weakly, so a field object kept by a script never keeps its dataset alive.
  // AddField passes the name already upper-cased.
  TDataField(std::weak_ptr<TDataSet> dataset, std::string name)
      : Object(Class()), dataset_(std::move(dataset)), name_(std::move(name)) {}

  static std::shared_ptr<const xbase::ClassInfo> Class() {
    static const auto info =
        xbase::ClassBuilder<TDataField>("TDATAFIELD")
            .Property("cName", xbase::MemberType::kText,
                      std::function<xbase::Value(const TDataField&)>(
                          [](const TDataField& self) { return xbase::Value::Text(self.name_); }),
                      nullptr)
            .Property("Value", xbase::MemberType::kAny,
                      std::function<xbase::Value(const TDataField&)>([](const TDataField& self) {
                        // Each read and write goes through Open, so it follows the engine's
                        // current record and raises once the dataset is closed.
                        return self.Open().FieldGet(self.name_);
                      }),
                      [](TDataField& self, const xbase::Value& value) { self.Open().FieldPut(self.name_, value); })
            .Property("oDataSet", xbase::MemberType::kObject,
                      std::function<xbase::Value(const TDataField&)>([](const TDataField& self) {
                        std::shared_ptr<TDataSet> dataset = self.dataset_.lock();
                        // Gives nil once the dataset has been destroyed.
                        return dataset ? xbase::Value::FromObject(dataset) : xbase::Value();
                      }),
                      nullptr)
            .Build();
    return info;
  }

 private:
  // Raises kNoVariable when the dataset is gone or its engine is closed.
  kit::XDataSet& Open() const {
    std::shared_ptr<TDataSet> dataset = dataset_.lock();
    if (!dataset || dataset->data_set() == nullptr) {
      xbase::Raise(xbase::ErrorCode::kNoVariable, "The dataset of field " + name_ + " is closed");
    }
    return *dataset->data_set();
  }

  std::weak_ptr<TDataSet> dataset_;
  std::string name_;
};

// These tests accept ASCII letters, digits and "_" only. Code-page-1252 letters above 127 are
// copied one character at a time and never start a name.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// How a field's value goes into the key text.
std::string KeyPiece(const xbase::Value& value, bool eval) {
  // Without evaluation, text goes in as it stands and other values go in as their TextForm between
  // single quotes. With evaluation, a date becomes CtoD of its text literal, so the compiled
  // expression yields a date again; any other value becomes its expression literal.
  if (!eval) return value.is_text() ? value.text() : "'" + xbase::TextForm(value) + "'";
  if (value.is_date()) {
    return "CtoD(" + xbase::ToExpressionText(xbase::Value::Text(xbase::DateToText(value.date()))) + ")";
  }
  return xbase::ToExpressionText(value);
}

// Replaces every whole name of a field of `dataset` (not a function call, not inside a string
// literal) by its value.
std::string ReplaceFieldNames(std::string_view key, kit::XDataSet& dataset, bool eval) {
  std::string out;
  for (size_t i = 0; i < key.size();) {
    const char c = key[i];
    // A string literal, quoted or in brackets, is copied untouched up to its closing delimiter. An
    // unclosed one runs to the end of the key, so no name inside it is replaced.
    if (c == '"' || c == '\'' || c == '[') {
      const char close = c == '[' ? ']' : c;
      size_t end = key.find(close, i + 1);
      end = end == std::string_view::npos ? key.size() : end + 1;
      out.append(key.substr(i, end - i));
      i = end;
      continue;
    }
    if (!IsNameStart(c)) {
      out += c;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < key.size() && IsNameChar(key[end])) ++end;
    std::string_view name = key.substr(i, end - i);
    // Spaces are skipped before looking for "(", so in "STR (COD)" the name STR still counts as a
    // function call and is kept.
    size_t next = end;
    while (next < key.size() && key[next] == ' ') ++next;
    const bool call = next < key.size() && key[next] == '(';
    const char type = dataset.FieldType(name);
    // Memo fields and names that are not fields stay as names; every other field name becomes its
    // current value.
    if (!call && type != 0 && type != 'M') {
      out += KeyPiece(dataset.FieldGet(name), eval);
    } else {
      out.append(name);
    }
    i = end;
  }
  return out;
}

}  // namespace

// The returned adapter is owned by the caller but only borrows the bar.
std::unique_ptr<DataSetProgress> ProgressOf(kit::XProgressBar& bar) { return std::make_unique<BarProgress>(bar); }

// Calls the block with the owning dataset object as its only argument, or with nil once the owner
// is gone. The engine passed in is not used.
xbase::Value CalcBlockGetter::operator()(kit::XDataSet&) const {
  std::shared_ptr<xbase::Object> dataset = owner.lock();
  const xbase::Value argument = dataset ? xbase::Value::FromObject(dataset) : xbase::Value();
  return code->Call(std::span<const xbase::Value>(&argument, 1));
}

TDataSet::TDataSet(std::shared_ptr<const xbase::ClassInfo> info) : Object(std::move(info)) {}

TDataSet::~TDataSet() = default;

// Counts both stored fields and calculated fields, comparing names with NameEqual. It is false
// while no engine is open.
bool TDataSet::IsField(std::string_view name) const {
  kit::XDataSet* engine = data_set();
  if (engine == nullptr) return false;
  if (engine->FieldExist(name)) return true;
  const xbase::NameEqual same;
  for (const kit::XDataSet::CalcField& field : engine->calc_fields()) {
    if (same(field.name, name)) return true;
  }
  return false;
}

// A declared member always wins over a field of the same name.
xbase::Value TDataSet::Get(std::string_view name) const {
  if (!HasMember(name) && IsField(name)) return data_set()->FieldGet(name);
  return Object::Get(name);
}

void TDataSet::Set(std::string_view name, const xbase::Value& value) {
  if (!HasMember(name) && IsField(name)) {
    data_set()->FieldPut(name, value);
    return;
  }
  Object::Set(name, value);
}

// Applies only when the name is neither a method nor a member. A bare field name with no arguments
// reads the field. "_NAME" writes its first argument into NAME (nil when none is given) and
// returns it; for example oDs:_CODIGO(5) puts 5 into CODIGO.
xbase::Value TDataSet::Send(std::string_view name, std::span<const xbase::Value> args) {
  if (!HasMethod(name) && !HasMember(name)) {
    if (args.empty() && IsField(name)) return data_set()->FieldGet(name);
    if (name.size() > 1 && name[0] == '_' && IsField(name.substr(1))) {
      const xbase::Value value = args.empty() ? xbase::Value() : args[0];
      data_set()->FieldPut(name.substr(1), value);
      return value;
    }
  }
  return Object::Send(name, args);
}

xbase::Value TDataSet::RaiseEvent(std::string_view event, std::span<const xbase::Value> args) {
  // An unassigned event returns nil without calling anything. An assigned one receives this
  // dataset before the given arguments.
  if (!events_.IsAssigned(event)) return {};
  return events_.Raise(event, xbase::Value::FromObject(shared_from_this()), args);
}

void TDataSet::SetDbBrowse(DataSetGrid* grid) {
  grid_.reset(grid);
  // With no engine open yet, EngineOpened makes the link later.
  if (kit::XDataSet* engine = data_set()) engine->set_link(grid);
}

bool TDataSet::lUpdLinked() const {
  kit::XDataSet* engine = data_set();
  // Reads the engine's setting while it is open, and the kept setting otherwise.
  return engine != nullptr ? engine->lUpdLinked() : upd_linked_;
}

void TDataSet::SetUpdLinked(bool on) {
  // The setting is kept on the object as well, so it survives the engine closing and is handed to
  // the next one.
  upd_linked_ = on;
  if (kit::XDataSet* engine = data_set()) engine->set_lUpdLinked(on);
}

// Gives false with no engine or when the engine's update fails. lFast also commits, which here
// always succeeds.
bool TDataSet::Update(bool lFast) {
  kit::XDataSet* engine = data_set();
  if (engine == nullptr || !engine->Update()) return false;
  if (lFast) return Commit();
  return true;
}

bool TDataSet::Commit() { return true; }

// Returns nil when the owner has no engine or no such field. One object per upper-cased name is
// kept, so asking again returns the same object. The list lives on this dataset, even when the
// field object reads from oDataSet.
xbase::ObjectRef TDataSet::AddField(std::string_view cName, TDataSet* oDataSet) {
  TDataSet& owner = oDataSet != nullptr ? *oDataSet : *this;
  if (owner.data_set() == nullptr || !owner.data_set()->FieldExist(cName)) return nullptr;
  const std::string name = xbase::UpperName(cName);
  const xbase::NameEqual same;
  for (const xbase::ObjectRef& field : field_objects_) {
    if (same(field->Get("cName").text(), name)) return field;
  }
  std::weak_ptr<TDataSet> weak = std::static_pointer_cast<TDataSet>(owner.weak_from_this().lock());
  auto field = std::make_shared<TDataField>(weak, name);
  field_objects_.push_back(field);
  return field;
}

// Copies only the fields whose names both datasets have, into the target's current record. It does
// nothing when either dataset is closed.
void TDataSet::InitTo(TDataSet& oDataSet) {
  kit::XDataSet* source = data_set();
  kit::XDataSet* target = oDataSet.data_set();
  if (source == nullptr || target == nullptr) return;
  for (const std::string& name : source->FieldNames()) {
    if (target->FieldExist(name)) target->FieldPut(name, source->FieldGet(name));
  }
}

std::string TDataSet::DataSetName() const {
  kit::XDataSet* engine = data_set();
  return engine != nullptr ? engine->alias() : "";
}

// Fields are matched by name. bFor picks records and bWhile stops the copy. command runs on each
// new record before it is saved. The return value counts the records written.
uint32_t TDataSet::CopyToDB(TDataSet& oDataSet, const RecordTest& bFor, const RecordTest& bWhile,
                            DataSetProgress* progress, const CopyCommand& command) {
  kit::XDataSet* source = data_set();
  kit::XDataSet* target = oDataSet.data_set();
  // Copying a dataset into itself would read its own new records for ever.
  if (&oDataSet == this) xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "COPYTODB");
  // SaveState(true) suspends linked controls for the whole copy. When no state can be saved,
  // nothing is copied.
  if (source == nullptr || target == nullptr || !SaveState(true)) return 0;
  std::vector<std::string> shared_names;
  for (const std::string& name : source->FieldNames()) {
    if (target->FieldExist(name)) shared_names.push_back(name);
  }
  source->GoTop();
  if (progress != nullptr) {
    progress->SetText(DataSetName());
    // The bar's range is the key count, and its value counts records read, not copied.
    progress->SetRange(uint32_t(source->KeyCount()));
    progress->SetValue(0);
  }
  uint32_t copied = 0;
  uint32_t read = 0;
  // A test, the command or a message pumped may close either dataset: the copy then ends.
  auto both_open = [&] { return data_set() == source && oDataSet.data_set() == target; };
  try {
    while (!source->Eof() && (!bWhile || bWhile()) && both_open()) {
      if (!bFor || bFor()) {
        if (!both_open() || !target->FastAddNew()) break;
        for (const std::string& name : shared_names) {
          // A value the target's field cannot hold leaves that field blank; the copy goes on.
          try {
            target->FieldPut(name, source->FieldGet(name));
          } catch (const xbase::Error&) {
          }
        }
        // Runs after the shared fields are filled and before the record is saved, receiving the
        // target first and the source second.
        if (command) command(oDataSet, *this);
        if (!both_open() || !target->FastUpdate()) break;
        ++copied;
      }
      if (progress != nullptr) progress->SetValue(++read);
      // Pumping window events lets the user act during a long copy, which is why both datasets are
      // checked again before Skip.
      if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
      if (!both_open()) break;
      source->Skip();
    }
  } catch (...) {
    // A failing test or command ends the copy: the record begun is finished, the state comes back.
    if (oDataSet.data_set() == target && target->fast()) (void)target->FastUpdate();
    RestoreState();
    throw;
  }
  // A record left in fast mode by a break, such as a failed FastUpdate after FastAddNew, is
  // finished before the state is restored.
  if (oDataSet.data_set() == target && target->fast()) (void)target->FastUpdate();
  RestoreState();
  return copied;
}

// The base class has no key, so its KeyVal gives "" unless a derived class supplies one.
std::string TDataSet::IndexKey(size_t) { return ""; }

// The key comes from this dataset and the values from the owner. The key is upper-cased, field
// names are replaced by values, and with lEval the text is compiled against the safe registry and
// evaluated. Last, every "+" is removed, and blanks too with lFix. For example, key "SERIE+NUMERO"
// with text values "A " and "0012" gives "A 0012", or "A0012" with lFix.
std::string TDataSet::KeyVal(TDataSet* oDataSet, bool lFix, bool lEval) {
  TDataSet& owner = oDataSet != nullptr ? *oDataSet : *this;
  kit::XDataSet* values = owner.data_set();
  if (values == nullptr) return "";
  std::string key = IndexKey();
  xbase::UpperInPlace(key);
  std::string text = ReplaceFieldNames(key, *values, lEval);
  if (lEval) {
    try {
      xbase::Expression expression = xbase::Expression::Compile(text, {&xbase::SafeRegistry(), nullptr});
      xbase::Value result = expression.Evaluate({});
      // A result that is not text is turned into text with TextForm.
      text = result.is_text() ? result.text() : xbase::TextForm(result);
    } catch (const xbase::Error&) {
      // The text stays as it was built.
    }
  }
  std::string out;
  for (char c : text) {
    // Every "+" is dropped, including any inside a field's value.
    if (c == '+' || (lFix && c == ' ')) continue;
    out += c;
  }
  return out;
}

// Records the old lUpdLinked before a given lStopUpdateLinked sets it to its negation, so
// RestoreState can bring it back. FillState adds what a derived class keeps, and
// RestoreOrderAndScopes reads it back.
bool TDataSet::SaveState(std::optional<bool> lStopUpdateLinked) {
  kit::XDataSet* engine = data_set();
  if (engine == nullptr) return false;
  SavedState state;
  state.upd_linked = lUpdLinked();
  if (lStopUpdateLinked) SetUpdLinked(!*lStopUpdateLinked);
  state.record = engine->RecNo();
  state.filter = engine->FilterText();
  state.grid_filter = oDbBrowse() != nullptr ? oDbBrowse()->cOrgFilter() : "";
  FillState(state);
  states_.push_back(std::move(state));
  return true;
}

// Restores the most recent save only (last in, first out). A given lRestoreUpdateLinked overrides
// the saved setting.
bool TDataSet::RestoreState(std::optional<bool> lRestoreUpdateLinked) {
  kit::XDataSet* engine = data_set();
  if (engine == nullptr || states_.empty()) return false;
  SavedState state = std::move(states_.back());
  states_.pop_back();
  const bool upd_linked = lRestoreUpdateLinked ? *lRestoreUpdateLinked : state.upd_linked;
  // Linked controls are suspended while the order, filter and record change, so they do not follow
  // each step.
  SetUpdLinked(false);
  try {
    RestoreOrderAndScopes(state);
    (void)engine->SetFilter(state.filter, false);
    // A record number of 0, or one past the current count, goes to the top instead.
    if (state.record != 0 && state.record <= engine->RecCount()) {
      engine->GoTo(state.record);
    } else {
      engine->GoTop();
    }
  } catch (...) {
    // Linked controls are never left suspended by a restore that failed half-way.
    SetUpdLinked(upd_linked);
    throw;
  }
  // An empty saved grid filter leaves the grid's current filter as it is.
  if (!state.grid_filter.empty() && oDbBrowse() != nullptr) oDbBrowse()->set_cOrgFilter(state.grid_filter);
  SetUpdLinked(upd_linked);
  return true;
}

void TDataSet::EngineOpened() {
  // Dereferences the engine without a check, so it must be called only once the engine exists.
  kit::XDataSet* engine = data_set();
  engine->set_link(oDbBrowse());
  engine->set_lUpdLinked(upd_linked_);
}

void TDataSet::EngineClosing() {
  if (kit::XDataSet* engine = data_set()) {
    // The engine's setting is kept, so the next engine starts with the same one.
    upd_linked_ = engine->lUpdLinked();
    engine->set_link(nullptr);
  }
  // Saves that will never be restored do not leave the linked controls suspended.
  if (!states_.empty()) upd_linked_ = states_.front().upd_linked;
  states_.clear();
}

namespace {

using dataset_args::Args;

// The methods in the TDATASET table receive only TDataSet objects, which is what this cast relies
// on.
TDataSet& DataSetOf(xbase::Object& self) { return static_cast<TDataSet&>(self); }

// Raises "Work area not in use" with the object's class name when no engine is open.
kit::XDataSet& Engine(xbase::Object& self) {
  kit::XDataSet* engine = DataSetOf(self).data_set();
  if (engine == nullptr) xbase::Raise(xbase::ErrorCode::kNoVariable, "Work area not in use", self.class_name());
  return *engine;
}

// A field by name or by position (1-based).
std::string FieldName(xbase::Object& self, Args args, std::string_view method) {
  // A text argument is taken as a name. A number is a 1-based position within FieldCount, with any
  // fraction dropped (2.7 gives the second field). Anything else raises through Wrong.
  const xbase::Value& field = dataset_args::Arg(args, 0);
  if (field.is_text()) return field.text();
  if (field.is_number()) {
    kit::XDataSet& engine = Engine(self);
    const double position = field.number();
    if (position >= 1 && position <= double(engine.FieldCount())) return engine.FieldAt(size_t(position) - 1).name();
  }
  dataset_args::Wrong(method);
}

xbase::Value NamesValue(const std::vector<std::string>& names) {
  xbase::Value list = xbase::Value::NewArray();
  for (const std::string& name : names) list.array().push_back(xbase::Value::Text(name));
  return list;
}

}  // namespace

std::shared_ptr<const xbase::ClassInfo> TDataSet::Class() {
  using xbase::Value;
  using namespace dataset_args;
  static const auto info =
      xbase::ClassBuilder<TDataSet>("TDATASET")
          .Property("lUpdLinked", xbase::MemberType::kLogical,
                    std::function<Value(const TDataSet&)>([](const TDataSet& self) { return Logical(self.lUpdLinked()); }),
                    [](TDataSet& self, const Value& value) { self.SetUpdLinked(value.logical()); })
          .Property("aFields", xbase::MemberType::kArray, std::function<Value(const TDataSet&)>([](const TDataSet& self) {
                      Value list = Value::NewArray();
                      for (const xbase::ObjectRef& field : self.aFields()) list.array().push_back(Value::FromObject(field));
                      return list;
                    }),
                    nullptr)
          .Method("GoTop", [](xbase::Object& self, Args) { Engine(self).GoTop(); return Value(); })
          .Method("GoBottom", [](xbase::Object& self, Args) { Engine(self).GoBottom(); return Value(); })
          .Method("Skip", [](xbase::Object& self, Args args) { Engine(self).Skip(Integer(args, 0, 1, "SKIP")); return Value(); })
          .Method("GoTo",
                  [](xbase::Object& self, Args args) {
                    // A negative record number is clamped to 0.
                    Engine(self).GoTo(uint32_t(std::max<int64_t>(0, Integer(args, 0, 0, "GOTO"))));
                    return Value();
                  })
          .Method("Eof", [](xbase::Object& self, Args) { return Logical(Engine(self).Eof()); })
          .Method("Bof", [](xbase::Object& self, Args) { return Logical(Engine(self).Bof()); })
          .Method("RecNo", [](xbase::Object& self, Args) { return Value::Integer(Engine(self).RecNo()); })
          .Method("RecCount", [](xbase::Object& self, Args) { return Value::Integer(Engine(self).RecCount()); })
          .Method("KeyCount", [](xbase::Object& self, Args) { return Value::Integer(int64_t(Engine(self).KeyCount())); })
          .Method("KeyNo", [](xbase::Object& self, Args) { return Value::Integer(int64_t(Engine(self).KeyNo())); })
          .Method("KeyGoto",
                  [](xbase::Object& self, Args args) {
                    // A negative key position is clamped to 0.
                    return Logical(Engine(self).KeyGoto(uint64_t(std::max<int64_t>(0, Integer(args, 0, 0, "KEYGOTO")))));
                  })
          .Method("Deleted", [](xbase::Object& self, Args) { return Logical(Engine(self).Deleted()); })
          .Method("FieldGet",
                  [](xbase::Object& self, Args args) { return Engine(self).FieldGet(FieldName(self, args, "FIELDGET")); })
          .Method("FieldPut",
                  [](xbase::Object& self, Args args) {
                    Value value = Arg(args, 1);
                    Engine(self).FieldPut(FieldName(self, args, "FIELDPUT"), value);
                    return value;
                  })
          .Method("FieldPos",
                  [](xbase::Object& self, Args args) {
                    return Value::Integer(Engine(self).FieldPos(Text(args, 0, "", "FIELDPOS")));
                  })
          .Method("FieldExist",
                  [](xbase::Object& self, Args args) { return Logical(Engine(self).FieldExist(Text(args, 0, "", "FIELDEXIST"))); })
          .Method("FieldType",
                  [](xbase::Object& self, Args args) {
                    const char type = Engine(self).FieldType(FieldName(self, args, "FIELDTYPE"));
                    // An unknown field gives an empty text.
                    return Value::Text(type == 0 ? std::string() : std::string(1, type));
                  })
          .Method("FieldNames", [](xbase::Object& self, Args) { return NamesValue(Engine(self).FieldNames()); })
          .Method("Struct",
                  [](xbase::Object& self, Args) {
                    // Each row is {name, type letter, length, decimals}.
                    Value list = Value::NewArray();
                    for (const kit::FieldInfo& field : Engine(self).Struct()) {
                      Value item = Value::NewArray();
                      item.array() = {Value::Text(field.name), Value::Text(std::string(1, field.type)),
                                      Value::Integer(field.len), Value::Integer(field.dec)};
                      list.array().push_back(item);
                    }
                    return list;
                  })
          .Method("Edit", [](xbase::Object& self, Args args) { return Logical(Engine(self).Edit(Bool(args, 0, false, "EDIT"))); })
          .Method("AddNew", [](xbase::Object& self, Args) { return Logical(Engine(self).AddNew()); })
          .Method("Update",
                  [](xbase::Object& self, Args args) { return Logical(DataSetOf(self).Update(Bool(args, 0, false, "UPDATE"))); })
          .Method("Cancel", [](xbase::Object& self, Args) { return Logical(Engine(self).Cancel()); })
          .Method("Delete", [](xbase::Object& self, Args) { return Logical(Engine(self).Delete()); })
          .Method("FastEdit", [](xbase::Object& self, Args) { return Logical(Engine(self).FastEdit()); })
          .Method("FastAddNew", [](xbase::Object& self, Args) { return Logical(Engine(self).FastAddNew()); })
          .Method("FastUpdate", [](xbase::Object& self, Args) { return Logical(Engine(self).FastUpdate()); })
          .Method("Locate",
                  [](xbase::Object& self, Args args) { return Logical(Engine(self).Locate(Text(args, 0, "", "LOCATE"))); })
          .Method("Continue", [](xbase::Object& self, Args) { return Logical(Engine(self).Continue()); })
          .Method("Refresh", [](xbase::Object& self, Args) { Engine(self).Skip(0); return Value(); })
          .Method("Commit", [](xbase::Object& self, Args) { return Logical(DataSetOf(self).Commit()); })
          .Method("SaveState",
                  [](xbase::Object& self, Args args) { return Logical(DataSetOf(self).SaveState(OptBool(args, 0, "SAVESTATE"))); })
          .Method("RestoreState",
                  [](xbase::Object& self, Args args) {
                    return Logical(DataSetOf(self).RestoreState(OptBool(args, 0, "RESTORESTATE")));
                  })
          .Method("InitTo",
                  [](xbase::Object& self, Args args) {
                    TDataSet* target = DataSetArg(args, 0, "INITTO");
                    if (target == nullptr) Wrong("INITTO");
                    DataSetOf(self).InitTo(*target);
                    return Value();
                  })
          .Method("KeyVal",
                  [](xbase::Object& self, Args args) {
                    return Value::Text(DataSetOf(self).KeyVal(DataSetArg(args, 0, "KEYVAL"), Bool(args, 1, false, "KEYVAL"),
                                                         Bool(args, 2, false, "KEYVAL")));
                  })
          .Method("AddField",
                  [](xbase::Object& self, Args args) {
                    xbase::ObjectRef field =
                        DataSetOf(self).AddField(Text(args, 0, "", "ADDFIELD"), DataSetArg(args, 1, "ADDFIELD"));
                    return field ? Value::FromObject(field) : Value();
                  })
          .Method("IndexKey",
                  [](xbase::Object& self, Args args) {
                    return Value::Text(DataSetOf(self).IndexKey(size_t(std::max<int64_t>(0, Integer(args, 0, 0, "INDEXKEY")))));
                  })
          .Method("AddCalcField",
                  [](xbase::Object& self, Args args) {
                    const std::string name = Text(args, 0, "", "ADDCALCFIELD");
                    const Value& block = Arg(args, 1);
                    if (!block.is_block()) Wrong("ADDCALCFIELD");
                    // The getter holds the dataset weakly, so a calculated field does not keep its
                    // dataset alive.
                    return Logical(Engine(self).AddCalcField(name, CalcBlockGetter{self.weak_from_this(), block.block_ref()}));
                  })
          .Method("CopyToDB",
                  [](xbase::Object& self, Args args) {
                    TDataSet* target = DataSetArg(args, 0, "COPYTODB");
                    if (target == nullptr) Wrong("COPYTODB");
                    std::unique_ptr<DataSetProgress> progress;
                    const Value& bar = Arg(args, 3);
                    if (bar.is_object()) {
                      if (auto* kit_bar = dynamic_cast<kit::XProgressBar*>(&bar.object())) progress = ProgressOf(*kit_bar);
                    }
                    // The command block is optional: nil means none, and any other value that is
                    // not a block raises.
                    TDataSet::CopyCommand command;
                    const Value& block = Arg(args, 4);
                    if (block.is_block()) {
                      xbase::BlockRef code = block.block_ref();
                      // The block receives the target dataset first and the source second,
                      // matching CopyCommand.
                      command = [code](TDataSet& oDBF, TDataSet& oDataSource) {
                        const Value arguments[] = {Value::FromObject(oDBF.shared_from_this()),
                                                   Value::FromObject(oDataSource.shared_from_this())};
                        (void)code->Call(arguments);
                      };
                    } else if (!block.is_nil()) {
                      Wrong("COPYTODB");
                    }
                    // The record tests come from arguments 2 and 3 and the bar from argument 4.
                    return Value::Integer(DataSetOf(self).CopyToDB(*target, TestArg(args, 1, "COPYTODB"),
                                                              TestArg(args, 2, "COPYTODB"), progress.get(), command));
                  })
          .Build();
  return info;
}
