#include "shell/agenda_pass.h"

#include <cctype>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"

namespace shell {

namespace {

using xbase::Value;

std::string AgendaText(kit::XDbfDataSet& calendar, std::string_view field) {
  const Value value = calendar.FieldGet(field);
  return value.is_text() ? value.text() : std::string();
}

bool IsTag(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != upper[i]) return false;
  }
  return true;
}

struct AgendaTask {
  uint32_t record = 0;
  std::string starts;
  std::string ends;
  std::string subject;
};

}  // namespace

std::optional<AgendaPassResult> RunAgendaPass(kit::XDbfDataSet& calendar, xbase::Date day,
                                              std::string_view time_of_day) {
  std::optional<AgendaPassResult> result;
  xbase::GuardedStep(
      [&] {
        calendar.OrdSetFocus("Citas");
        if (!IsTag(calendar.OrdName(), "CITAS")) {
          // Without the tag the pass would read every task of every day.
          os::DebugOutput("Calendar: sin la etiqueta Citas; se omite la revisi\xF3n de la agenda");
          return;
        }
        // The day's open tasks first, so that marking one (which takes it out of the tag) does
        // not move the walk.
        std::vector<AgendaTask> tasks;
        calendar.Seek(Value::Text(xbase::DateToKey(day)), true);
        while (!calendar.Eof()) {
          const Value starts_on = calendar.FieldGet("FECHAINI");
          if (!starts_on.is_date() || starts_on.date() != day) break;
          tasks.push_back({calendar.RecNo(), AgendaText(calendar, "HORAINI"), AgendaText(calendar, "HORAFIN"),
                           AgendaText(calendar, "ASUNTO")});
          calendar.Skip(1);
        }
        AgendaPassResult pass;
        dbf::Table& file = calendar.indexed_table().table();
        for (const AgendaTask& task : tasks) {
          if (time_of_day > std::string_view(task.ends)) {
            if (!file.LockRecord(task.record).ok()) {
              ++pass.skipped;
              continue;
            }
            calendar.GoTo(task.record);
            if (calendar.FastEdit()) {
              calendar.FieldPut("STATUS", Value::Text("L"));
              if (calendar.FastUpdate()) ++pass.finished;
            }
            (void)file.UnlockRecord(task.record);
          } else if (std::string_view(task.starts) <= time_of_day) {
            pass.band += std::string(xbase::TrimBlanks(task.subject)) + " ";
          }
        }
        result = pass;
      },
      [&](const xbase::ErrorRef& error) { os::DebugOutput("Calendar: " + error->description); });
  return result;
}

}  // namespace shell
