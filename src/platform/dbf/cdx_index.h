#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/cdx_key.h"
#include "platform/dbf/cdx_page_file.h"
#include "platform/dbf/cdx_tag.h"
#include "platform/dbf/entry_sorter.h"
#include "platform/dbf/record_observer.h"
#include "platform/dbf/status.h"
#include "platform/os/env.h"

namespace dbf {

// Compiles a tag's key expression and condition into a key source whose keys are `key_length`
// bytes, the length the tag's header stores. An expression that does not compile, or whose keys
// cannot be made that long, is answered as an error; the tag then stays listed but unusable (see
// CdxTag).
using KeyBinder = std::function<Status(const TagDefinition& definition, size_t key_length,
                                       std::unique_ptr<KeySource>& source)>;

// Told how a bulk build goes: every `every` records read (and once at the end), with the records
// read so far and the table's record count. The records are read a block at a time, and a
// block's reports come once the block is done.
struct BuildProgress {
  uint32_t every = 0;
  std::function<void(uint32_t done, uint32_t total)> report;
};

// An open compound index file (.cdx) with its tags, and the observer that keeps every tag right
// as the table's records change.
//
// A change cut short (a process stopped, or a change that failed half-way) leaves the change
// mark of the file set (cdx_page_file.h); the next open that enters the file under its lock
// writes a debug line and builds every tag again from the record source, before anything is read
// through the index. The new trees take the place of everything but the file header, the tag
// directory and the tag headers (which stay where other opens know them), so a repaired file holds
// no page that nothing reaches. Until a record source is set (and for a read-only open) such an index
// answers kDamaged.
//
// Several opens, in this process or others, may share one file. Every change takes the index
// lock exclusively and counts itself in the file header's change counter; every read takes it
// shared and drops its cached pages when the counter moved, so another open's changes are seen
// at the next seek or skip. A temporary index is a file of its own, open for this open alone and
// removed when the index is destroyed.
class CdxIndex : public RecordObserver {
 public:
  struct Options {
    bool read_only = false;
    bool exclusive = false;  // this open alone: no index lock is needed
    bool temporary = false;  // implies exclusive; the file is removed on destruction
  };

  // Opens an existing file; `binder` (may be empty) compiles each tag's expressions.
  static Status Open(os::Env* env, const std::string& path, const KeyBinder& binder, const Options& options,
                     std::unique_ptr<CdxIndex>& index);
  // Creates an empty file with no tags, replacing one that is there.
  static Status Create(os::Env* env, const std::string& path, const Options& options,
                       std::unique_ptr<CdxIndex>& index);
  ~CdxIndex() override;

  const std::string& path() const { return path_; }

  // Tags in creation order: tag(0) is the first created, the one a table opens on.
  size_t tag_count() const { return tags_.size(); }
  CdxTag& tag(size_t number) { return *tags_[number]; }
  // Compared without regard to case; nullptr when there is none.
  CdxTag* FindTag(std::string_view name);

  // Builds a tag from every record of `records` whose condition holds, keeping the file's other
  // tags. A tag of the same name is replaced in place and keeps its number. A tag replaced or
  // deleted is destroyed: references to it end there.
  Status AddTag(const TagDefinition& definition, std::unique_ptr<KeySource> source, RecordSource& records,
                const BuildProgress& progress = {});
  Status DeleteTag(std::string_view name);
  // Builds every tag again from the records: the new trees are written first, then put in use.
  Status Rebuild(RecordSource& records);
  // Looks at the file under its lock, repairing a change cut short (see above).
  Status CheckCutShort();

  // Looks at the file's counters and answers a stamp of them: the same stamp later says that no
  // open (this one or another, through this engine) changed the keys or the table's records in
  // between. A stamp answered by a failure is 0, which no look answers.
  Status ChangeStamp(uint64_t& stamp);

  // The records TableRewritten rebuilds from. Borrowed; may be null.
  void set_record_source(RecordSource* records) { records_ = records; }

  // Keeps every bound tag right: the old key leaves, the new one enters, each only where the
  // tag's condition holds. A failure names the index and the tag, and leaves the other tags
  // done.
  os::Status BeginChange() override;
  void EndChange(bool whole) override;
  os::Status RecordChanged(uint32_t record_number, std::string_view before, std::string_view after) override;
  os::Status PrepareRewrite(RecordSource& records) override;
  os::Status CommitRewrite() override;
  void FinishRewrite() override;
  void AbandonRewrite() override;
  os::Status Flushed() override;

  // The same as RecordChanged, with the table engine's status.
  Status ApplyChange(uint32_t record_number, std::string_view before, std::string_view after);

 private:
  CdxIndex(os::Env* env, std::string path, std::unique_ptr<cdx::PageFile> file, const Options& options);
  Status ReadDirectory(const KeyBinder& binder);
  // The record's key for the tag, of the tag's key length; errors name the file and the tag.
  Status EvaluateKey(const CdxTag& tag, KeySource& source, uint32_t number, std::string_view record, std::string& key,
                     bool& included) const;
  // Reads every record, evaluates its key and hands the tag's entries to `sorter`, sorted. Memory
  // that runs out on the threads that make the keys fails the build.
  Status CollectKeys(CdxTag& tag, KeySource& source, RecordSource& records, const BuildProgress& progress,
                     EntrySorter& sorter);
  std::unique_ptr<EntrySorter> NewSorter(const CdxTag& tag, const KeySource& source) const;
  // Writes a new tree for every tag from the records, in use by nobody yet; each tree's pages
  // follow one another from the end of the file, the first at `starts` (when asked).
  Status BuildTrees(RecordSource& records, std::vector<uint32_t>& roots, std::vector<uint64_t>* starts = nullptr);
  // Points every tag at the tree of `roots`, answering the roots they had.
  Status InstallTrees(const std::vector<uint32_t>& roots, std::vector<uint32_t>& old_roots);
  void FreeTrees(std::vector<uint32_t>& roots);
  Status RepairCutShort(bool& repaired);
  // Moves the trees just built (from `first_new` to the end of the file, tree i from starts[i])
  // down into the pages that hold neither the file header, the tag directory nor a tag header,
  // gives the holes left over to the free list and cuts the file after the last page in use.
  Status CompactRebuiltTrees(uint64_t first_new, const std::vector<uint64_t>& starts, std::vector<uint32_t>& roots);

  os::Env* env_;
  std::string path_;
  std::unique_ptr<cdx::PageFile> file_;
  Options options_;
  std::vector<std::unique_ptr<CdxTag>> tags_;
  RecordSource* records_ = nullptr;
  // The write section a table change holds from BeginChange to EndChange.
  std::unique_ptr<cdx::PageFile::Section> change_;
  std::vector<uint32_t> prepared_roots_;
  std::vector<uint32_t> replaced_roots_;  // the old trees while a rewrite is committed
  bool ready_ = false;  // the tags are read: a cut-short change can be repaired
};

}  // namespace dbf
