#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace kit {
class XDbfDataSet;
}

// The record work of the broadcast notes (table Messages) and of the messenger (table
// Messnger), without windows.
namespace shell {

// A station's mark: "." + the last number of its IPv4 address + "." (".23." for 192.168.0.23);
// "" for an address that is not four numbers (a station without an address writes no mark).
std::string StationMark(std::string_view address);

// Whether the marks text holds `mark` (".3." is not in ".23.").
bool NoteAcknowledged(std::string_view marks, std::string_view mark);

// The marks text with `mark` added: the text without trailing blanks, its closing dot shared
// with the mark (empty + ".23." -> ".23."; ".23." + ".45." -> ".23.45."). Nothing when the mark
// is empty or already there, or when the result would not fit in `width` characters (the text
// is never cut).
std::optional<std::string> MarksWith(std::string_view marks, std::string_view mark, size_t width);

// Whether a note of `written` valid `valid_days` days has expired on `today`.
bool NoteExpired(xbase::Date written, int valid_days, xbase::Date today);

struct BroadcastNote {
  uint32_t record = 0;
  xbase::Date date;
  std::string time;     // "hh:mm"
  std::string from;     // trimmed
  std::string message;  // trimmed
};

// Walks the notes in record order: deleted ones are passed over, expired ones are deleted (each
// record lock tried once; a note held elsewhere expires at a later reading), and the notes whose
// marks do not hold `mark` are answered, in that order. An empty `mark` answers every live note.
std::vector<BroadcastNote> PendingNotes(kit::XDbfDataSet& notes, std::string_view mark, xbase::Date today);

enum class AckOutcome { kMarked, kAlreadyMarked, kNoRoom, kNoMark, kLockRefused, kFailed };

// Adds `mark` to the note's marks: under the record's lock (waited for a short while), the marks
// are read again and the mark appended only when missing and when it fits.
AckOutcome AcknowledgeNote(kit::XDbfDataSet& notes, uint32_t record, std::string_view mark);

// A note as the supervisor wrote it.
struct NoteDraft {
  xbase::Date date;
  std::string time;  // the first five characters are kept
  std::string from;
  std::string message;
  int valid_days = 0;
};

// Appends the note. False (a debug line) when it cannot be written.
bool WriteNote(kit::XDbfDataSet& notes, const NoteDraft& note);

struct MessengerMessage {
  uint32_t record = 0;
  std::string text;  // MENSAJE, trimmed
};

// The first message (tag Recibir) whose RECIBE is exactly `user` padded to 20 characters and
// whose record is not in `shown`; nothing when there is none.
std::optional<MessengerMessage> NextMessageFor(kit::XDbfDataSet& messages, std::string_view user,
                                               const std::set<uint32_t>& shown);

}  // namespace shell
