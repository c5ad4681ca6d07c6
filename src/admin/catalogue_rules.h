#pragma once

#include <cstdint>
#include <vector>

class TDBFDataSet;

// Rules of the list windows that need no window: which records an action works on, and the
// purge of a catalogue's deleted records.

namespace admin {

// The records an action works on: the marked ones (`selected`, in their order) when more than
// one is marked, else the current one; none when there is no current record (an empty list, or
// past the last row: `current` 0).
std::vector<uint32_t> RecordsToActOn(const std::vector<uint32_t>& selected, uint32_t current);

// Removes the deleted records of `dataset`'s table for good, through the engine's crash-safe
// pack under an exclusive open: every shared table object of AppData is closed first (the pack
// needs the only handle on the table) and opened again afterwards, on every path. The dataset is
// closed, opened exclusively, packed, closed and opened shared again; the caller restores its
// order, scope and filter. Answers false, removing nothing, when the table cannot be had
// exclusively (another handle in this process, or another station, holds it) or the pack fails;
// the dataset is open shared again either way (unless that open fails too).
bool PurgeDeleted(TDBFDataSet& dataset);

}  // namespace admin
