#pragma once

#include <memory>
#include <string>

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_records.h"
#include "platform/os/env.h"

namespace dbf {

struct IndexedOpenOptions {
  OpenOptions table;
  // Open the production index: the .cdx named like the table, found without regard to case.
  bool production_index = true;
};

// A table with its production index open and kept right: the index observes the table, so every
// append, field write, delete and recall reaches its tags, and pack and zap rebuild them. The
// tags' expressions are compiled against the table's fields (expression_key.h).
class IndexedTable {
 public:
  // Opens the table, then its production index when asked and present (read-only or exclusive
  // as the table). When the table opens but its index does not (a damaged file, a tag whose
  // expression does not compile, a missing .cdx that the table's header says it has, a change
  // cut short that cannot be repaired here), `opened`
  // is still set and answers from index_status(), and the error naming the index file and tag
  // is returned: the table stays readable, with the index or without it.
  static Status Open(os::Env* env, const std::string& path, const IndexedOpenOptions& options,
                     std::unique_ptr<IndexedTable>& opened);
  ~IndexedTable();
  IndexedTable(const IndexedTable&) = delete;
  IndexedTable& operator=(const IndexedTable&) = delete;

  Table& table() { return *table_; }
  // Null when the table has no production index, it was not asked for, or it failed to open.
  CdxIndex* index() { return index_.get(); }
  const Status& index_status() const { return index_status_; }
  RecordSource& records() { return records_; }

  // Creates the production index (replacing one that failed to open) when there is none, and
  // marks the table as having it; then builds the tag from its expressions.
  Status AddTag(const TagDefinition& definition, const BuildProgress& progress = {});

  // The production index of the table at `table_path`, found without regard to case in the
  // table's folder; "" when there is none.
  static std::string FindProductionIndex(os::Env* env, const std::string& table_path);

 private:
  IndexedTable(os::Env* env, std::unique_ptr<Table> table);
  CdxIndex::Options IndexOptions() const;
  void Attach(std::unique_ptr<CdxIndex> index);

  os::Env* env_;
  std::unique_ptr<Table> table_;
  TableRecords records_;
  std::unique_ptr<CdxIndex> index_;
  Status index_status_;
};

}  // namespace dbf
