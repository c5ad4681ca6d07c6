#include "platform/dbf/work_area.h"

#include <mutex>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/registry.h"

namespace dbf {
namespace {

using xbase::Call;
using xbase::ErrorCode;

[[noreturn]] void RaiseDamaged(const WorkArea& area, const Status& status) {
  xbase::ErrorRef error = xbase::NewError(ErrorCode::kCorruption, "Corruption detected", status.message());
  error->subsystem = "DBF";
  error->filename = area.table ? area.table->path() : area.alias;
  xbase::Raise(error);
}

[[noreturn]] void RaiseNotInUse(const Call& call) {
  xbase::Raise(ErrorCode::kNoTable, "Work area not in use", xbase::UpperName(call.name()));
}

const RecordAreas* AreasOf(const Call& call) { return dynamic_cast<const RecordAreas*>(call.work_areas()); }

const WorkArea& CurrentOf(const Call& call) {
  const RecordAreas* areas = AreasOf(call);
  const WorkArea* area = areas ? areas->CurrentArea() : nullptr;
  if (!area) RaiseNotInUse(call);
  return *area;
}

void Register() {
  using xbase::Safety;
  auto add = [](std::string_view name, int arity, xbase::Function function) {
    xbase::RegisterFunction(name, arity, Safety::kSafe, std::move(function));
  };
  add("Deleted", 0, [](Call& c) {
    const WorkArea& area = CurrentOf(c);
    c.result() = xbase::Value::Logical(!area.record.empty() && area.record[0] == kDeletedFlag);
  });
  add("RecNo", 0, [](Call& c) {
    const WorkArea& area = CurrentOf(c);
    if (area.record_number == 0)
      xbase::Raise(ErrorCode::kNoTable, "Record number not known here", "RECNO");
    c.result() = xbase::Value::Integer(area.record_number);
  });
  auto record_count = [](Call& c) {
    const WorkArea& area = CurrentOf(c);
    if (!area.table) xbase::Raise(ErrorCode::kNoTable, "Record count not known here", xbase::UpperName(c.name()));
    uint32_t count = 0;
    if (Status status = area.table->RecordCount(count); !status.ok()) {
      xbase::ErrorRef error = xbase::NewError(ErrorCode::kRead, "Read error", status.message());
      error->subsystem = "DBF";
      error->filename = area.table->path();
      error->os_code = status.os_error();
      xbase::Raise(error);
    }
    c.result() = xbase::Value::Integer(count);
  };
  add("RecCount", 0, record_count);
  add("LastRec", 0, record_count);
  add("Eof", 0, [](Call& c) { c.result() = xbase::Value::Logical(CurrentOf(c).eof); });
  add("Bof", 0, [](Call& c) { c.result() = xbase::Value::Logical(CurrentOf(c).bof); });
  add("Found", 0, [](Call& c) { c.result() = xbase::Value::Logical(CurrentOf(c).found); });
  add("Alias", 1, [](Call& c) {
    const RecordAreas* areas = AreasOf(c);
    if (!areas) RaiseNotInUse(c);
    const WorkArea* area =
        c.arg(0).is_nil() ? areas->CurrentArea() : areas->AreaByNumber(int(c.Number(0)));
    c.result() = xbase::Value::Text(area ? std::string_view(area->alias) : std::string_view());
  });
  add("Select", 1, [](Call& c) {
    const RecordAreas* areas = AreasOf(c);
    if (!areas) RaiseNotInUse(c);
    const WorkArea* area = c.arg(0).is_nil() ? areas->CurrentArea() : areas->AreaByAlias(xbase::TrimBlanks(c.Text(0)));
    c.result() = xbase::Value::Integer(area ? area->number : 0);
  });
  add("FieldName", 1, [](Call& c) {
    const WorkArea& area = CurrentOf(c);
    const double position = c.Number(0);
    const bool inside = position >= 1 && position <= double(area.fields->size());
    c.result() = xbase::Value::Text(inside ? std::string_view((*area.fields)[size_t(position) - 1].name)
                                           : std::string_view());
  });
  add("FieldPos", 1, [](Call& c) {
    const WorkArea& area = CurrentOf(c);
    c.result() = xbase::Value::Integer(FindFieldIndex(*area.fields, xbase::TrimBlanks(c.Text(0))) + 1);
  });
  add("FCount", 0, [](Call& c) { c.result() = xbase::Value::Integer(int64_t(CurrentOf(c).fields->size())); });
}

}  // namespace

void RegisterRecordFunctions() {
  static std::once_flag once;
  std::call_once(once, Register);
}

int FindFieldIndex(const std::vector<Field>& fields, std::string_view name) {
  const xbase::NameEqual equal;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (equal(fields[i].name, name)) return int(i);
  }
  return -1;
}

void RaiseNoAlias(std::string_view alias) {
  xbase::Raise(ErrorCode::kNoAlias, "Alias does not exist", xbase::UpperName(alias), {}, 1002);
}

void ReadFieldValue(const WorkArea& area, size_t index, xbase::Value& out) {
  const Field& field = (*area.fields)[index];
  const std::string_view record = area.record;
  switch (field.type) {
    case FieldType::kCharacter:
    case FieldType::kVarchar:
      out.SetText(FieldBytes(field, record));
      return;
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      double number = 0;
      if (Status status = ReadNumber(field, record, number); !status.ok()) RaiseDamaged(area, status);
      out.SetNumber(number, int(field.decimals), int(field.length));
      return;
    }
    case FieldType::kDate: {
      CalendarDate date;
      if (Status status = ReadDate(field, record, date); !status.ok()) RaiseDamaged(area, status);
      out.SetDate(date.empty() ? xbase::Date{} : xbase::MakeDate(date.year, date.month, date.day));
      return;
    }
    case FieldType::kLogical:
      out.SetLogical(ReadLogical(field, record).value_or(false));
      return;
    case FieldType::kInteger:
      out.SetNumber(ReadInteger(field, record));
      return;
    case FieldType::kCurrency:
      out.SetNumber(double(ReadCurrency(field, record)) / 10000.0, 4);
      return;
    case FieldType::kDateTime: {
      const DateTime moment = ReadDateTime(field, record);
      const xbase::Date day =
          moment.date.empty() ? xbase::Date{} : xbase::MakeDate(moment.date.year, moment.date.month, moment.date.day);
      const int64_t millis = int64_t(day.julian) * xbase::kMillisPerDay + moment.milliseconds;
      out.SetTimestamp(day.empty() ? xbase::Timestamp{} : xbase::Timestamp{millis});
      return;
    }
    case FieldType::kDouble:
      if (field.length != 10) {
        out.SetNumber(ReadDouble(field, record), int(field.decimals));
        return;
      }
      [[fallthrough]];
    case FieldType::kMemo:
    case FieldType::kGeneral: {
      if (!area.table)
        xbase::Raise(ErrorCode::kUnsupported, "Memo field not readable here", field.name);
      if (Status status = area.table->ReadMemo(record, field, out.MutableText(), area.record_number); !status.ok())
        RaiseDamaged(area, status);
      return;
    }
    case FieldType::kNullFlags:
      out.SetNil();
      return;
  }
  out.SetNil();
}

}  // namespace dbf
