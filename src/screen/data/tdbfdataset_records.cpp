// TDBFDataSet: record loops, recall, pasting, clones, tags, structure, relations, transactions
// and the expressions built for grids.
#include <algorithm>
#include <filesystem>
#include <random>
#include <utility>

#include "helpers/vfiledebuger.h"
#include "platform/dbf/table.h"
#include "platform/os/path.h"
#include "platform/xbase/expression_text.h"
#include "platform/xbase/names.h"
#include "platform/xbase/text1252.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/tdbfdataset_live.h"

namespace {

// Builds a path in the system temp directory named "T", then up to seven random digits, then
// ".dbf"; for example, a draw of 42 gives "T42.dbf".
std::string TemporaryTableName() {
  std::random_device random;
  return (std::filesystem::temp_directory_path() / ("T" + std::to_string(random() % 10'000'000) + ".dbf")).string();
}

}  // namespace

// Runs bBlock on each record that passes the tests and returns how many times it ran. With nRecord
// set, only that record is tried. Otherwise records are walked with Skip from the current one, or
// from the top when no scope argument is given. The position and state saved at the start are
// restored on every way out, including a thrown exception.
uint32_t TDBFDataSet::Eval(const std::function<void()>& bBlock, const RecordTest& bFor, const RecordTest& bWhile,
                           uint32_t nNext, uint32_t nRecord, bool lRest) {
  if (!engine_ || !bBlock || !SaveState(true)) return 0;
  uint32_t count = 0;
  // A block may close the dataset: the loop then ends (and there is no state to restore).
  auto test = [this](const RecordTest& condition) { return !condition || (condition() && engine_); };
  try {
    if (nRecord != 0) {
      engine_->GoTo(nRecord);
      if (!engine_->Eof() && test(bWhile) && test(bFor)) {
        bBlock();
        ++count;
      }
    } else {
      // Giving lRest, nNext or bWhile keeps the current record as the start. With none of them,
      // the walk starts from the top.
      if (!lRest && nNext == 0 && !bWhile) engine_->GoTop();
      // done counts records visited, not blocks run. For example, nNext = 3 with a bFor that
      // rejects one of them visits three records and returns 2.
      for (uint32_t done = 0; engine_ && !engine_->Eof() && (nNext == 0 || done < nNext); ++done) {
        if (!test(bWhile)) break;
        if (test(bFor)) {
          bBlock();
          ++count;
        }
        // bBlock may have closed the dataset. Skipping would then dereference a null engine.
        if (!engine_) break;
        engine_->Skip();
      }
    }
  } catch (...) {
    // The state is restored before the exception goes on to the caller, so the caller sees the
    // original record position.
    RestoreState(true);
    throw;
  }
  RestoreState(true);
  return count;
}

bool TDBFDataSet::Recall(bool lTop) { return engine_ && engine_->Recall(lTop); }

// Writes into the current record each source field whose name also exists in this table. Other
// names are ignored, and no record is added.
void TDBFDataSet::vPasteRecord(TDataSet& oData) {
  kit::XDataSet* source = oData.data_set();
  if (!engine_ || source == nullptr) return;
  for (const std::string& name : source->FieldNames()) {
    if (engine_->FieldExist(name)) engine_->FieldPut(name, source->FieldGet(name));
  }
}

// Accepts a dataset object, a hash of name to value, or an array of {name, value} pairs. Pairs
// with fewer than two items or a non-text name are skipped, and any other kind of value does
// nothing.
void TDBFDataSet::vPasteRecord(const xbase::Value& oData, const std::vector<std::string>& aExclude) {
  if (oData.is_nil() || !engine_) return;
  if (oData.is_object()) {
    if (auto* dataset = dynamic_cast<TDataSet*>(&oData.object())) vPasteRecord(*dataset);
    return;
  }
  std::vector<std::pair<std::string, xbase::Value>> entries;
  if (oData.is_hash()) {
    for (const auto& entry : oData.hash().entries()) entries.push_back(entry);
  } else if (oData.is_array()) {
    for (const xbase::Value& pair : oData.array()) {
      if (pair.is_array() && pair.array().size() >= 2 && pair.array()[0].is_text()) {
        entries.emplace_back(pair.array()[0].text(), pair.array()[1]);
      }
    }
  }
  for (const auto& [name, value] : entries) {
    // Every name is written to debug output, excluded or not.
    DebugOut({xbase::Value::Text(name)});
    // Exclusion compares the exact string, so case matters here, unlike FieldExist.
    if (std::find(aExclude.begin(), aExclude.end(), name) != aExclude.end()) continue;
    if (engine_->FieldExist(name)) engine_->FieldPut(name, value);
  }
}

// Only a shared dataset can be cloned; otherwise the result is nullptr. When this dataset has no
// engine or the clone fails to open, the clone is returned unopened. Otherwise it gets the same
// index files, scopes, order, calculated fields, filter, relations and record.
std::shared_ptr<TDBFDataSet> TDBFDataSet::Clone(xbase::ObjectRef oParent) {
  if (!settings_.lShared) return nullptr;
  auto clone = std::make_shared<TDBFDataSet>(source_, name_, settings_.cProcess, true, settings_.lDisplayErrors);
  clone->settings_ = settings_;
  clone->settings_.lNew = true;
  clone->waiter_ = waiter_;
  clone->parent_ = std::move(oParent);
  clone->SetUpdLinked(lUpdLinked());
  if (!engine_ || !clone->Open().ok()) return clone;
  kit::XDbfDataSet& copy = *clone->engine_;
  // The clone's lUpdLinked stays off while it is set up and positioned. It takes this dataset's
  // setting only after the final GoTo.
  copy.set_lUpdLinked(false);
  for (const std::string& file : engine_->IndexFiles()) (void)copy.OpenIndex(file);
  // Scopes go onto the clone's tags that exist; then the source's order, or natural order when
  // the clone lacks its tag.
  for (const SavedScope& entry : scopes_) {
    // A scope whose tag the clone lacks is dropped and not recorded in the clone's scopes_.
    if (!clone->HasTag(entry.tag)) continue;
    (void)copy.OrdSetFocus(std::string_view(entry.tag));
    copy.SetScope(entry.top, entry.bottom, false);
    clone->scopes_.push_back(entry);
  }
  const std::string order = engine_->OrdName();
  if (!order.empty() && clone->HasTag(order)) {
    (void)copy.OrdSetFocus(std::string_view(order));
  } else {
    (void)copy.OrdSetFocus(0);
  }
  // A script's calculated field reads the record of the dataset it is asked on: the clone's.
  for (const kit::XDataSet::CalcField& field : engine_->calc_fields()) {
    // Only CalcBlockGetter getters are rebuilt on the clone's weak pointer; any other getter is
    // copied as it is.
    if (const auto* block = field.getter.target<CalcBlockGetter>()) {
      (void)copy.AddCalcField(field.name, CalcBlockGetter{clone->weak_from_this(), block->code});
    } else {
      (void)copy.AddCalcField(field.name, field.getter);
    }
  }
  const std::string filter = engine_->FilterText();
  if (!filter.empty()) (void)copy.SetFilter(filter, false);
  for (const RelationEntry& relation : relations_) {
    clone->relations_.push_back(relation);
  }
  clone->ApplyRelations();
  // Record 0 is passed when this dataset is at Eof.
  copy.GoTo(engine_->Eof() ? 0 : engine_->RecNo());
  copy.set_lUpdLinked(lUpdLinked());
  return clone;
}

// Maps the arguments onto TagOptions and returns the engine's result, or false without an engine.
// The progress callback resets the bar's range on every call, then sets its value.
bool TDBFDataSet::AddTag(std::string_view cTag, std::string_view cExp, std::string_view cFor, std::string_view cFile,
                         DataSetProgress* oPgBar, bool lDescending, bool lTemporary, bool lUnique) {
  if (!engine_) return false;
  kit::TagOptions options;
  options.for_expression = std::string(cFor);
  options.index_file = std::string(cFile);
  options.descending = lDescending;
  options.temporary = lTemporary;
  options.unique = lUnique;
  if (oPgBar != nullptr) {
    options.progress = [oPgBar](uint32_t value, uint32_t maximum) {
      oPgBar->SetRange(maximum);
      oPgBar->SetValue(value);
    };
  }
  return engine_->AddTag(cTag, cExp, options);
}

std::string TDBFDataSet::IndexKey(size_t nOrder) { return engine_ ? engine_->IndexKey(nOrder) : ""; }

void TDBFDataSet::ClearIndex() {
  if (engine_) engine_->ClearIndex();
}

// Creates an empty table with aFields, or with this table's structure when aFields is empty. The
// path depends on cDbfName: empty gives a temporary name; a bare name like "out" goes through the
// source's TablePath; a path like "c:\x\out" becomes "c:\x\out.dbf".
dbf::Status TDBFDataSet::CopyStruct(std::string cDbfName, std::vector<kit::FieldInfo> aFields) {
  if (aFields.empty()) {
    if (!engine_) return dbf::Status::Error(dbf::ErrorKind::kInvalidArgument, name_, "No structure to copy");
    aFields = engine_->Struct();
  }
  std::string path;
  if (cDbfName.empty()) {
    path = TemporaryTableName();
  } else if (cDbfName.find_first_of("/\\") == std::string::npos) {
    path = kit_source().TablePath(cDbfName);
  } else {
    path = cDbfName;
    if (os::ExtensionOf(path).empty()) path += ".dbf";
  }
  std::vector<dbf::FieldSpec> specs;
  for (const kit::FieldInfo& field : aFields) {
    specs.push_back({field.name, dbf::FieldType(field.type), field.len, field.dec});
  }
  return dbf::Table::Create(kit_source().env(), path, specs);
}

// With lAdd false, every existing relation is dropped first, even if the new one then fails. The
// child must be owned by a shared_ptr, otherwise the result is false. An expression without "->"
// gets this alias: with alias "CLI", "CODE" becomes "CLI->CODE" and "Str(N)" becomes
// "CLI->(Str(N))". The relation is still recorded when there is no engine or the child has no data
// set, so ApplyRelations can set it later.
bool TDBFDataSet::SetRelation(TDataSet& child, std::string_view cField, bool lScoped, bool lAdd) {
  if (!lAdd) {
    relations_.clear();
    if (engine_) engine_->ClearRelations();
  }
  std::shared_ptr<TDataSet> held = std::static_pointer_cast<TDataSet>(child.weak_from_this().lock());
  if (!held) return false;
  std::string expression(cField);
  if (expression.find("->") == std::string::npos) {
    expression = expression.find('(') != std::string::npos ? cAlias() + "->(" + expression + ")"
                                                           : cAlias() + "->" + expression;
  }
  if (engine_ && child.data_set() != nullptr && !engine_->SetRelation(*child.data_set(), expression, lScoped)) {
    return false;
  }
  relations_.push_back({held, expression, lScoped});
  return true;
}

// Rebuilds the engine's relations from relations_. Children without a data set are skipped, and
// failures are ignored.
void TDBFDataSet::ApplyRelations() {
  if (!engine_) return;
  engine_->ClearRelations();
  for (const RelationEntry& relation : relations_) {
    if (relation.child->data_set() != nullptr) {
      (void)engine_->SetRelation(*relation.child->data_set(), relation.expression, relation.scoped);
    }
  }
}

// Removes this dataset as a child from every live dataset that relates to it. Relations are
// re-applied only on the parents that changed.
void TDBFDataSet::DetachFromParents() {
  for (TDBFDataSet* parent : LiveDbfDataSets()) {
    auto is_this = [this](const RelationEntry& relation) { return relation.child.get() == this; };
    auto& relations = parent->relations_;
    if (std::none_of(relations.begin(), relations.end(), is_this)) continue;
    relations.erase(std::remove_if(relations.begin(), relations.end(), is_this), relations.end());
    parent->ApplyRelations();
  }
}

// Each item is a {child object, expression, scoped} triple, in the order the relations were added.
xbase::Value TDBFDataSet::aRelations() const {
  xbase::Value list = xbase::Value::NewArray();
  for (const RelationEntry& relation : relations_) {
    xbase::Value item = xbase::Value::NewArray();
    item.array() = {xbase::Value::FromObject(relation.child), xbase::Value::Text(relation.expression),
                    xbase::Value::Logical(relation.scoped)};
    list.array().push_back(item);
  }
  return list;
}

// Commits every live dataset that has an engine, oldest first, ignoring each result.
void TDBFDataSet::CommitTrans() {
  for (TDBFDataSet* dataset : LiveDbfDataSets()) {
    if (dataset->engine_) (void)dataset->engine_->Commit();
  }
}

bool TDBFDataSet::Commit() { return engine_ && engine_->Commit(); }

// Uses the given grid, or this dataset's own when none is passed, and fills in each named column
// from the table. A zero field type is taken from the field. Length and decimals are overwritten
// whenever the field exists (FieldPos is 1-based; 0 means absent).
std::vector<ColumnFilter> TDBFDataSet::FilterColumns(DataSetGrid* oDbBrowse) {
  DataSetGrid* grid = oDbBrowse != nullptr ? oDbBrowse : this->oDbBrowse();
  if (grid == nullptr) return {};
  std::vector<ColumnFilter> columns = grid->ColumnFilters();
  if (engine_) {
    for (ColumnFilter& column : columns) {
      if (column.field.empty()) continue;
      if (column.field_type == 0) column.field_type = engine_->FieldType(column.field);
      if (const int position = engine_->FieldPos(column.field); position > 0) {
        const kit::FieldInfo& info = engine_->FieldAt(size_t(position) - 1).info();
        column.length = int(info.len);
        column.decimals = int(info.dec);
      }
    }
  }
  return columns;
}

std::string TDBFDataSet::GetFilterExp(DataSetGrid* oDbBrowse) {
  DataSetGrid* grid = oDbBrowse != nullptr ? oDbBrowse : this->oDbBrowse();
  if (grid == nullptr) return "";
  return BuildColumnFilter(grid->cOrgFilter(), FilterColumns(grid));
}

// Trailing spaces are cut, then a final " DESC" in any case sets descending; for example, "NAME
// desc " becomes "NAME", descending. The result is a temporary tag "SORT" whose FOR condition
// keeps only the rows the current order shows.
bool TDBFDataSet::Sort(std::string_view cExp, bool) {
  if (!engine_) return false;
  std::string expression(cExp);
  while (!expression.empty() && expression.back() == ' ') expression.pop_back();
  bool descending = false;
  // Needs more than five characters, so " DESC" alone is kept as the expression.
  if (expression.size() > 5) {
    std::string tail = expression.substr(expression.size() - 5);
    xbase::UpperInPlace(tail);
    if (tail == " DESC") {
      descending = true;
      expression.resize(expression.size() - 5);
    }
  }
  return AddTag("SORT", expression, ShownRowsCondition(), {}, nullptr, descending, true);
}

// Gives the current tag's FOR expression and scope bounds joined with .AND., or "" in natural
// order. OrdNumber is 1-based into GetTags. For example, FOR "ACTIVE", key "NAME", ascending, text
// top "AB" and nil bottom gives "(ACTIVE) .AND. Left(NAME, 2) >= " followed by the literal for
// "AB".
std::string TDBFDataSet::ShownRowsCondition() {
  const size_t order = engine_ ? engine_->OrdNumber() : 0;
  if (order == 0) return "";
  const std::vector<dbf::TagDefinition> tags = engine_->GetTags();
  if (order > tags.size()) return "";
  const dbf::TagDefinition& tag = tags[order - 1];
  std::vector<std::string> pieces;
  if (!tag.for_expression.empty()) pieces.push_back("(" + tag.for_expression + ")");
  const auto scope = std::find_if(scopes_.begin(), scopes_.end(),
                                  [&](const SavedScope& entry) { return xbase::NameEqual()(entry.tag, tag.name); });
  if (scope != scopes_.end()) {
    // The tag compares each end over its own length (a text scope is a prefix); a descending
    // tag runs from its top down to its bottom.
    auto bound = [&](const xbase::Value& end, bool lower) {
      if (end.is_nil()) return;
      const std::string key = end.is_text()
                                  ? "Left(" + tag.key_expression + ", " + std::to_string(end.text().size()) + ")"
                                  : "(" + tag.key_expression + ")";
      // An ascending lower end, or a descending upper end, gives ">="; the other two cases give
      // "<=".
      pieces.push_back(key + (lower != tag.descending ? " >= " : " <= ") + xbase::ToExpressionText(end));
    };
    bound(scope->top, true);
    bound(scope->bottom, false);
  }
  std::string condition;
  for (const std::string& piece : pieces) condition += (condition.empty() ? "" : " .AND. ") + piece;
  return condition;
}

// Gives "" when the field is absent. Without cSeek it gives the key expression for the field; with
// cSeek, the seek value's text for that field's type.
std::string TDBFDataSet::GetSeekExp(std::string_view field, std::optional<std::string_view> cSeek) {
  if (!engine_) return "";
  const int position = engine_->FieldPos(field);
  if (position == 0) return "";
  const kit::FieldInfo& info = engine_->FieldAt(size_t(position) - 1).info();
  if (!cSeek) return SeekKeyExpression(info.name, info.type, int(info.len), int(info.dec));
  return SeekValueText(info.name, info.type, *cSeek);
}
