/*
 * Does the table work behind broadcast notes and the messenger. Each note's IP field collects the
 * StationMark of every station that acknowledged it. PendingNotes reads the notes still to show
 * and deletes expired ones on the way. AcknowledgeNote adds a mark under the record lock through
 * MarksWith, and WriteNote appends a note. NextMessageFor seeks a user's next messenger message by
 * tag Recibir.
 */
#include "shell/note_records.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "shell/presence_records.h"
#include "shell/user_password.h"

namespace shell {

namespace {

using xbase::Value;

// An acknowledgement is one click: stations clicking together wait for each other this long.
constexpr int kNoteLockTries = 100;
// With 100 tries 20 ms apart, AcknowledgeNote waits at most about two seconds for a busy record.
constexpr std::chrono::milliseconds kNoteLockPause{20};

std::string TrimmedValue(const Value& value) { return value.is_text() ? std::string(xbase::TrimBlanks(value.text())) : std::string(); }

}  // namespace

std::string StationMark(std::string_view address) {
  int parts = 0;
  size_t start = 0;
  std::string_view last;
  while (true) {
    const size_t dot = address.find('.', start);
    const std::string_view part = address.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Each part must be one to three digits, at most 255; an empty part, as in "1..2.3" or a
    // trailing dot, rejects the address.
    if (part.empty() || part.size() > 3) return "";
    for (char digit : part) {
      if (!std::isdigit(static_cast<unsigned char>(digit))) return "";
    }
    if (std::stoi(std::string(part)) > 255) return "";
    ++parts;
    last = part;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts != 4) return "";
  // "007" and "7" are one station.
  return "." + std::to_string(std::stoi(std::string(last))) + ".";
}

bool NoteAcknowledged(std::string_view marks, std::string_view mark) {
  return !mark.empty() && marks.find(mark) != std::string_view::npos;
}

std::optional<std::string> MarksWith(std::string_view marks, std::string_view mark, size_t width) {
  if (mark.empty() || NoteAcknowledged(marks, mark)) return std::nullopt;
  std::string text(WithoutTrailingBlanks(marks));
  // The mark brings its own leading dot, so the old closing dot is dropped: ".23.   " at width 10
  // becomes ".23", then ".23.45.", 7 characters, which fits.
  if (!text.empty() && text.back() == '.') text.pop_back();
  text += mark;
  if (text.size() > width) return std::nullopt;
  return text;
}

bool NoteExpired(xbase::Date written, int valid_days, xbase::Date today) {
  // A note is still valid on its last day: written on day J with 10 days, it is kept on J+10 and
  // expires on J+11. An empty date never expires.
  return !written.empty() && written.julian + valid_days < today.julian;
}

std::vector<BroadcastNote> PendingNotes(kit::XDbfDataSet& notes, std::string_view mark, xbase::Date today) {
  std::vector<BroadcastNote> pending;
  xbase::GuardedStep(
      [&] {
        dbf::Table& file = notes.indexed_table().table();
        for (notes.GoTop(); !notes.Eof(); notes.Skip(1)) {
          if (notes.Deleted()) continue;
          const Value date = notes.FieldGet("DATE");
          const Value days = notes.FieldGet("VALIDDAYS");
          // A DATE that is not a date never expires, while a VALIDDAYS that is not a number counts
          // as 0, so that note expires the day after it was written.
          const xbase::Date written = date.is_date() ? date.date() : xbase::Date{};
          if (NoteExpired(written, days.is_number() ? int(days.number()) : 0, today)) {
            const uint32_t record = notes.RecNo();
            if (file.LockRecord(record).ok()) {
              (void)file.Delete(record);
              (void)file.UnlockRecord(record);
            }
            continue;
          }
          const Value marks = notes.FieldGet("IP");
          if (NoteAcknowledged(marks.is_text() ? marks.text() : "", mark)) continue;
          pending.push_back({notes.RecNo(), written, TrimmedValue(notes.FieldGet("TIME")),
                             TrimmedValue(notes.FieldGet("FROM")), TrimmedValue(notes.FieldGet("MESSAGE"))});
        }
      },
      [](const xbase::ErrorRef& error) { os::DebugOutput("Messages: " + error->description); });
  // On an error the notes gathered before it are still answered.
  return pending;
}

AckOutcome AcknowledgeNote(kit::XDbfDataSet& notes, uint32_t record, std::string_view mark) {
  if (mark.empty()) return AckOutcome::kNoMark;
  AckOutcome outcome = AckOutcome::kFailed;
  dbf::Table& file = notes.indexed_table().table();
  bool locked = false;
  xbase::GuardedStep(
      [&] {
        for (int attempt = 0; attempt < kNoteLockTries && !locked; ++attempt) {
          const dbf::Status status = file.LockRecord(record);
          if (status.ok()) {
            locked = true;
          } else if (status.kind() != dbf::ErrorKind::kLockRefused) {
            // Any lock error other than a refusal stops at once, leaving kFailed.
            return;
          } else {
            std::this_thread::sleep_for(kNoteLockPause);
          }
        }
        if (!locked) {
          outcome = AckOutcome::kLockRefused;
          return;
        }
        // What the record holds under the lock is what this station adds to.
        notes.GoTo(record);
        if (!notes.FastEdit()) return;
        const Value marks = notes.FieldGet("IP");
        const std::string current = marks.is_text() ? marks.text() : "";
        const dbf::Field* field = file.FindField("IP");
        // When the IP field is not found the width is 0, so a missing mark never fits and the
        // outcome is kNoRoom.
        const auto added = MarksWith(current, mark, field != nullptr ? field->length : 0);
        // Whichever branch is taken, FastUpdate afterwards closes the edit that FastEdit opened,
        // even when nothing changed.
        if (added) {
          notes.FieldPut("IP", Value::Text(*added));
          outcome = AckOutcome::kMarked;
        } else if (NoteAcknowledged(current, mark)) {
          outcome = AckOutcome::kAlreadyMarked;
        } else {
          os::DebugOutput("Messages: la marca " + std::string(mark) + " ya no cabe en el registro " +
                          std::to_string(record));
          outcome = AckOutcome::kNoRoom;
        }
        (void)notes.FastUpdate();
      },
      [&](const xbase::ErrorRef& error) {
        os::DebugOutput("Messages: " + error->description);
        outcome = AckOutcome::kFailed;
      });
  // The unlock sits outside the guarded step so the record is released on the error path too.
  if (locked) (void)file.UnlockRecord(record);
  return outcome;
}

bool WriteNote(kit::XDbfDataSet& notes, const NoteDraft& note) {
  bool written = false;
  xbase::GuardedStep(
      [&] {
        if (!notes.FastAddNew()) return;
        notes.FieldPut("DATE", Value::FromDate(note.date));
        // Only the first five characters of the time are stored: "14:05:33" becomes "14:05".
        notes.FieldPut("TIME", Value::Text(std::string_view(note.time).substr(0, 5)));
        notes.FieldPut("FROM", Value::Text(note.from));
        notes.FieldPut("MESSAGE", Value::Text(note.message));
        notes.FieldPut("VALIDDAYS", Value::Integer(note.valid_days));
        written = notes.FastUpdate();
      },
      [](const xbase::ErrorRef& error) { os::DebugOutput("Messages: " + error->description); });
  if (!written && !notes.last_error().empty()) os::DebugOutput("Messages: " + notes.last_error());
  return written;
}

std::optional<MessengerMessage> NextMessageFor(kit::XDbfDataSet& messages, std::string_view user,
                                               const std::set<uint32_t>& shown) {
  std::optional<MessengerMessage> found;
  const std::string recipient = PaddedName(user);
  // A blank user would match messages with a blank RECIBE, so an empty or all-blank name finds
  // nothing.
  if (std::string_view(recipient).find_first_not_of(' ') == std::string_view::npos) return found;
  xbase::GuardedStep(
      [&] {
        messages.OrdSetFocus("Recibir");
        if (!messages.Seek(Value::Text(recipient))) return;
        for (; !messages.Eof(); messages.Skip(1)) {
          const Value to = messages.FieldGet("RECIBE");
          // Under the Recibir order equal recipients are adjacent, so the first different RECIBE
          // ends the search.
          if (!to.is_text() || PaddedName(to.text()) != recipient) break;
          if (messages.Deleted() || shown.count(messages.RecNo()) != 0) continue;
          found = MessengerMessage{messages.RecNo(), TrimmedValue(messages.FieldGet("MENSAJE"))};
          return;
        }
      },
      [](const xbase::ErrorRef& error) { os::DebugOutput("Messnger: " + error->description); });
  return found;
}

}  // namespace shell
