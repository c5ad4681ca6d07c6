#include "platform/dbf/cdx_index.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dbf/cdx_page_file.h"
#include "platform/dbf/cdx_tree.h"
#include "platform/os/debug_output.h"
#include "platform/os/system_info.h"

namespace dbf {

using cdx::PageFile;
using cdx::Position;

namespace {

// More tags than any table has: a directory longer than this is damaged.
constexpr size_t kMaxTags = 4096;
// What a bulk build reads of the table at a time.
constexpr size_t kReadBlock = size_t{1} << 20;
// From this many records on, a build whose keys come from the records' bytes makes them on
// several threads (BuildThreads), which take a larger block's shares of kShareRecords records in
// turn.
constexpr uint32_t kParallelKeysFrom = 1 << 16;
constexpr size_t kParallelReadBlock = size_t{8} << 20;
constexpr size_t kShareRecords = 8192;

char FillerOf(KeyType type) { return type == KeyType::kNumeric || type == KeyType::kDate ? '\0' : ' '; }

// The tag directory orders tag names byte by byte; the logical key type compares that way.
cdx::Tree DirectoryTree(PageFile& file) {
  return cdx::Tree(file, 0, std::string(), cdx::kTagNameLength, ' ', KeyType::kLogical);
}

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool ValidTagName(std::string_view name) {
  if (name.empty() || name.size() > cdx::kTagNameLength || !std::isalpha(static_cast<unsigned char>(name[0])))
    return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

os::Status ToOs(const Status& status) {
  if (status.ok()) return os::Status::Ok();
  os::ErrorKind kind = os::ErrorKind::kInvalid;
  switch (status.kind()) {
    case ErrorKind::kLockRefused: kind = os::ErrorKind::kLockRefused; break;
    case ErrorKind::kNoSpace: kind = os::ErrorKind::kNoSpace; break;
    case ErrorKind::kIo: kind = os::ErrorKind::kIo; break;
    case ErrorKind::kReadOnly: kind = os::ErrorKind::kAccess; break;
    case ErrorKind::kNotFound: kind = os::ErrorKind::kNotFound; break;
    default: break;
  }
  return os::Status::Error(kind, status.os_error(), status.path(), status.message());
}

}  // namespace

CdxIndex::CdxIndex(os::Env* env, std::string path, std::unique_ptr<PageFile> file, const Options& options)
    : env_(env), path_(std::move(path)), file_(std::move(file)), options_(options) {
  file_->set_repair_handler([this](bool& repaired) { return RepairCutShort(repaired); });
}

CdxIndex::~CdxIndex() {
  if (change_) EndChange(false);
  tags_.clear();
  file_.reset();
  if (options_.temporary) (void)env_->RemoveFile(path_);
}

Status CdxIndex::Open(os::Env* env, const std::string& path, const KeyBinder& binder, const Options& options,
                      std::unique_ptr<CdxIndex>& index) {
  PageFile::Options file_options;
  file_options.read_only = options.read_only;
  file_options.exclusive = options.exclusive || options.temporary;
  std::unique_ptr<PageFile> file;
  if (Status status = PageFile::Open(env, path, file_options, file); !status.ok()) return status;
  std::unique_ptr<CdxIndex> opened(new CdxIndex(env, path, std::move(file), options));
  if (Status status = opened->ReadDirectory(binder); !status.ok()) return status;
  opened->ready_ = true;
  index = std::move(opened);
  return Status::Ok();
}

Status CdxIndex::Create(os::Env* env, const std::string& path, const Options& options,
                        std::unique_ptr<CdxIndex>& index) {
  PageFile::Options file_options;
  file_options.create = true;
  file_options.exclusive = options.exclusive || options.temporary;
  std::unique_ptr<PageFile> file;
  if (Status status = PageFile::Open(env, path, file_options, file); !status.ok()) return status;
  index.reset(new CdxIndex(env, path, std::move(file), options));
  index->ready_ = true;
  return Status::Ok();
}

Status CdxIndex::ReadDirectory(const KeyBinder& binder) {
  PageFile::Section section(*file_, false, true);
  if (!section.status().ok()) return section.status();
  cdx::Tree directory = DirectoryTree(*file_);
  std::vector<std::pair<uint32_t, std::string>> entries;
  Position position;
  if (Status status = directory.First(position); !status.ok()) return status;
  while (position.valid()) {
    if (entries.size() >= kMaxTags) return file_->Damaged("", cdx::kNoPage, "more tags than any index has");
    std::string name = position.key();
    name.erase(name.find_last_not_of(' ') + 1);
    entries.emplace_back(position.record(), name);
    if (Status status = directory.Next(position); !status.ok()) return status;
  }
  // Creation order is the order of the headers in the file.
  std::sort(entries.begin(), entries.end());
  tags_.clear();
  for (const auto& [offset, name] : entries) {
    cdx::Header header;
    if (Status status = file_->ReadHeader(offset, name, header); !status.ok()) return status;
    TagDefinition definition{name, header.key_expression, header.for_expression, header.descending,
                             (header.options & cdx::kOptionUnique) != 0};
    auto tag = std::make_unique<CdxTag>(*file_, offset, definition, header.key_length);
    std::unique_ptr<KeySource> source;
    Status bound = binder ? binder(definition, header.key_length, source)
                          : Status::Error(ErrorKind::kInvalidArgument, path_, "no key expression compiler");
    if (!bound.ok()) {
      bound = Status::Error(bound.kind(), path_, "tag " + name + ": " + bound.message());
    } else if (!source) {
      bound = Status::Error(ErrorKind::kInvalidArgument, path_, "tag " + name + ": key expression not compiled");
    }
    tag->Bind(std::move(source), bound);
    tags_.push_back(std::move(tag));
  }
  return Status::Ok();
}

CdxTag* CdxIndex::FindTag(std::string_view name) {
  const std::string wanted = UpperName(name);
  for (auto& tag : tags_) {
    if (UpperName(tag->name()) == wanted) return tag.get();
  }
  return nullptr;
}

Status CdxIndex::CollectKeys(CdxTag& tag, KeySource& source, RecordSource& records, const BuildProgress& progress,
                             EntrySorter& sorter) {
  const size_t key_length = source.length();
  const uint32_t count = records.RecordCount();
  sorter.Reserve(count);
  const size_t threads = source.EvaluatesBytes() && count >= kParallelKeysFrom ? BuildThreads() : 1;
  std::string block;
  // The entries a thread made of a share of a block, and the records it left to the evaluator.
  struct Share {
    std::vector<uint64_t> packed;
    std::vector<uint32_t> left;  // positions in the block
  };
  std::vector<Share> shares;
  uint32_t batch = 0;
  for (uint32_t number = 1; number <= count;) {
    const uint32_t wanted = std::min(count - number + 1, batch == 0 ? 1u : batch);
    if (Status status = records.ReadRecords(number, wanted, block); !status.ok()) return status;
    const size_t record_length = block.size() / wanted;
    // Records come a block of about kReadBlock bytes at a time (larger for several threads).
    if (batch == 0)
      batch = uint32_t(std::max<size_t>(
          1, (threads > 1 ? kParallelReadBlock : kReadBlock) / std::max<size_t>(record_length, 1)));
    auto record_at = [&](uint32_t i) { return std::string_view(block).substr(i * record_length, record_length); };
    const uint32_t first = number;
    // The threads take the block's shares in turn, so that one held up by the system holds up one
    // share only. The records whose keys need the evaluator (every record, for a key that is not
    // read from the record's bytes), and any error, are left to this thread.
    const size_t share_count = (wanted + kShareRecords - 1) / kShareRecords;
    if (shares.size() < share_count) shares.resize(share_count);
    std::atomic<size_t> next_share{0};
    std::atomic<bool> out_of_memory{false};
    auto make_keys = [&] {
      try {
        std::string share_key;
        for (size_t taken = next_share++; taken < share_count; taken = next_share++) {
          Share& share = shares[taken];
          share.packed.clear();
          share.left.clear();
          const uint32_t end = std::min<uint32_t>(wanted, uint32_t((taken + 1) * kShareRecords));
          for (uint32_t i = uint32_t(taken * kShareRecords); i < end; ++i) {
            bool included = false;
            if (!source.EvaluateBytes(record_at(i), share_key, included) ||
                (included && share_key.size() != key_length)) {
              share.left.push_back(i);
            } else if (included) {
              sorter.Pack(share_key, first + i, share.packed);
            }
          }
        }
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
    };
    {
      std::vector<std::thread> helpers;
      for (size_t t = 1; t < std::min(threads, share_count); ++t) {
        // Without another thread this one takes the shares left.
        try {
          helpers.emplace_back(make_keys);
        } catch (const std::system_error&) {
          break;
        }
      }
      make_keys();
      for (std::thread& helper : helpers) helper.join();
    }
    if (out_of_memory)
      return Status::Error(ErrorKind::kIo, path_, "tag " + tag.name() + ": out of memory while making the keys", ENOMEM);
    std::string key;
    for (size_t taken = 0; taken < share_count; ++taken) {
      for (const uint32_t i : shares[taken].left) {
        bool included = false;
        if (Status status = EvaluateKey(tag, source, first + i, record_at(i), key, included); !status.ok())
          return status;
        if (!included) continue;
        if (Status status = sorter.Add(key, first + i); !status.ok()) return status;
      }
      if (Status status = sorter.AddPacked(shares[taken].packed); !status.ok()) return status;
    }
    number += wanted;
    if (progress.report && progress.every > 0) {
      const uint64_t every = progress.every;
      for (uint64_t at = (first + every - 1) / every * every; at < uint64_t{first} + wanted; at += every)
        progress.report(uint32_t(at), count);
    }
  }
  if (progress.report) progress.report(count, count);
  return sorter.Finish();
}

Status CdxIndex::EvaluateKey(const CdxTag& tag, KeySource& source, uint32_t number, std::string_view record,
                             std::string& key, bool& included) const {
  Status status = source.EvaluateRecord(number, record, key, included);
  if (!status.ok()) return Status::Error(status.kind(), path_, "tag " + tag.name() + ": " + status.message());
  if (included && key.size() != tag.key_length())
    return Status::Error(ErrorKind::kInvalidArgument, path_,
                         "tag " + tag.name() + ": key of " + std::to_string(key.size()) + " bytes, the tag holds " +
                             std::to_string(tag.key_length()));
  return Status::Ok();
}

std::unique_ptr<EntrySorter> CdxIndex::NewSorter(const CdxTag& tag, const KeySource& source) const {
  return std::make_unique<EntrySorter>(env_, os::TempFolder(), source.type(), source.length(),
                                       tag.definition().unique);
}

Status CdxIndex::AddTag(const TagDefinition& definition, std::unique_ptr<KeySource> source, RecordSource& records,
                        const BuildProgress& progress) {
  if (options_.read_only) return Status::Error(ErrorKind::kReadOnly, path_, "index opened read-only");
  TagDefinition wanted = definition;
  wanted.name = UpperName(definition.name);
  if (!ValidTagName(wanted.name))
    return Status::Error(ErrorKind::kInvalidArgument, path_, "bad tag name \"" + definition.name + "\"");
  if (!source) return Status::Error(ErrorKind::kInvalidArgument, path_, "tag " + wanted.name + ": no key source");
  const size_t key_length = source->length();
  if (key_length == 0 || key_length > kMaxKeyLength)
    return Status::Error(ErrorKind::kInvalidArgument, path_,
                         "tag " + wanted.name + ": key length " + std::to_string(key_length) + " out of range");
  if (wanted.key_expression.size() + wanted.for_expression.size() + 2 > cdx::kExpressionPool)
    return Status::Error(ErrorKind::kInvalidArgument, path_, "tag " + wanted.name + ": expressions too long");

  auto tag = std::make_unique<CdxTag>(*file_, 0, wanted, key_length);
  std::unique_ptr<EntrySorter> sorter = NewSorter(*tag, *source);
  if (Status status = CollectKeys(*tag, *source, records, progress, *sorter); !status.ok()) return status;

  PageFile::Section section(*file_, true);
  if (!section.status().ok()) return section.status();
  cdx::Header header;
  header.key_length = uint16_t(key_length);
  header.options = uint8_t(cdx::kOptionCompact | cdx::kOptionCompound | (wanted.unique ? cdx::kOptionUnique : 0) |
                           (wanted.for_expression.empty() ? 0 : cdx::kOptionFor));
  header.descending = wanted.descending;
  header.key_expression = wanted.key_expression;
  header.for_expression = wanted.for_expression;

  auto existing = std::find_if(tags_.begin(), tags_.end(),
                               [&](const auto& old) { return UpperName(old->name()) == wanted.name; });
  uint32_t header_offset;
  uint32_t old_root = cdx::kNoPage;
  if (existing != tags_.end()) {
    header_offset = (*existing)->header_offset();
    cdx::Header old;
    if (Status status = file_->ReadHeader(header_offset, wanted.name, old); !status.ok()) return status;
    old_root = old.root;
    header.counter = old.counter + 1;
  } else if (Status status = file_->AppendPages(2, header_offset); !status.ok()) {
    return status;
  }
  cdx::Tree tree(*file_, header_offset, wanted.name, key_length, FillerOf(source->type()), source->type());
  if (Status status = tree.Build(*sorter, header.root); !status.ok()) return status;
  sorter.reset();
  if (Status status = file_->WriteHeader(header_offset, header); !status.ok()) return status;

  tag = std::make_unique<CdxTag>(*file_, header_offset, wanted, key_length);
  tag->Bind(std::move(source), Status::Ok());
  if (existing != tags_.end()) {
    // The old pages go back to the free list; a damaged old tree is left where it lies.
    cdx::Tree old_tree(*file_, header_offset, wanted.name, (*existing)->key_length(),
                       FillerOf((*existing)->key_type()), (*existing)->key_type());
    (void)old_tree.FreeTree(old_root);
    *existing = std::move(tag);
  } else {
    std::string name = wanted.name;
    name.resize(cdx::kTagNameLength, ' ');
    cdx::Tree directory = DirectoryTree(*file_);
    bool inserted;
    if (Status status = directory.Insert(name, header_offset, inserted); !status.ok()) return status;
    tags_.push_back(std::move(tag));
  }
  return section.Finish();
}

Status CdxIndex::DeleteTag(std::string_view name) {
  if (options_.read_only) return Status::Error(ErrorKind::kReadOnly, path_, "index opened read-only");
  const std::string wanted = UpperName(name);
  auto found = std::find_if(tags_.begin(), tags_.end(), [&](const auto& tag) { return UpperName(tag->name()) == wanted; });
  if (found == tags_.end()) return Status::Error(ErrorKind::kNotFound, path_, "no tag " + wanted);
  PageFile::Section section(*file_, true);
  if (!section.status().ok()) return section.status();
  CdxTag& tag = **found;
  std::string padded = tag.name();
  padded.resize(cdx::kTagNameLength, ' ');
  cdx::Tree directory = DirectoryTree(*file_);
  bool removed;
  if (Status status = directory.Remove(padded, tag.header_offset(), removed); !status.ok()) return status;
  cdx::Header header;
  if (file_->ReadHeader(tag.header_offset(), tag.name(), header).ok()) (void)tag.tree().FreeTree(header.root);
  if (Status status = file_->FreePage(tag.header_offset()); !status.ok()) return status;
  if (Status status = file_->FreePage(tag.header_offset() + cdx::kPageSize); !status.ok()) return status;
  tags_.erase(found);
  return section.Finish();
}

Status CdxIndex::BuildTrees(RecordSource& records, std::vector<uint32_t>& roots, std::vector<uint64_t>* starts) {
  roots.clear();
  for (auto& tag : tags_) {
    if (!tag->key_source()) return tag->bind_status();
    if (starts) starts->push_back(file_->append_offset());
    std::unique_ptr<EntrySorter> sorter = NewSorter(*tag, *tag->key_source());
    if (Status status = CollectKeys(*tag, *tag->key_source(), records, {}, *sorter); !status.ok()) return status;
    uint32_t root;
    if (Status status = tag->tree().Build(*sorter, root); !status.ok()) return status;
    roots.push_back(root);
  }
  return Status::Ok();
}

// A failure half-way keeps the change mark: the next section repairs.
Status CdxIndex::InstallTrees(const std::vector<uint32_t>& roots, std::vector<uint32_t>& old_roots) {
  old_roots.clear();
  for (size_t i = 0; i < tags_.size() && i < roots.size(); ++i) {
    CdxTag& tag = *tags_[i];
    cdx::Header header;
    Status status = file_->ReadHeader(tag.header_offset(), tag.name(), header);
    if (status.ok()) status = tag.tree().SetRoot(roots[i]);
    if (!status.ok()) {
      file_->KeepMark();
      return status;
    }
    old_roots.push_back(header.root);
  }
  return Status::Ok();
}

// Gives the pages of these trees back (a damaged tree is left where it lies).
void CdxIndex::FreeTrees(std::vector<uint32_t>& roots) {
  for (size_t i = 0; i < tags_.size() && i < roots.size(); ++i) (void)tags_[i]->tree().FreeTree(roots[i]);
  roots.clear();
}

Status CdxIndex::Rebuild(RecordSource& records) {
  if (options_.read_only) return Status::Error(ErrorKind::kReadOnly, path_, "index opened read-only");
  PageFile::Section section(*file_, true);
  if (!section.status().ok()) return section.status();
  std::vector<uint32_t> roots, old_roots;
  Status status = BuildTrees(records, roots);
  if (status.ok()) status = InstallTrees(roots, old_roots);
  if (status.ok()) FreeTrees(old_roots);
  Status finished = section.Finish();
  return status.ok() ? finished : status;
}

Status CdxIndex::CheckCutShort() {
  PageFile::Section section(*file_, false, true);
  if (!section.status().ok()) return section.status();
  return section.Finish();
}

Status CdxIndex::ChangeStamp(uint64_t& stamp) {
  stamp = 0;
  PageFile::Section section(*file_, false);
  if (!section.status().ok()) return section.status();
  stamp = (file_->generation() << 32) ^ file_->record_writes();
  return Status::Ok();
}

os::Status CdxIndex::BeginChange() {
  if (options_.read_only) return ToOs(Status::Error(ErrorKind::kReadOnly, path_, "index opened read-only"));
  if (change_) return os::Status::Ok();
  auto section = std::make_unique<PageFile::Section>(*file_, true);
  if (!section->status().ok()) return ToOs(section->status());
  change_ = std::move(section);
  return os::Status::Ok();
}

void CdxIndex::EndChange(bool whole) {
  if (!change_) return;
  if (!whole) file_->KeepMark();
  file_->CountRecordWrite();
  (void)change_->Finish();
  change_.reset();
}

os::Status CdxIndex::PrepareRewrite(RecordSource& records) {
  if (options_.read_only) return ToOs(Status::Error(ErrorKind::kReadOnly, path_, "index opened read-only"));
  PageFile::Section section(*file_, true);
  if (!section.status().ok()) return ToOs(section.status());
  Status status = BuildTrees(records, prepared_roots_);
  if (!status.ok()) FreeTrees(prepared_roots_);
  Status finished = section.Finish();
  return ToOs(status.ok() ? finished : status);
}

os::Status CdxIndex::CommitRewrite() {
  PageFile::Section section(*file_, true);
  if (!section.status().ok()) return ToOs(section.status());
  Status status = InstallTrees(prepared_roots_, replaced_roots_);
  Status finished = section.Finish();
  // The new trees, and the mark an exclusive open keeps until it flushes, reach the disk before
  // the table's rename does: a power cut cannot leave the new table beside an unmarked old index.
  if (status.ok() && finished.ok()) finished = file_->Sync();
  return ToOs(status.ok() ? finished : status);
}

void CdxIndex::FinishRewrite() {
  PageFile::Section section(*file_, true);
  if (section.status().ok()) FreeTrees(replaced_roots_);
  prepared_roots_.clear();
  replaced_roots_.clear();
}

void CdxIndex::AbandonRewrite() {
  PageFile::Section section(*file_, true);
  if (section.status().ok()) {
    // The tags that were switched go back to their old trees.
    std::vector<uint32_t> unused;
    if (InstallTrees(replaced_roots_, unused).ok()) FreeTrees(prepared_roots_);
  } else {
    file_->KeepMark();
  }
  prepared_roots_.clear();
  replaced_roots_.clear();
}

os::Status CdxIndex::Flushed() { return ToOs(file_->ClearExclusiveMark()); }

Status CdxIndex::ApplyChange(uint32_t record_number, std::string_view before, std::string_view after) {
  if (options_.read_only) return Status::Error(ErrorKind::kReadOnly, path_, "index opened read-only");
  Status first_error;
  auto keep = [&](Status status) {
    if (!status.ok() && first_error.ok()) first_error = std::move(status);
  };
  // The keys come first, without the lock; most writes leave every key as it was and need none.
  struct Move {
    CdxTag* tag;
    bool remove, insert;
    std::string old_key, new_key;
  };
  std::vector<Move> moves;
  for (auto& tag : tags_) {
    KeySource* source = tag->key_source();
    if (!source) {
      keep(tag->bind_status());
      continue;
    }
    auto evaluate = [&](std::string_view record, std::string& key, bool& included) -> Status {
      included = false;
      if (record.empty()) return Status::Ok();
      return EvaluateKey(*tag, *source, record_number, record, key, included);
    };
    Move move{tag.get(), false, false, {}, {}};
    if (Status status = evaluate(before, move.old_key, move.remove); !status.ok()) {
      keep(status);
      continue;
    }
    if (Status status = evaluate(after, move.new_key, move.insert); !status.ok()) {
      keep(status);
      continue;
    }
    if (move.remove && move.insert && move.old_key == move.new_key) continue;
    if (move.remove || move.insert) moves.push_back(std::move(move));
  }
  if (moves.empty()) return first_error;

  PageFile::Section section(*file_, true);
  if (!section.status().ok()) return section.status();
  // A tree change that failed may have left the tree half-changed: the mark stays for a repair.
  auto keep_tree = [&](Status status) {
    if (!status.ok()) file_->KeepMark();
    keep(std::move(status));
  };
  for (Move& move : moves) {
    cdx::Tree& tree = move.tag->tree();
    keep_tree(file_->CountTagChange(move.tag->header_offset()));
    if (move.remove) {
      bool removed;
      if (Status status = tree.Remove(move.old_key, record_number, removed); !status.ok()) {
        keep_tree(status);
        continue;
      }
    }
    if (!move.insert) continue;
    if (move.tag->definition().unique) {
      // A unique tag holds the first record of each key only; later ones stay out.
      Position position;
      if (Status status = tree.Seek(move.new_key, false, position); !status.ok()) {
        keep_tree(status);
        continue;
      }
      if (position.valid() && tree.Compare(position.key(), move.new_key) == 0) continue;
    }
    bool inserted;
    keep_tree(tree.Insert(move.new_key, record_number, inserted));
  }
  keep(section.Finish());
  return first_error;
}

os::Status CdxIndex::RecordChanged(uint32_t record_number, std::string_view before, std::string_view after) {
  return ToOs(ApplyChange(record_number, before, after));
}


}  // namespace dbf
