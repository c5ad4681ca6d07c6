// XDbfDataSet: tags, index files and table maintenance.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf/expression_key.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/os/path.h"
#include "platform/os/system_info.h"

namespace kit {
namespace {

// The bar of a tag build: a table of more than 100 records is shown on a bar of 100 and reported
// every Round(records / 100 + 0.5) records; a smaller one on a bar of its record count, every
// record.
struct BarPlan {
  uint32_t maximum;
  uint32_t every;
};

// Example: 250 records give lround(2.5 + 0.5) = 3, so a bar of 100 moved every 3 records. 80
// records give a bar of 80 moved every record. 0 records give a bar of 0.
BarPlan PlanBar(uint32_t records) {
  if (records > 100) return {100, uint32_t(std::lround(records / 100.0 + 0.5))};
  return {records, 1};
}

}  // namespace

// A bare name goes into the table's folder, and .cdx is added when there is no extension. For
// example, "orders" beside /data/cust.dbf becomes /data/orders.cdx. Failing an exact match, a file
// in that folder whose name differs only in case is taken. Otherwise the built path comes back
// even though no such file exists.
std::string XDbfDataSet::IndexPath(std::string_view file) const {
  std::string index_path(file);
  if (os::FolderOf(index_path).empty()) index_path = os::JoinPath(os::FolderOf(path()), index_path);
  if (os::ExtensionOf(index_path).empty()) index_path += ".cdx";
  if (env_->FileExists(index_path)) return index_path;
  // Files copied from Windows keep whatever case they had there.
  std::vector<os::FolderEntry> entries;
  if (!env_->ListFolder(os::FolderOf(index_path), entries).ok()) return index_path;
  const std::string wanted = os::FileNameOf(index_path);
  for (const os::FolderEntry& entry : entries) {
    if (!entry.is_folder && os::SameNameIgnoringCase(entry.name, wanted)) {
      return os::JoinPath(os::FolderOf(index_path), entry.name);
    }
  }
  return index_path;
}

// Only the further indexes are searched, never the production index, matching paths regardless of
// case.
dbf::CdxIndex* XDbfDataSet::FindIndex(const std::string& index_path) {
  for (ExtraIndex& extra : extra_indexes_) {
    if (os::SameNameIgnoringCase(extra.index->path(), index_path)) return extra.index.get();
  }
  return nullptr;
}

// A temporary tag matches on key expression, for expression, direction and uniqueness; the tag
// name is not compared.
dbf::CdxTag* XDbfDataSet::FindTemporaryTag(const dbf::TagDefinition& definition) {
  for (ExtraIndex& extra : extra_indexes_) {
    if (!extra.temporary) continue;
    for (size_t i = 0; i < extra.index->tag_count(); ++i) {
      dbf::CdxTag& tag = extra.index->tag(i);
      const dbf::TagDefinition& made = tag.definition();
      if (made.key_expression == definition.key_expression && made.for_expression == definition.for_expression &&
          made.descending == definition.descending && made.unique == definition.unique) {
        return &tag;
      }
    }
  }
  return nullptr;
}

// Returns the 1-based order number across Indexes(), or 0 for a null tag or one not in any open
// index.
size_t XDbfDataSet::OrderOf(const dbf::CdxTag* tag) {
  for (size_t order = 1; tag != nullptr && order <= TagCount(); ++order) {
    if (TagAt(order) == tag) return order;
  }
  return 0;
}

// The index is opened read-only or exclusive as the table is. A temporary index never opens an
// existing file: it is always created, and only when create allows it. On success the index
// observes the table, so later record changes reach it. It is then appended to extra_indexes_,
// which puts its tags after all existing order numbers.
dbf::Status XDbfDataSet::AttachIndex(const std::string& index_path, bool temporary, bool create,
                                     dbf::CdxIndex*& attached) {
  dbf::Table& table = table_->table();
  dbf::CdxIndex::Options index_options;
  index_options.read_only = table.read_only();
  index_options.exclusive = !table.shared();
  index_options.temporary = temporary;
  std::unique_ptr<dbf::CdxIndex> index;
  dbf::Status status;
  if (!temporary && env_->FileExists(index_path)) {
    status = dbf::CdxIndex::Open(env_, index_path, dbf::ExpressionKeyBinder(table), index_options, index);
    // Each tag's bind status is checked, so a tag whose expression cannot bind to this table makes
    // the whole attach fail.
    for (size_t i = 0; status.ok() && i < index->tag_count(); ++i) status = index->tag(i).bind_status();
  } else if (create) {
    status = dbf::CdxIndex::Create(env_, index_path, index_options, index);
  } else {
    status = dbf::Status::Error(dbf::ErrorKind::kNotFound, index_path, "no such index file");
  }
  if (!status.ok()) return status;
  index->set_record_source(&table_->records());
  table.AddObserver(index.get());
  attached = index.get();
  extra_indexes_.push_back({std::move(index), temporary});
  return dbf::Status::Ok();
}

// AddTag builds a tag in the production index, in a named index file, or in a temporary index of
// its own. On success the new tag becomes the order and the dataset goes to its top.
bool XDbfDataSet::AddTag(std::string_view tag, std::string_view key, const TagOptions& options) {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  const dbf::TagDefinition definition{std::string(tag), std::string(key), options.for_expression,
                                      options.descending, options.unique};
  if (options.temporary && options.index_file.empty()) {
    // A sort asked again on the same expression takes the tag it already made.
    if (dbf::CdxTag* made = FindTemporaryTag(definition)) {
      // The reused tag needs no build, so the bar is reported full at once.
      order_ = OrderOf(made);
      MakeCursor();
      GoTop();
      if (options.progress) options.progress(1, 1);
      return true;
    }
  }
  const BarPlan bar = PlanBar(RecCount());
  uint32_t shown = 0;
  dbf::BuildProgress progress;
  if (options.progress) {
    options.progress(0, bar.maximum);
    progress.every = bar.every;
    // Build counts are scaled onto the bar. With maximum 100 and total 250, done 125 gives 50. The
    // caller is told only when the shown value changes.
    progress.report = [&](uint32_t done, uint32_t total) {
      const uint32_t value = total == 0 ? bar.maximum : uint32_t(std::min<uint64_t>(
                                                            uint64_t(done) * bar.maximum / total, bar.maximum));
      if (value == shown) return;
      shown = value;
      options.progress(value, bar.maximum);
    };
  }

  std::string production = dbf::IndexedTable::FindProductionIndex(env_, path());
  // Without an existing production index, the default index path for the table is used, so that
  // file becomes the production index.
  if (production.empty()) production = dbf::Table::IndexPathFor(path());
  // The tag goes to production unless it is temporary, or a file is named that differs from the
  // production path.
  const bool to_production = !options.temporary && (options.index_file.empty() ||
                                                    os::SameNameIgnoringCase(IndexPath(options.index_file), production));
  dbf::Status status;
  dbf::CdxIndex* target = nullptr;
  if (to_production) {
    status = table_->AddTag(definition, progress);
    // Adding a tag to production opens it again, even if ClearIndex had closed it.
    production_closed_ = false;
    target = table_->index();
  } else {
    std::string index_path;
    if (!options.index_file.empty()) {
      index_path = IndexPath(options.index_file);
    } else {
      // A temporary tag of its own: a fresh name in the temporary folder, so that nothing of
      // one station's sort is left in the shared data folder.
      const std::string folder = options_.temp_folder.empty() ? os::TempFolder() : options_.temp_folder;
      std::random_device random;
      do {
        // Names are drawn until one does not exist yet.
        index_path = os::JoinPath(folder, "~" + std::to_string(random() % 100000000u) + ".cdx");
      } while (env_->FileExists(index_path));
    }
    target = FindIndex(index_path);
    // made_here is true only when this call creates the file. An index that was already open, or
    // an existing file, is never removed on failure.
    const bool made_here = target == nullptr && (options.temporary || !env_->FileExists(index_path));
    if (target == nullptr) status = AttachIndex(index_path, options.temporary, true, target);
    if (status.ok()) status = dbf::AddExpressionTag(*target, table_->table(), definition, progress);
    if (!status.ok() && made_here && target != nullptr) {
      // A file made for a tag that could not be built does not stay behind.
      table_->table().RemoveObserver(target);
      // The failed index was the last one pushed by AttachIndex, so pop_back removes exactly it.
      extra_indexes_.pop_back();
      if (!options.temporary) (void)env_->RemoveFile(index_path);
      target = nullptr;
    }
  }

  // A tag rebuilt in place is a new object: the cursor is made again in any case.
  size_t order = 0;
  if (status.ok()) {
    order = OrderOf(target->FindTag(definition.name));
  }
  // After a failure the old order number may point past the tags that are left, so it falls back
  // to natural order. The dataset stays on its record where it can.
  if (!status.ok()) {
    if (order_ > TagCount()) order_ = 0;
    MakeCursor();
    if (!eof_) StandOn(record_number_);
    return Fail(status.ToString());
  }
  // A build whose last report fell short of the maximum still ends with a full bar.
  if (options.progress && shown != bar.maximum) options.progress(bar.maximum, bar.maximum);
  order_ = order;
  MakeCursor();
  GoTop();
  return true;
}

// Definitions come in order-number order, starting with order 1.
std::vector<dbf::TagDefinition> XDbfDataSet::GetTags() {
  std::vector<dbf::TagDefinition> tags;
  for (size_t order = 1; order <= TagCount(); ++order) tags.push_back(TagAt(order)->definition());
  return tags;
}

// An order of 0 means the current order; with no tag there, the key is an empty string.
std::string XDbfDataSet::IndexKey(size_t order) {
  dbf::CdxTag* tag = TagAt(order == 0 ? order_ : order);
  return tag == nullptr ? "" : tag->definition().key_expression;
}

// All further indexes stop observing the table and are dropped. The production index is only
// marked closed, and the dataset goes to natural order.
void XDbfDataSet::ClearIndex() {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  for (ExtraIndex& extra : extra_indexes_) table_->table().RemoveObserver(extra.index.get());
  extra_indexes_.clear();
  production_closed_ = true;
  order_ = 0;
  MakeCursor();
  if (!eof_) StandOn(record_number_);
}

// The production index is opened again by clearing its closed mark; it fails only when the table
// has no production index. Any other file is attached unless it is open already, in which case
// nothing is done. The current tag keeps its place by being looked up again.
bool XDbfDataSet::OpenIndex(std::string_view file) {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  const std::string index_path = IndexPath(file);
  dbf::CdxTag* current = CurrentTag();
  const std::string production = dbf::IndexedTable::FindProductionIndex(env_, path());
  if (!production.empty() && os::SameNameIgnoringCase(production, index_path)) {
    if (table_->index() == nullptr) return Fail("The production index of " + alias_ + " did not open");
    production_closed_ = false;
  } else if (FindIndex(index_path) == nullptr) {
    dbf::CdxIndex* attached = nullptr;
    if (dbf::Status status = AttachIndex(index_path, false, false, attached); !status.ok()) {
      notice.Withdraw();
      return Fail(status.ToString());
    }
  }
  // Order numbers move when the production index comes back before the others.
  order_ = OrderOf(current);
  return true;
}

// Temporary indexes and the production index are left out.
std::vector<std::string> XDbfDataSet::IndexFiles() const {
  std::vector<std::string> files;
  for (const ExtraIndex& extra : extra_indexes_) {
    if (!extra.temporary) files.push_back(extra.index->path());
  }
  return files;
}

// An order number past the remaining tags falls back to natural order; then the cursor is rebuilt
// and the dataset goes to the top.
void XDbfDataSet::ReorderToTop() {
  if (order_ > TagCount()) order_ = 0;
  MakeCursor();
  GoTop();
}

// Rebuilding stops at the first failure; later indexes are left as they were. The dataset goes to
// the top in every case.
bool XDbfDataSet::Reindex() {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  dbf::Status status;
  // The production index is rebuilt even while closed: it is still kept right.
  if (table_->index() != nullptr) status = table_->index()->Rebuild(table_->records());
  for (ExtraIndex& extra : extra_indexes_) {
    if (status.ok()) status = extra.index->Rebuild(table_->records());
  }
  ReorderToTop();
  if (!status.ok()) return Fail(status.ToString());
  return true;
}

bool XDbfDataSet::Pack() {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  EndFast();
  DoCancel();
  dbf::Status status = table_->table().Pack();
  // Packing and zapping move or remove records, so the dataset goes to the top even when the table
  // operation failed.
  ReorderToTop();
  if (!status.ok()) return Fail(status.ToString());
  return true;
}

bool XDbfDataSet::Zap() {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  EndFast();
  DoCancel();
  dbf::Status status = table_->table().Zap();
  ReorderToTop();
  if (!status.ok()) return Fail(status.ToString());
  return true;
}

bool XDbfDataSet::Commit() {
  // Commit writes the table's buffered changes to its files.
  dbf::Status status = table_->table().Flush();
  if (!status.ok()) return Fail(status.ToString());
  return true;
}

}  // namespace kit
