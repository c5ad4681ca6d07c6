#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dbf/cdx_key.h"
#include "platform/dbf/cdx_tree.h"
#include "platform/dbf/status.h"

namespace dbf {

namespace cdx {
class PageFile;
}

// What a tag is made of, as its header records it.
struct TagDefinition {
  std::string name;            // up to 10 letters, digits or underscores; stored in capitals
  std::string key_expression;  // e.g. "DtoS(Fecha)+Caja+Almacen"
  std::string for_expression;  // the condition, e.g. "!Deleted()"; empty for none
  bool descending = false;
  bool unique = false;         // only the first record of each key enters
};

// One tag of an open compound index and a cursor over its order: ascending keys, equal keys in
// record-number order, a descending tag read backwards (so its equal keys come in falling
// record-number order). Owned by its CdxIndex.
//
// The cursor is on an entry, or off the entries: eof() after the last, bof() after a move back
// past the first (it then stays on the first, as xBase does). Every move first checks the index's
// change counter, so a change made by another open is seen at the next seek or skip; when the
// entry the cursor stood on has gone, it continues from the entry that took its place.
//
// A scope limits every move, count and position to the keys that begin at or after `top` and at
// or before `bottom` in this order, each compared over its own length (a year, a year and month).
class CdxTag {
 public:
  CdxTag(cdx::PageFile& file, uint32_t header_offset, TagDefinition definition, size_t key_length);

  const std::string& name() const { return definition_.name; }
  const TagDefinition& definition() const { return definition_; }
  size_t key_length() const { return key_length_; }
  KeyType key_type() const { return key_type_; }
  uint32_t header_offset() const { return header_offset_; }

  // The key source is missing when the tag's expressions could not be bound; bind_status() then
  // says why, and every move and every maintenance of the tag answers that error.
  KeySource* key_source() const { return key_source_.get(); }
  const Status& bind_status() const { return bind_status_; }
  void Bind(std::unique_ptr<KeySource> source, Status status);

  Status GoTop();
  Status GoBottom();
  Status Skip(int64_t count);
  // Seeks `key`, compared over its own length (a partial key finds the first key that begins
  // with it). `last` finds the last such key instead. When nothing matches, a soft seek stops on
  // the key that follows in this order and an exact one goes to eof. `found` says which.
  Status Seek(std::string_view key, bool soft, bool last, bool& found);
  // Goes to the entry of this record with this key; eof when the tag does not hold it.
  Status GoToEntry(std::string_view key, uint32_t record_number, bool& found);

  bool eof() const { return !on_entry_; }
  bool bof() const { return bof_; }
  // requires: !eof().
  uint32_t record_number() const { return record_; }
  // The current entry's key, empty at eof; the reference holds until the cursor moves.
  const std::string& key() const;

  void SetScope(std::optional<std::string> top, std::optional<std::string> bottom);
  void ClearScope() { SetScope(std::nullopt, std::nullopt); }
  const std::optional<std::string>& scope_top() const { return scope_top_; }
  const std::optional<std::string>& scope_bottom() const { return scope_bottom_; }

  // Keys within the scope; the current key's place among them (1-based; 0 at eof); going to a
  // place (eof when there is no such place).
  Status KeyCount(uint64_t& count);
  Status KeyNumber(uint64_t& number);
  Status GoToKeyNumber(uint64_t number);

  // For the index: the tree in stored order, and the file. requires: a section.
  cdx::Tree& tree() { return tree_; }

 private:
  using Position = cdx::Position;

  Status Usable() const;
  // Runs `body` inside a read section, once more under the index lock when the file changed
  // under it.
  template <typename Body>
  Status Reading(const Body& body);
  Status Relocate(bool& moved);
  // One step (forward in this order, or back) within the leaf the cursor stands in, when no
  // section is needed for it; false leaves the step to the full walk.
  bool StepInLeaf(bool forward);
  // Skip in a read section: across leaves, after a change, or more than one step.
  Status SkipReading(int64_t count);
  void Place(const Position& position);
  void PlaceEof();
  Status NavFirst(Position& position);
  Status NavLast(Position& position);
  Status NavNext(Position& position);
  Status NavPrevious(Position& position);
  // First (or with `last`, last) entry in this order whose key begins with `prefix`, or where it
  // would stand (`soft`: the entry that follows it in this order).
  Status NavSeek(std::string_view prefix, bool last, Position& position, bool& found);
  int ComparePrefix(const std::string& key, const std::string& prefix) const;
  bool BeforeScope(const std::string& key) const;
  bool AfterScope(const std::string& key) const;
  Status ScopeFirst(Position& position);
  Status ScopeLast(Position& position);
  Status GoToEnd(Status (CdxTag::*scope_end)(Position&));

  cdx::PageFile& file_;
  uint32_t header_offset_;
  TagDefinition definition_;
  size_t key_length_;
  KeyType key_type_ = KeyType::kCharacter;
  std::unique_ptr<KeySource> key_source_;
  Status bind_status_;
  cdx::Tree tree_;

  bool on_entry_ = false;
  bool bof_ = false;
  uint32_t record_ = 0;
  Position position_;
  uint64_t position_generation_ = 0;
  std::optional<std::string> scope_top_;
  std::optional<std::string> scope_bottom_;
};

}  // namespace dbf
