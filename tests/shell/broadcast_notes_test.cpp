// Broadcast notes on a real Messages table: marks, expiry, stations acknowledging together, and
// the two forms as the user drives them.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/dates.h"
#include "presence_home.h"
#include "shell/broadcast_notes.h"
#include "shell/note_records.h"
#include "shell/presence_tables.h"
#include "support/modal_boxes.h"

namespace {

using presence_testing::PresenceHome;
using presence_testing::ReadRows;
using testing_support::BoxDriver;

// Most notes are written on this day, and expiry is counted from it. For example, a note written
// on the 14th with 0 valid days shows on the 14th and is gone on the 15th.
const xbase::Date kNoteDay = xbase::MakeDate(2026, 12, 14);

// The Messages table lives in the home's system folder. Every helper and test reaches it through
// this path.
std::string NotesPath(const PresenceHome& home) { return home.system() + "/Messages.dbf"; }

// Opens the table and writes one note signed SUPERVISOR at 08:30:15 with `days` of validity. When
// `marks` is given, it also moves to the last record and writes them into its IP field. An ASSERT
// inside this void helper only leaves the helper, so the calling test carries on after a failure
// here.
void AddNote(const std::string& path, xbase::Date date, int days, const std::string& text, const std::string& marks = "") {
  std::unique_ptr<kit::XDbfDataSet> table;
  ASSERT_TRUE(kit::XDbfDataSet::Open(os::Env::Default(), path, {}, table).ok());
  ASSERT_TRUE(shell::WriteNote(*table, {date, "08:30:15", "SUPERVISOR", text, days}));
  if (!marks.empty()) {
    table->GoBottom();
    ASSERT_TRUE(table->FastEdit());
    table->FieldPut("IP", xbase::Value::Text(marks));
    ASSERT_TRUE(table->FastUpdate());
  }
}

// Tests call this before AddNote so that the Messages table exists when AddNote opens it.
void MakeNotesTable() { ASSERT_TRUE(shell::EnsureSharedTable(shell::NotesTable(), shell::SystemFolderSource())); }

// Runs MSG2ALLREAD on `day` and answers the notes shown, each answered by `answer`.
std::vector<std::string> ReadNotes(xbase::Date day, shell::NoteAnswer answer = shell::NoteAnswer::kClosed) {
  // The clock is pinned to `day` at 09:00:00 and the presenter is replaced, so no form appears.
  // Each note MSG2ALLREAD hands over is recorded in order and answered with `answer`.
  std::vector<std::string> shown;
  shell::SetNotesClock(std::make_shared<shell::FixedTaskClock>(day, "09:00:00"));
  shell::SetNotePresenter([&](const shell::BroadcastNote& note, bool) {
    shown.push_back(note.message);
    return answer;
  });
  MSG2ALLREAD();
  // The presenter captures `shown` by reference, so it is cleared before returning and never
  // outlives that vector. Clearing the clock too lets later readings use the real ones.
  shell::SetNotePresenter(nullptr);
  shell::SetNotesClock(nullptr);
  return shown;
}

// StationMark keeps the last part of an address as a whole number between dots and drops leading
// zeros, so "007" becomes ".7.". It gives an empty mark for an empty address, a colon address,
// three parts, or a part over 255.
TEST(BroadcastNotesTest, MarksAreWholeNumbersSharingTheirDots) {
  struct MarkCase {
    const char* address;
    const char* mark;
  };
  for (const MarkCase& item : {MarkCase{"192.168.0.23", ".23."}, MarkCase{"10.0.0.3", ".3."}, MarkCase{"10.0.0.007", ".7."},
                               MarkCase{"", ""}, MarkCase{"fe80::1", ""}, MarkCase{"10.0.0", ""}, MarkCase{"10.0.0.300", ""}}) {
    EXPECT_EQ(shell::StationMark(item.address), item.mark) << item.address;
  }
  // ".23." does not contain ".3.", so station 3 is not taken as having acknowledged a note marked
  // only by 23.
  EXPECT_FALSE(shell::NoteAcknowledged(".23.", ".3."));
  // Marks share their dots: ".23." followed by ".3." is stored as ".23.3.", which does contain
  // ".3.".
  EXPECT_TRUE(shell::NoteAcknowledged(".23.3.", ".3."));
  EXPECT_FALSE(shell::NoteAcknowledged("", ""));
  EXPECT_EQ(shell::MarksWith("", ".23.", 400), ".23.");
  // Trailing padding is dropped before joining, and the new mark reuses the closing dot: ".23."
  // plus ".45." gives ".23.45.".
  EXPECT_EQ(shell::MarksWith(".23.   ", ".45.", 400), ".23.45.");
  EXPECT_EQ(shell::MarksWith(".23.", ".23.", 400), std::nullopt);
  // 397 dots plus ".123." with one shared dot would be 401 characters, over the 400 limit, so the
  // answer is no value rather than a cut string.
  EXPECT_EQ(shell::MarksWith(std::string(397, '.'), ".123.", 400), std::nullopt) << "never cut";
  // 396 dots plus ".12." with one shared dot is 396 + 3 = 399 characters, which fits.
  EXPECT_EQ(shell::MarksWith(std::string(396, '.'), ".12.", 400)->size(), 399u);
}

TEST(BroadcastNotesTest, ExpiredNotesGoAndAcknowledgedOnesAreNotShownAgain) {
  PresenceHome home;
  home.LogIn("SUPERVISOR", 5, "sup.pc", "10.0.0.3");
  MakeNotesTable();
  AddNote(NotesPath(home), kNoteDay, 0, "Hoy nada mas");
  // Written on the 10th with 5 days, this note still shows on both the 14th and the 15th.
  AddNote(NotesPath(home), xbase::MakeDate(2026, 12, 10), 5, "Vigente");
  AddNote(NotesPath(home), kNoteDay, 3, "Visto por la 23", ".23.");
  AddNote(NotesPath(home), kNoteDay, 3, "Visto por esta", ".23.3.");

  // The day it was written a note of 0 days shows; ".3." is not in ".23.".
  EXPECT_EQ(ReadNotes(kNoteDay), (std::vector<std::string>{"Hoy nada mas", "Vigente", "Visto por la 23"}));
  // The next day it is deleted at the first reading.
  EXPECT_EQ(ReadNotes(xbase::MakeDate(2026, 12, 15)), (std::vector<std::string>{"Vigente", "Visto por la 23"}));
  // The 0-day note was deleted during the reading of the 15th, which leaves three rows.
  EXPECT_EQ(ReadRows(NotesPath(home)).size(), 3u);
  // The supervisor acknowledges both: the marks are added and they do not come back.
  EXPECT_EQ(ReadNotes(xbase::MakeDate(2026, 12, 15), shell::NoteAnswer::kAcknowledged).size(), 2u);
  auto rows = ReadRows(NotesPath(home));
  // With the first row gone, rows[0] is "Vigente", which had no marks and now holds ".3.". Rows[1]
  // is the note marked ".23.", which becomes ".23.3.".
  EXPECT_EQ(rows[0]["IP"], ".3.");
  EXPECT_EQ(rows[1]["IP"], ".23.3.");
  EXPECT_TRUE(ReadNotes(xbase::MakeDate(2026, 12, 15)).empty());
}

// A level-1 user's acknowledgement leaves the marks empty. A station with an empty address has an
// empty mark and so has nothing to write. In both cases the note keeps showing.
TEST(BroadcastNotesTest, WhoMayAcknowledgeAndAStationWithoutAddress) {
  PresenceHome home;
  MakeNotesTable();
  AddNote(NotesPath(home), kNoteDay, 5, "Para todos");
  // A cashier's "acknowledgement" writes nothing: the note comes back at every start.
  home.LogIn("CAJERO", 1, "caja.pc", "10.0.0.5");
  EXPECT_EQ(ReadNotes(kNoteDay, shell::NoteAnswer::kAcknowledged).size(), 1u);
  EXPECT_EQ(ReadRows(NotesPath(home))[0]["IP"], "");
  // A supervisor's station without an address sees the note and writes no mark.
  home.LogIn("SUPERVISOR", 5, "sup.pc", "");
  EXPECT_EQ(ReadNotes(kNoteDay, shell::NoteAnswer::kAcknowledged).size(), 1u);
  EXPECT_EQ(ReadRows(NotesPath(home))[0]["IP"], "");
  // A third, plain reading confirms the note still shows after both acknowledgements.
  EXPECT_EQ(ReadNotes(kNoteDay).size(), 1u);
}

// Eight stations each open their own handle on the same table and acknowledge record 1 at once.
// Every one of them must report kMarked.
TEST(BroadcastNotesTest, StationsAcknowledgingTogetherKeepEveryMark) {
  PresenceHome home;
  MakeNotesTable();
  AddNote(NotesPath(home), kNoteDay, 5, "Cierre anticipado");
  constexpr int kStations = 8;
  const auto codes = presence_testing::RunTogether(kStations, [&](int i) {
    std::unique_ptr<kit::XDbfDataSet> table;
    if (!kit::XDbfDataSet::Open(os::Env::Default(), NotesPath(home), {}, table).ok()) return 10;
    const auto outcome = shell::AcknowledgeNote(*table, 1, shell::StationMark("10.0.0." + std::to_string(10 + i)));
    return outcome == shell::AckOutcome::kMarked ? 0 : 11;
  });
  EXPECT_EQ(codes, std::vector<int>(kStations, 0));
  const std::string marks = ReadRows(NotesPath(home))[0]["IP"];
  for (int i = 0; i < kStations; ++i) {
    EXPECT_NE(marks.find("." + std::to_string(10 + i) + "."), std::string::npos) << marks;
  }
  // Marks ".10." to ".17." share their dots, so the field holds one leading dot plus three
  // characters per station: 1 + 3 × 8 = 25. Any lost or repeated mark changes this length.
  EXPECT_EQ(marks.size(), size_t(1 + 3 * kStations)) << marks;
}

TEST(BroadcastNotesTest, AFullMarksFieldIsNeverCut) {
  PresenceHome home;
  MakeNotesTable();
  std::string full;
  // Each pass adds four characters (".100", ".101", and so on) while four more still fit in 397.
  // The loop stops at 99 marks, 396 characters, and the closing dot makes 397.
  for (int i = 100; full.size() + 4 <= 397; ++i) full += "." + std::to_string(i);
  full += ".";
  AddNote(NotesPath(home), kNoteDay, 5, "Muchas estaciones", full);
  std::unique_ptr<kit::XDbfDataSet> table;
  ASSERT_TRUE(kit::XDbfDataSet::Open(os::Env::Default(), NotesPath(home), {}, table).ok());
  // Adding ".254." to 397 characters with one shared dot needs 401, so the answer is kNoRoom and
  // the field stays as it was.
  EXPECT_EQ(shell::AcknowledgeNote(*table, 1, ".254."), shell::AckOutcome::kNoRoom);
  EXPECT_EQ(ReadRows(NotesPath(home))[0]["IP"], full);
  // ".100." is already present, so the full field is answered with kAlreadyMarked rather than
  // kNoRoom.
  EXPECT_EQ(shell::AcknowledgeNote(*table, 1, ".100."), shell::AckOutcome::kAlreadyMarked);
}

TEST(BroadcastNotesTest, TheNoteFormShowsPeerTextLiterallyAndOffersEliminarToSupervisors) {
  PresenceHome home;
  MakeNotesTable();
  // The tags and the ampersand must reach the labels unchanged, which is why every label is
  // required to be plain text.
  AddNote(NotesPath(home), kNoteDay, 5, "<b>Urgente</b> & <a href='x'>clic</a>");
  home.LogIn("CAJERO", 1, "caja.pc", "10.0.0.5");
  std::vector<QString> texts;
  bool offered = true;
  {
    // The driver runs for each box shown. It collects every label's text, notes whether
    // "&Eliminar" is offered, and closes the box.
    BoxDriver driver([&](QWidget* box) {
      for (auto* label : box->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts.push_back(label->text());
      }
      offered = testing_support::Button(box, QStringLiteral("&Eliminar")) != nullptr;
      box->close();
    });
    // The clock stays pinned through both readings of this test and is cleared only at its end.
    shell::SetNotesClock(std::make_shared<shell::FixedTaskClock>(kNoteDay, "09:00:00"));
    MSG2ALLREAD();
    EXPECT_EQ(driver.shown(), 1);
  }
  EXPECT_FALSE(offered);
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("<b>Urgente</b> & <a href='x'>clic</a>")), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Mensaje de SUPERVISOR")), texts.end());
  // The date is shown as day/month/year, and the time 08:30:15 is cut to 08:30.
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("De Fecha: 14/12/2026  08:30")), texts.end());

  // The supervisor's "&Eliminar" acknowledges it.
  home.LogIn("SUPERVISOR", 5, "sup.pc", "10.0.0.3");
  {
    BoxDriver driver([&](QWidget* box) { testing_support::Click(box, QStringLiteral("&Eliminar")); });
    MSG2ALLREAD();
    EXPECT_EQ(driver.shown(), 1);
  }
  EXPECT_EQ(ReadRows(NotesPath(home))[0]["IP"], ".3.");
  shell::SetNotesClock(nullptr);
}

TEST(BroadcastNotesTest, OnlyASupervisorWritesANoteSignedWithHisName) {
  PresenceHome home;
  home.LogIn("CAJERO", 1, "caja.pc", "10.0.0.5");
  {
    BoxDriver driver([&](QWidget* box) { box->close(); });
    NEWMSG2ALL();
    // A level-1 user is shown no form, and no Messages table is created.
    EXPECT_EQ(driver.shown(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(NotesPath(home)));

  home.LogIn("SUPERVISOR", 5, "sup.pc", "10.0.0.3");
  shell::SetNotesClock(std::make_shared<shell::FixedTaskClock>(kNoteDay, "17:45:59"));
  {
    // The author field is read-only and holds the logged-in user. The memo starts empty and
    // receives the text as typed keys after taking focus.
    BoxDriver driver([&](QWidget* box) {
      auto* author = box->findChild<QLineEdit*>();
      ASSERT_NE(author, nullptr);
      EXPECT_TRUE(author->isReadOnly());
      EXPECT_EQ(author->text(), QStringLiteral("SUPERVISOR"));
      auto* memo = box->findChild<QPlainTextEdit*>();
      ASSERT_NE(memo, nullptr);
      EXPECT_EQ(memo->toPlainText(), QString());
      memo->setFocus();
      QTest::keyClicks(memo, QStringLiteral("Inventario el viernes"));
      testing_support::Click(box, QStringLiteral("&Grabar"));
    });
    NEWMSG2ALL();
    EXPECT_EQ(driver.shown(), 1);
  }
  shell::SetNotesClock(nullptr);
  auto rows = ReadRows(NotesPath(home));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["MESSAGE"], "Inventario el viernes");
  EXPECT_EQ(rows[0]["FROM"], "SUPERVISOR");
  // DATE is stored as year, month, day, and TIME keeps only hours and minutes of 17:45:59.
  EXPECT_EQ(rows[0]["DATE"], "20261214");
  EXPECT_EQ(rows[0]["TIME"], "17:45");
  // The test never sets validity, so the 10 days come from the form's own starting value.
  EXPECT_EQ(rows[0]["VALIDDAYS"], "10");
}

}  // namespace
