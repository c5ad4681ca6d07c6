/*
 * Keeps a cursor over one tag of a compound index, translating moves in the tag's own order
 * (descending tags run backwards) into moves over the stored ascending tree. Every public move
 * first checks `Usable`, then runs its work through `Reading`, which may run it a second time.
 * When the file's generation has changed since the cursor was placed, `Relocate` finds the entry
 * again. `Place` and `PlaceEof` are the only writers of the cursor state. Scope bounds are applied
 * by comparing each key over the bound's own length, through `BeforeScope` and `AfterScope`.
 */
#include "platform/dbf/cdx_tag.h"

#include "platform/dbf/cdx_page_file.h"

namespace dbf {

using cdx::PageFile;

// Until `Bind` gives the key type, the tree is built as a blank-filled character tree.
CdxTag::CdxTag(PageFile& file, uint32_t header_offset, TagDefinition definition, size_t key_length)
    : file_(file), header_offset_(header_offset), definition_(std::move(definition)), key_length_(key_length),
      tree_(file, header_offset, definition_.name, key_length, ' ', KeyType::kCharacter) {}

void CdxTag::Bind(std::unique_ptr<KeySource> source, Status status) {
  key_source_ = std::move(source);
  bind_status_ = std::move(status);
  // A source whose keys differ in length from the tag's cannot feed it, so binding fails as
  // damage.
  if (key_source_ && bind_status_.ok() && key_source_->length() != key_length_) {
    bind_status_ = Status::Error(ErrorKind::kDamaged, file_.path(),
                                 "tag " + name() + ": key of " + std::to_string(key_source_->length()) +
                                     " bytes, the tag holds " + std::to_string(key_length_));
  }
  // Any failure, reported or found here, leaves no source, so `key_type_` falls back to character.
  if (!bind_status_.ok()) key_source_.reset();
  key_type_ = key_source_ ? key_source_->type() : KeyType::kCharacter;
  // Character keys and tag names are filled with blanks, the others with zero bytes.
  tree_ = cdx::Tree(file_, header_offset_, definition_.name, key_length_,
                    key_type_ == KeyType::kCharacter || key_type_ == KeyType::kLogical ? ' ' : '\0', key_type_);
  // The cursor's leaf was read through the previous tree, so the generation is cleared; unless the
  // file's own generation is 0, `StepInLeaf` then declines and the next move relocates.
  position_generation_ = 0;
}

Status CdxTag::Usable() const { return bind_status_; }

const std::string& CdxTag::key() const {
  // A static empty string lets the returned reference stay valid at eof.
  static const std::string kNoKey;
  return on_entry_ ? position_.key() : kNoKey;
}

template <typename Body>
Status CdxTag::Reading(const Body& body) {
  // The body runs at most twice: once normally, then once more with the section's retry flag set
  // if `TakeRetry` reports the file changed. The second result is returned as it is, so each body
  // must rebuild what it reads.
  for (int attempt = 0;; ++attempt) {
    PageFile::Section section(file_, false, attempt > 0);
    if (!section.status().ok()) return section.status();
    Status status = body();
    if (!file_.TakeRetry() || attempt > 0) return status;
  }
}

void CdxTag::Place(const Position& position) {
  on_entry_ = true;
  bof_ = false;
  record_ = position.record();
  position_ = position;
  // The generation records which file state `position_.leaf` belongs to, for `StepInLeaf` and
  // `Relocate`.
  position_generation_ = file_.generation();
}

void CdxTag::PlaceEof() {
  on_entry_ = false;
  bof_ = false;
  record_ = 0;
  // The generation is left as it is, since `Relocate` ignores it off an entry; `bof_` is cleared,
  // and callers that need it set it afterwards.
  position_ = {};
}

// Finds the current entry again after the file changed: the same entry, or, when it has gone, the
// one that took its place (the next in this order); `moved` says which.
Status CdxTag::Relocate(bool& moved) {
  moved = false;
  if (!on_entry_ || position_generation_ == file_.generation()) return Status::Ok();
  Position position;
  // The leaf the cursor took stays as it was read, whatever the file holds now.
  const std::string& key = position_.key();
  // `Locate` gives the first stored entry not before (key, record), which is the entry itself or
  // its ascending successor.
  if (Status status = tree_.Locate(key, record_, position); !status.ok()) return status;
  moved = !position.valid() || position.key() != key || position.record() != record_;
  if (definition_.descending && moved) {
    // Backwards, the entry that follows a vanished one is the one stored before it.
    if (position.valid()) {
      if (Status status = tree_.Previous(position); !status.ok()) return status;
    } else if (Status status = tree_.Last(position); !status.ok()) {
      return status;
    }
  }
  // A successor past the scope's bottom ends the walk at eof.
  if (!position.valid() || AfterScope(position.key())) {
    PlaceEof();
    return Status::Ok();
  }
  const bool bof = bof_;
  Place(position);
  // `bof_` survives only when the very entry is still there.
  bof_ = bof && !moved;
  return Status::Ok();
}

Status CdxTag::NavFirst(Position& position) {
  return definition_.descending ? tree_.Last(position) : tree_.First(position);
}
Status CdxTag::NavLast(Position& position) {
  return definition_.descending ? tree_.First(position) : tree_.Last(position);
}
Status CdxTag::NavNext(Position& position) {
  return definition_.descending ? tree_.Previous(position) : tree_.Next(position);
}
Status CdxTag::NavPrevious(Position& position) {
  return definition_.descending ? tree_.Next(position) : tree_.Previous(position);
}

int CdxTag::ComparePrefix(const std::string& key, const std::string& prefix) const {
  // A key shorter than the prefix is compared whole, since `substr` stops at its end.
  return tree_.Compare(std::string_view(key).substr(0, prefix.size()), prefix);
}

Status CdxTag::NavSeek(std::string_view prefix, bool last, Position& position, bool& found) {
  const std::string wanted(prefix);
  // In stored order the matches run from Seek(prefix) to just before Seek(prefix, after). Going
  // forwards the first match is the first of them; backwards it is the last.
  const bool want_stored_last = last != definition_.descending;
  if (want_stored_last) {
    // Seeking `after` lands on the first entry whose prefix sorts above `prefix`, so one step back
    // is the last match; with no such entry, the last entry of the tree is the candidate.
    if (Status status = tree_.Seek(prefix, true, position); !status.ok()) return status;
    if (position.valid()) {
      if (Status status = tree_.Previous(position); !status.ok()) return status;
    } else if (Status status = tree_.Last(position); !status.ok()) {
      return status;
    }
  } else if (Status status = tree_.Seek(prefix, false, position); !status.ok()) {
    return status;
  }
  found = position.valid() && ComparePrefix(position.key(), wanted) == 0;
  if (found) return Status::Ok();
  // No match: the entry that follows the sought key in this order.
  if (Status status = tree_.Seek(prefix, false, position); !status.ok()) return status;
  if (definition_.descending) {
    if (position.valid()) return tree_.Previous(position);
    // In descending order the follower is the stored entry before the first one not below the
    // prefix; with none not below, it is the stored last.
    return tree_.Last(position);
  }
  return Status::Ok();
}

bool CdxTag::BeforeScope(const std::string& key) const {
  if (!scope_top_) return false;
  const int order = ComparePrefix(key, *scope_top_);
  // Descending, a key above `top` comes earlier in this order. Example: top "2024" and key "2025…"
  // compare above, so the key is before the scope.
  return definition_.descending ? order > 0 : order < 0;
}

bool CdxTag::AfterScope(const std::string& key) const {
  if (!scope_bottom_) return false;
  const int order = ComparePrefix(key, *scope_bottom_);
  return definition_.descending ? order < 0 : order > 0;
}

Status CdxTag::ScopeFirst(Position& position) {
  if (scope_top_) {
    bool found;
    // `found` is ignored: a missing top still starts the scope at the entry that follows it.
    if (Status status = NavSeek(*scope_top_, false, position, found); !status.ok()) return status;
  } else if (Status status = NavFirst(position); !status.ok()) {
    return status;
  }
  // When even the first candidate lies past the bottom, the scope is empty and the position is
  // cleared.
  if (position.valid() && AfterScope(position.key())) position = {};
  return Status::Ok();
}

Status CdxTag::ScopeLast(Position& position) {
  if (scope_bottom_) {
    bool found;
    if (Status status = NavSeek(*scope_bottom_, true, position, found); !status.ok()) return status;
    if (!found) {
      // NavSeek stopped on the entry after the bottom; the last in scope is the one before it.
      if (position.valid()) {
        if (Status status = NavPrevious(position); !status.ok()) return status;
      } else if (Status status = NavLast(position); !status.ok()) {
        return status;
      }
    }
  } else if (Status status = NavLast(position); !status.ok()) {
    return status;
  }
  if (position.valid() && BeforeScope(position.key())) position = {};
  return Status::Ok();
}

void CdxTag::SetScope(std::optional<std::string> top, std::optional<std::string> bottom) {
  // The cursor is not moved, so the current entry may lie outside the new scope until the next
  // move.
  scope_top_ = std::move(top);
  scope_bottom_ = std::move(bottom);
}

Status CdxTag::GoTop() { return GoToEnd(&CdxTag::ScopeFirst); }

Status CdxTag::GoBottom() { return GoToEnd(&CdxTag::ScopeLast); }

// The first or the last key within the scope; an empty scope leaves the tag at Eof and Bof.
Status CdxTag::GoToEnd(Status (CdxTag::*scope_end)(Position&)) {
  if (Status status = Usable(); !status.ok()) return status;
  return Reading([&]() -> Status {
    Position position;
    if (Status status = (this->*scope_end)(position); !status.ok()) return status;
    if (position.valid()) {
      Place(position);
    } else {
      PlaceEof();
      // With no entry in scope, the cursor is at eof and bof at once.
      bof_ = true;
    }
    return Status::Ok();
  });
}

// In a file this open has alone, the leaf the cursor took is what the file holds for as long as
// the generation stands: a step that stays in it reads nothing.
bool CdxTag::StepInLeaf(bool forward) {
  if (!on_entry_ || !file_.exclusive() || file_.cut_short() || position_generation_ != file_.generation() ||
      !position_.valid())
    return false;
  const cdx::Node& leaf = *position_.leaf;
  const bool stored_forward = forward != definition_.descending;
  // The bounds are checked in stored direction: forward in ascending order means the next index,
  // and forward in descending order means the previous one.
  if (stored_forward ? position_.index + 1 >= leaf.size() : position_.index == 0) return false;
  const size_t index = stored_forward ? position_.index + 1 : position_.index - 1;
  const std::string& key = leaf.keys[index];
  // A step out of scope returns false, so `SkipReading` can place eof or bof under a section.
  if (forward ? AfterScope(key) : BeforeScope(key)) return false;
  position_.index = index;
  record_ = leaf.records[index];
  bof_ = false;
  return true;
}

Status CdxTag::Skip(int64_t count) {
  if (!bind_status_.ok()) return bind_status_;
  // `Skip(0)` always takes the full path, which only relocates the cursor.
  if ((count == 1 || count == -1) && StepInLeaf(count > 0)) return Status::Ok();
  return SkipReading(count);
}

Status CdxTag::SkipReading(int64_t count) {
  return Reading([&]() -> Status {
    bool moved = false;
    if (Status status = Relocate(moved); !status.ok()) return status;
    // The current entry vanished and its successor took its place: reaching it was the first step.
    int64_t steps = moved && count > 0 ? count - 1 : count;
    if (steps == 0) return Status::Ok();
    Position position = position_;
    if (count > 0) {
      // Forward from eof stays at eof.
      if (!on_entry_) return Status::Ok();
      for (int64_t i = 0; i < steps; ++i) {
        if (Status status = NavNext(position); !status.ok()) return status;
        if (!position.valid() || AfterScope(position.key())) {
          PlaceEof();
          return Status::Ok();
        }
      }
      Place(position);
      return Status::Ok();
    }
    if (!on_entry_) {
      // Back from eof: the last entry, then the rest of the way.
      if (Status status = ScopeLast(position); !status.ok()) return status;
      if (!position.valid()) {
        bof_ = true;
        return Status::Ok();
      }
      // Reaching the last entry counts as one step back. Example: `Skip(-1)` from eof makes
      // `steps` 0 and lands on the last entry.
      ++steps;
    }
    for (int64_t i = 0; i > steps; --i) {
      Position previous = position;
      if (Status status = NavPrevious(previous); !status.ok()) return status;
      // The cursor cannot go further back, so it stays on the first entry in scope with `bof_`
      // set.
      if (!previous.valid() || BeforeScope(previous.key())) {
        Place(position);
        bof_ = true;
        return Status::Ok();
      }
      position = previous;
    }
    Place(position);
    return Status::Ok();
  });
}

Status CdxTag::Seek(std::string_view key, bool soft, bool last, bool& found) {
  found = false;
  if (Status status = Usable(); !status.ok()) return status;
  // Stored keys are `key_length_` bytes long, so any bytes beyond that could not take part in a
  // match.
  if (key.size() > key_length_) key = key.substr(0, key_length_);
  return Reading([&]() -> Status {
    Position position;
    if (Status status = NavSeek(key, last, position, found); !status.ok()) return status;
    // A match outside the scope counts as no match, and a soft seek then treats it like any other
    // landing point.
    if (found && (BeforeScope(position.key()) || AfterScope(position.key()))) found = false;
    if (found) {
      Place(position);
      return Status::Ok();
    }
    // A landing point before the scope moves up to the scope's first entry.
    if (soft && position.valid() && BeforeScope(position.key())) {
      if (Status status = ScopeFirst(position); !status.ok()) return status;
    }
    if (soft && position.valid() && !AfterScope(position.key())) {
      Place(position);
    } else {
      PlaceEof();
    }
    return Status::Ok();
  });
}

Status CdxTag::GoToEntry(std::string_view key, uint32_t record_number, bool& found) {
  found = false;
  if (Status status = Usable(); !status.ok()) return status;
  return Reading([&]() -> Status {
    Position position;
    if (Status status = tree_.Locate(key, record_number, position); !status.ok()) return status;
    // The key is compared byte for byte with the stored key, so it must be given as the tag stores
    // it.
    found = position.valid() && position.record() == record_number && position.key() == key;
    if (found) {
      Place(position);
    } else {
      PlaceEof();
    }
    return Status::Ok();
  });
}

Status CdxTag::KeyCount(uint64_t& count) {
  count = 0;
  if (Status status = Usable(); !status.ok()) return status;
  return Reading([&]() -> Status {
    Position first, last;
    if (Status status = ScopeFirst(first); !status.ok()) return status;
    if (Status status = ScopeLast(last); !status.ok()) return status;
    if (!first.valid() || !last.valid()) return Status::Ok();
    // `CountBetween` walks right along the leaves, so its arguments must be in stored order.
    if (definition_.descending) std::swap(first, last);
    // An inverted range counts as zero, so `CountBetween` never walks right past `to`.
    if (tree_.Compare(first.key(), last.key()) > 0) return Status::Ok();
    return tree_.CountBetween(first, last, count);
  });
}

Status CdxTag::KeyNumber(uint64_t& number) {
  number = 0;
  if (Status status = Usable(); !status.ok()) return status;
  return Reading([&]() -> Status {
    bool moved = false;
    // Relocating first makes `position_` reflect the file as it is now.
    if (Status status = Relocate(moved); !status.ok()) return status;
    if (!on_entry_) return Status::Ok();
    Position first;
    if (Status status = ScopeFirst(first); !status.ok()) return status;
    if (!first.valid()) return Status::Ok();
    // The count is inclusive at both ends, giving the 1-based place. Example: with scope entries
    // A, B, C and the cursor on C, the count is 3.
    return definition_.descending ? tree_.CountBetween(position_, first, number)
                                  : tree_.CountBetween(first, position_, number);
  });
}

Status CdxTag::GoToKeyNumber(uint64_t number) {
  if (Status status = Usable(); !status.ok()) return status;
  return Reading([&]() -> Status {
    Position position;
    if (Status status = ScopeFirst(position); !status.ok()) return status;
    if (number == 0 || !position.valid()) {
      PlaceEof();
      return Status::Ok();
    }
    if (!definition_.descending) {
      // `Advance` only moves right, passing whole leaves by their heads; descending order has to
      // step back one entry at a time.
      if (Status status = tree_.Advance(position, number - 1); !status.ok()) return status;
    } else {
      for (uint64_t i = 1; i < number && position.valid(); ++i) {
        if (Status status = tree_.Previous(position); !status.ok()) return status;
      }
    }
    if (position.valid() && !AfterScope(position.key())) {
      Place(position);
    } else {
      PlaceEof();
    }
    return Status::Ok();
  });
}

}  // namespace dbf
