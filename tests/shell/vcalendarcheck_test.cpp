// The agenda reminder's passes over a real Calendar table.

#include <QLabel>

#include <gtest/gtest.h>

#include "platform/kit/app/x_timer.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/forms/x_container.h"
#include "platform/xbase/dates.h"
#include "presence_home.h"
#include "screen/forms/tform.h"
#include "shell/vcalendarcheck.h"

namespace {

using presence_testing::PresenceHome;
using presence_testing::ReadRows;

// Every task row ends on this day (the FECHAFIN field), so only the start date differs between
// rows.
const xbase::Date kAgendaDay = xbase::MakeDate(2026, 12, 14);

struct AgendaTaskRow {
  xbase::Date day;
  const char* starts;
  const char* ends;
  const char* subject;
};

// ASSERT inside a void helper returns from the helper at the first failure; the caller's later
// checks then fail instead.
void AddTasks(const std::string& path, const std::vector<AgendaTaskRow>& tasks) {
  std::unique_ptr<kit::XDbfDataSet> table;
  ASSERT_TRUE(kit::XDbfDataSet::Open(os::Env::Default(), path, {}, table).ok());
  for (const AgendaTaskRow& task : tasks) {
    ASSERT_TRUE(table->FastAddNew());
    table->FieldPut("FECHAINI", xbase::Value::FromDate(task.day));
    table->FieldPut("FECHAFIN", xbase::Value::FromDate(kAgendaDay));
    table->FieldPut("HORAINI", xbase::Value::Text(task.starts));
    table->FieldPut("HORAFIN", xbase::Value::Text(task.ends));
    table->FieldPut("ASUNTO", xbase::Value::Text(task.subject));
    // The single blank status reads back as open ("_"), as the first step's "____" shows.
    table->FieldPut("STATUS", xbase::Value::Text(" "));
    ASSERT_TRUE(table->FastUpdate());
  }
}

// One character per record in record order: "_" for an empty status, else the status itself, so
// "L___" means only the first record is marked.
std::string Statuses(const std::string& path) {
  std::string statuses;
  for (auto& row : ReadRows(path)) statuses += row["STATUS"].empty() ? "_" : row["STATUS"];
  return statuses;
}

// A window with a rebar, as the main window's, for the band.
struct BandWindow {
  std::shared_ptr<TForm> form = std::make_shared<TForm>();
  std::shared_ptr<kit::XReBar> rebar;
  // The rebar is created as a control of the form, so closing the form in the destructor tears
  // both down.
  BandWindow() {
    form->New();
    rebar = kit::CreateControl<kit::XReBar>(*form);
    rebar->SetBounds(0, 0, 600, 40);
  }
  ~BandWindow() { form->Close(true); }
};

TEST(VCalendarCheckTest, PassesMarkOverTasksAndShowTheRunningOnes) {
  PresenceHome home;
  BandWindow window;
  auto agenda = std::make_shared<VCalendarCheck>();
  // The fixed clock replaces the wall time, so each step sets the exact instant a pass sees.
  auto clock = std::make_shared<shell::FixedTaskClock>(kAgendaDay, "08:59:59");
  agenda->set_clock(clock);
  agenda->New(window.rebar);
  EXPECT_EQ(window.rebar->widget()->height(), 66) << "the band is a row of its own";
  // Activate opens the table and starts the 200000 ms timer; the test then runs passes directly
  // and does not wait for the timer.
  agenda->Activate();
  ASSERT_TRUE(agenda->enabled());
  EXPECT_EQ(agenda->timer()->interval(), 200000);
  const std::string path = home.system() + "/Calendar.dbf";
  ASSERT_TRUE(std::filesystem::exists(home.system() + "/Calendar.cdx"));
  // The first record starts later (09:15) than the second (09:00); the band lists running tasks in
  // start order, trimmed and each followed by a space. Tomorrow's task and yesterday's all-day
  // task are never shown or marked, so only tasks that start on the clock's day take part.
  AddTasks(path, {{kAgendaDay, "09:15:00", "09:45:00", "  Llamar al banco  "},
                  {kAgendaDay, "09:00:00", "10:00:00", "Junta de caja"},
                  {xbase::MakeDate(2026, 12, 15), "09:00:00", "10:00:00", "Manana"},
                  {xbase::MakeDate(2026, 12, 13), "08:00:00", "23:00:00", "Ayer"}});
  EXPECT_EQ(agenda->label()->text(), QStringLiteral("Agenda de Tareas"));

  struct Step {
    const char* time;
    const char* band;
    const char* statuses;  // in record order; "_" open
  };
  // Start and end are inclusive: at 09:00:00 the 09:00 task shows, and at 09:45:00 the task ending
  // 09:45 still shows unmarked. At 09:50 it is past its end, so it is marked "L" and leaves the
  // band.
  const Step steps[] = {
      {"08:59:59", "", "____"},
      {"09:00:00", "Junta de caja ", "____"},
      {"09:30:00", "Junta de caja Llamar al banco ", "____"},
      {"09:45:00", "Junta de caja Llamar al banco ", "____"},
      {"09:50:00", "Junta de caja ", "L___"},
      {"10:00:01", "", "LL__"},
      {"10:30:00", "", "LL__"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.time);
    clock->Set(kAgendaDay, step.time);
    agenda->TaskCheck();
    EXPECT_EQ(agenda->label()->text().toStdString(), step.band);
    EXPECT_EQ(Statuses(path), step.statuses);
  }
  // Free closes the table and removes its entry from application data.
  agenda->Free();
  EXPECT_FALSE(AppData().Get("oDBFCalendar").is_object());
}

TEST(VCalendarCheckTest, ATaskAnotherStationHoldsIsLeftForTheNextPass) {
  PresenceHome home;
  auto agenda = std::make_shared<VCalendarCheck>();
  auto clock = std::make_shared<shell::FixedTaskClock>(kAgendaDay, "11:00:00");
  agenda->set_clock(clock);
  agenda->Activate();
  const std::string path = home.system() + "/Calendar.dbf";
  AddTasks(path, {{kAgendaDay, "09:00:00", "10:00:00", "Arqueo"}, {kAgendaDay, "10:00:00", "10:30:00", "Corte"}});
  {
    // The lambda opens its own copy of the table and locks record 1. Releasing the unique_ptr
    // keeps that table open, so the lock lasts as long as the holder; the comma expression yields
    // true.
    presence_testing::HeldChild holder([&] {
      std::unique_ptr<kit::XDbfDataSet> table;
      return kit::XDbfDataSet::Open(os::Env::Default(), path, {}, table).ok() &&
             table->indexed_table().table().LockRecord(1).ok() && (table.release(), true);
    });
    ASSERT_TRUE(holder.ok());
    // At 11:00 both tasks are over; the pass marks record 2, leaves the locked record 1 and counts
    // it in skipped.
    agenda->TaskCheck();
    ASSERT_TRUE(agenda->last_pass().has_value());
    EXPECT_EQ(agenda->last_pass()->skipped, 1);
    EXPECT_EQ(Statuses(path), "_L");
  }
  // Once the holder's scope has ended the lock is gone, so the next pass marks record 1 too.
  agenda->TaskCheck();
  EXPECT_EQ(Statuses(path), "LL");
  agenda->Free();
}

TEST(VCalendarCheckTest, AClosedTableLeavesTheBandAsItWas) {
  PresenceHome home;
  BandWindow window;
  auto agenda = std::make_shared<VCalendarCheck>();
  agenda->set_clock(std::make_shared<shell::FixedTaskClock>(kAgendaDay, "09:00:00"));
  agenda->New(window.rebar);
  agenda->Activate();
  // Somebody else's hand closes the table under the component.
  auto table = AppData().Get("oDBFCalendar");
  ASSERT_TRUE(table.is_object());
  // "End" is sent through the language, the same way any other code could close the shared table.
  table.object().Send("End", {});
  agenda->TaskCheck();
  // A pass that succeeds with no running tasks empties the band ("" at 08:59:59 in the first
  // test); keeping the title shows this pass stopped at the closed table.
  EXPECT_EQ(agenda->label()->text(), QStringLiteral("Agenda de Tareas"));
  agenda->Free();
}

}  // namespace
