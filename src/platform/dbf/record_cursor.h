#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dbf/status.h"

namespace dbf {

// A position in one order of a table's records, like leveldb's iterators: natural order is one
// cursor, a tag's order another, and a scope or a filter wraps a cursor in a cursor. Deleted
// records are visited; hiding them is a tag condition's or a filter's business.
//
// A cursor is either on a record (Valid()) or off the records (before the first, after the last,
// empty table, or after an error). Moves that run off either end leave it off the records; an
// error leaves it off too and is kept in status() until the next successful positioning move.
// The record bytes are those the file held when the cursor arrived; Refresh() reads them again
// (after taking the record's lock, for instance).
class RecordCursor {
 public:
  virtual ~RecordCursor() = default;

  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void Next() = 0;
  virtual void Previous() = 0;
  // Moves to the record with this number (1-based), wherever it falls in the order; off the
  // records when it does not exist or this order does not hold it.
  virtual void GoTo(uint32_t record_number) = 0;
  // Moves to the first record whose key is at or after `key` in this order. In natural order the
  // key is the record number written in decimal digits.
  virtual void Seek(std::string_view key) = 0;
  virtual void Refresh() = 0;
  // Brackets a walk: many moves in a row (a count, a scan, a search). Meanwhile the cursor may
  // check what it checks at every move (an index's change counter, the record count) once per
  // index page, or once for the walk, instead. Walks nest; every BeginWalk has its EndWalk.
  virtual void BeginWalk() {}
  virtual void EndWalk() {}

  virtual bool Valid() const = 0;
  // requires: Valid().
  virtual uint32_t record_number() const = 0;
  // The whole record buffer, the delete flag in byte 0. requires: Valid().
  virtual std::string_view record() const = 0;
  virtual Status status() const = 0;
};

}  // namespace dbf
