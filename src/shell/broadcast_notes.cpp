/*
 * Writes and shows broadcast notes kept in the shared notes table of the system folder. NEWMSG2ALL
 * lets a supervisor fill the editor form and appends one note stamped from the replaceable clock.
 * MSG2ALLREAD opens the table only when its file exists, then walks the pending notes for this
 * station's mark and today's date. When a supervisor acknowledges a note, it writes the station's
 * mark. Both functions read the clock and presenter held in function-local statics, which
 * SetNotesClock and SetNotePresenter replace, and each closes the table with End when done.
 */
#include "shell/broadcast_notes.h"

#include "helpers/vappdata.h"
#include "helpers/vfunction_args.h"
#include "helpers/vtoolsnumber.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "platform/os/debug_output.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "shell/logged_user.h"
#include "shell/note_forms.h"
#include "shell/presence_tables.h"
#include "shell/user_password.h"

namespace {

using xbase::Value;

// A function-local static, so the default clock exists on first use; SetNotesClock replaces the
// shared pointer in place.
std::shared_ptr<shell::TaskClock>& NotesClock() {
  static std::shared_ptr<shell::TaskClock> clock = shell::SystemTaskClock();
  return clock;
}

// Empty by default, and then MSG2ALLREAD falls back to ShowNote.
std::function<shell::NoteAnswer(const shell::BroadcastNote&, bool)>& NotePresenter() {
  static std::function<shell::NoteAnswer(const shell::BroadcastNote&, bool)> presenter;
  return presenter;
}

std::shared_ptr<kit::XControl> ActiveParent() {
  // The active window, else the main window.
  if (auto main = kit::XForm::MainForm()) {
    if (auto child = main->active_child()) return child;
    return main;
  }
  // With no main form the note forms receive a null parent in New.
  return nullptr;
}

std::string LoggedUserName() {
  const Value user = OptionalSetting("TAppUser");
  if (!user.is_object() || !user.object().HasMember("cName")) return "";
  const Value name = user.object().Get("cName");
  return name.is_text() ? std::string(shell::WithoutTrailingBlanks(name.text())) : "";
}

}  // namespace

namespace shell {

void SetNotesClock(std::shared_ptr<TaskClock> clock) { NotesClock() = clock ? std::move(clock) : SystemTaskClock(); }

void SetNotePresenter(std::function<NoteAnswer(const BroadcastNote&, bool)> presenter) {
  NotePresenter() = std::move(presenter);
}

NoteAnswer ShowNote(const BroadcastNote& note, bool supervisor) {
  auto form = std::make_shared<NoteViewerForm>(note, supervisor);
  form->New(ActiveParent());
  form->ShowModal();
  // The answer is read before Close(true), so it does not depend on the form's state after
  // closing.
  const bool acknowledged = form->acknowledged();
  form->Close(true);
  return acknowledged ? NoteAnswer::kAcknowledged : NoteAnswer::kClosed;
}

}  // namespace shell

void NEWMSG2ALL() {
  if (!shell::LoggedUserIsSupervisor()) return;
  auto source = shell::SystemFolderSource();
  // The table is ensured before the form opens, so the form is not shown when the notes table
  // cannot be ensured.
  if (!source || !shell::EnsureSharedTable(shell::NotesTable(), source)) return;
  auto form = std::make_shared<NoteEditorForm>(kit::FromCp1252(LoggedUserName()));
  form->New(ActiveParent());
  form->ShowModal();
  const bool saved = form->saved();
  shell::NoteDraft note;
  if (saved) {
    note.date = NotesClock()->WorkingDate();
    // Only the first five characters of the time of day are kept, so a time "14:07:33" is stored
    // as "14:07".
    note.time = NotesClock()->TimeOfDay().substr(0, 5);
    note.from = kit::ToCp1252(form->author());
    note.message = kit::ToCp1252(form->text());
    note.valid_days = form->valid_days();
  }
  // The form is closed on both paths; a cancelled form returns only after closing and writes
  // nothing.
  form->Close(true);
  if (!saved) return;
  auto notes = shell::OpenSharedTable(shell::NotesTable(), source);
  if (!notes) return;
  (void)shell::WriteNote(notes->engine(), note);
  notes->End();
}

void MSG2ALLREAD() {
  const std::string mark = shell::StationMark(VGETLOCALIP());
  auto source = shell::SystemFolderSource();
  auto* folder = dynamic_cast<TDbfDataSource*>(source.get());
  // The file's presence is checked first, so a station without a notes file returns without
  // creating the table, unlike NEWMSG2ALL, which ensures it.
  if (folder == nullptr || !folder->File(shell::NotesTable().name + ".dbf")) return;
  auto notes = shell::OpenSharedTable(shell::NotesTable(), source);
  if (!notes) return;
  const bool supervisor = shell::LoggedUserIsSupervisor();
  for (const shell::BroadcastNote& note : shell::PendingNotes(notes->engine(), mark, NotesClock()->Today())) {
    const shell::NoteAnswer answer = NotePresenter() ? NotePresenter()(note, supervisor) : shell::ShowNote(note, supervisor);
    // A closed note, or any note seen by a non-supervisor, writes no mark, so it stays pending for
    // the next call.
    if (answer != shell::NoteAnswer::kAcknowledged || !supervisor) continue;
    const shell::AckOutcome outcome = shell::AcknowledgeNote(notes->engine(), note.record, mark);
    // Only the no-mark outcome is reported; every other outcome moves on to the next note
    // silently.
    if (outcome == shell::AckOutcome::kNoMark) {
      os::DebugOutput("Messages: esta estaci\xF3n no tiene direcci\xF3n; la nota se mostrar\xE1 de nuevo");
    }
  }
  notes->End();
}

void RegisterBroadcastNoteFunctions() {
  helpers::FullOnly("NEWMSG2ALL", 0, [](xbase::Call&) { NEWMSG2ALL(); });
  helpers::FullOnly("MSG2ALLREAD", 0, [](xbase::Call&) { MSG2ALLREAD(); });
}
