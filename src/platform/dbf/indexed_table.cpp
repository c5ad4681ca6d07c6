#include "platform/dbf/indexed_table.h"

#include <vector>

#include "platform/dbf/expression_key.h"
#include "platform/os/path.h"

namespace dbf {

IndexedTable::IndexedTable(os::Env* env, std::unique_ptr<Table> table)
    : env_(env), table_(std::move(table)), records_(*table_) {}

IndexedTable::~IndexedTable() {
  if (index_) table_->RemoveObserver(index_.get());
  index_.reset();
  table_.reset();
}

std::string IndexedTable::FindProductionIndex(os::Env* env, const std::string& table_path) {
  const std::string exact = Table::IndexPathFor(table_path);
  if (env->FileExists(exact)) return exact;
  // Files copied from Windows keep whatever case they had there ("MOVS.DBF" beside "movs.cdx").
  const std::string wanted = os::FileNameOf(exact);
  const std::string parent = os::FolderOf(table_path);
  const std::string folder = parent.empty() ? std::string(".") : parent;
  std::vector<os::FolderEntry> entries;
  if (!env->ListFolder(folder, entries).ok()) return "";
  for (const os::FolderEntry& entry : entries) {
    if (!entry.is_folder && os::SameNameIgnoringCase(entry.name, wanted)) return os::JoinPath(folder, entry.name);
  }
  return "";
}

CdxIndex::Options IndexedTable::IndexOptions() const {
  CdxIndex::Options options;
  options.read_only = table_->read_only();
  options.exclusive = !table_->shared();
  return options;
}

void IndexedTable::Attach(std::unique_ptr<CdxIndex> index) {
  index_ = std::move(index);
  index_->set_record_source(&records_);
  table_->AddObserver(index_.get());
}

Status IndexedTable::Open(os::Env* env, const std::string& path, const IndexedOpenOptions& options,
                          std::unique_ptr<IndexedTable>& opened) {
  opened.reset();
  std::unique_ptr<Table> table;
  if (Status status = Table::Open(env, path, options.table, table); !status.ok()) return status;
  std::unique_ptr<IndexedTable> result(new IndexedTable(env, std::move(table)));
  if (options.production_index) {
    const std::string index_path = FindProductionIndex(env, path);
    if (index_path.empty()) {
      if (result->table_->header().table_flags & kFlagStructuralIndex)
        result->index_status_ = Status::Error(ErrorKind::kNotFound, Table::IndexPathFor(path),
                                              "the table's structural index is missing");
    } else {
      std::unique_ptr<CdxIndex> index;
      result->index_status_ =
          CdxIndex::Open(env, index_path, ExpressionKeyBinder(*result->table_), result->IndexOptions(), index);
      if (result->index_status_.ok()) {
        result->Attach(std::move(index));
        // A change cut short is repaired now, before anything is read through the index.
        result->index_status_ = result->index_->CheckCutShort();
        for (size_t i = 0; i < result->index_->tag_count() && result->index_status_.ok(); ++i)
          result->index_status_ = result->index_->tag(i).bind_status();
      }
    }
  }
  opened = std::move(result);
  return opened->index_status_;
}

Status IndexedTable::AddTag(const TagDefinition& definition, const BuildProgress& progress) {
  if (!index_) {
    os::Env* env = env_;
    std::string path = FindProductionIndex(env, table_->path());
    std::unique_ptr<CdxIndex> index;
    Status status = path.empty() ? Status::Error(ErrorKind::kNotFound, "", "")
                                 : CdxIndex::Open(env, path, ExpressionKeyBinder(*table_), IndexOptions(), index);
    if (!status.ok()) {
      if (path.empty()) path = Table::IndexPathFor(table_->path());
      if (Status created = CdxIndex::Create(env, path, IndexOptions(), index); !created.ok()) return created;
    }
    Attach(std::move(index));
    index_status_ = Status::Ok();
  }
  if (!(table_->header().table_flags & kFlagStructuralIndex)) {
    if (Status status = table_->SetStructuralIndexFlag(true); !status.ok()) return status;
  }
  return AddExpressionTag(*index_, *table_, definition, progress);
}

}  // namespace dbf
