#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "shell/note_records.h"
#include "shell/task_clock.h"

// The broadcast notes (table Messages of the system folder, note_records.h): a supervisor
// writes one through a small form; every station shows, at its start, the notes still valid
// that it has not acknowledged.

// NEWMSG2ALL(): for a logged-in supervisor only: the form "Mensaje" (text of at most 250
// characters, the author (the logged-in user's name, read-only), the days of validity, 10 by
// default); "&Grabar" appends the note with the working date and the time "hh:mm".
void NEWMSG2ALL();

// MSG2ALLREAD(): expired notes are deleted and every valid note this station has not
// acknowledged is shown in turn ("Mensaje de " + author, its date and time, its text as plain
// text). A supervisor's "&Eliminar" acknowledges it with the station's mark (a station without
// an address sees the notes and writes no mark); others only close it.
void MSG2ALLREAD();

namespace shell {

// The clock the two functions read (the system's by default); a test puts its own.
void SetNotesClock(std::shared_ptr<TaskClock> clock);

// What one shown note answered.
enum class NoteAnswer { kClosed, kAcknowledged };

// How a note is shown (by default the note's form, modally over the active window). A test may
// replace it; null puts the form back.
void SetNotePresenter(std::function<NoteAnswer(const BroadcastNote&, bool supervisor)> presenter);

// The note's form, shown modally; answers what the user did.
NoteAnswer ShowNote(const BroadcastNote& note, bool supervisor);

}  // namespace shell

// Registers NEWMSG2ALL and MSG2ALLREAD by name (full registry: they write tables).
void RegisterBroadcastNoteFunctions();
