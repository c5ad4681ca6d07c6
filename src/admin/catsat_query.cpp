/*
 * Helpers shared by the catalogue lookups. TextQuery takes the query object from the settings.
 * Select builds a select, and Walk runs it on that object row by row inside a guarded step,
 * setting the select and params before Open. The other functions normalise arguments and check a
 * row's validity limits against the working date, which comes from the settings or from today.
 */
#include "admin/catsat_query.h"

#include <cmath>
#include <optional>
#include <utility>

#include "helpers/vappdata.h"
#include "helpers/verrormanager.h"
#include "platform/kit/app/caps_lock.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text1252.h"

namespace admin::catsat {
namespace {

using xbase::Value;

constexpr std::string_view kCatalogueDateFormat = "dd/mm/yyyy";

// A key the calling code passes as a number: its whole digits, or its decimals when it has them.
std::string NumberDigits(double number) {
  // Whole numbers below 1e15 print without decimals, so 42.0 gives "42".
  if (number == std::trunc(number) && std::fabs(number) < 1e15) return std::to_string(static_cast<long long>(number));
  // std::to_string gives six decimals, so trailing zeros are stripped: 2.5 gives "2.500000", then
  // "2.5".
  std::string text = std::to_string(number);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

xbase::Date WorkingDay() {
  Value working = OptionalSetting("bFechadeTrabajo");
  // The setting may be a block, which is called with no arguments to get the date.
  if (working.is_block()) working = working.block().Call({});
  // A missing or empty date falls back to dFechadeTrabajo, and then to today.
  if (!working.is_date() || working.date().empty()) working = OptionalSetting("dFechadeTrabajo");
  return working.is_date() && !working.date().empty() ? working.date() : xbase::Today();
}

}  // namespace

kit::XTextQuery& TextQuery() {
  const Value query = OptionalSetting("oSQLQueryText");
  auto* text_query = query.is_object() ? dynamic_cast<kit::XTextQuery*>(&query.object()) : nullptr;
  if (text_query == nullptr) {
    throw xbase::Error(xbase::NewError(xbase::ErrorCode::kNoVarMethod,
                                       "no hay consulta de cat\xE1logos (AppData:oSQLQueryText)", "oSQLQueryText"));
  }
  return *text_query;
}

bool Walk(const kit::TextSelect& select, std::vector<Value> params,
          const std::function<bool(const kit::XTextQuery&)>& row, bool silent, kit::XTextQuery* query) {
  return xbase::GuardedStep(
      [&] {
        // A null `query` means the settings' query object, looked up inside the guard so that a
        // missing one counts as a failed run.
        kit::XTextQuery& q = query != nullptr ? *query : TextQuery();
        q.SetSelect(select);
        q.SetParams(std::move(params));
        q.Open();
        for (q.GoTop(); !q.Eof(); q.Skip()) {
          // A callback answering false stops the loop, but Close still runs.
          if (!row(q)) break;
        }
        q.Close();
      },
      [&](const xbase::ErrorRef& error) {
        if (!silent) os::DebugOutput("Error" + ERRORCATCH(Value::FromObject(error)));
      });
}

kit::TextSelect Select(std::string_view file, std::vector<std::string> columns, std::vector<std::string> equal) {
  kit::TextSelect select;
  select.file = std::string(file);
  select.columns = std::move(columns);
  for (std::string& column : equal) select.where.push_back({std::move(column), kit::TextCondition::Match::kEqual});
  return select;
}

std::string Caps(std::string text) {
  if (kit::CapsLockOn()) xbase::UpperInPlace(text);
  return text;
}

bool Flag(const Value& value, bool fallback) { return value.is_logical() ? value.logical() : fallback; }

std::string AsText(const Value& value) {
  if (value.is_text()) return value.text();
  if (value.is_number()) return NumberDigits(value.number());
  return "";
}

std::string Trimmed(const Value& value) { return std::string(xbase::TrimBlanks(AsText(value))); }

bool ValidOnWorkingDay(std::string_view start, std::string_view end) {
  const xbase::Date day = WorkingDay();
  if (!start.empty()) {
    const xbase::Date from = xbase::ParseDate(start, kCatalogueDateFormat);
    // An unparsable limit gives an empty date and leaves that side open. Only a start strictly
    // after the day rejects, so the start day itself is valid.
    if (!from.empty() && from > day) return false;
  }
  if (!end.empty()) {
    const xbase::Date until = xbase::ParseDate(end, kCatalogueDateFormat);
    // Likewise, only an end strictly before the day rejects.
    if (!until.empty() && until < day) return false;
  }
  return true;
}

bool IsLegalEntity(const Value& cRFC) {
  if (cRFC.is_logical()) return cRFC.logical();
  // Twelve trimmed characters mean a legal entity; thirteen do not.
  if (cRFC.is_text()) return Trimmed(cRFC).size() == 12;
  return false;
}

std::optional<std::string> ZeroFilled(std::string_view key, size_t width) {
  if (key.empty()) return std::nullopt;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::string text(key);
  // "42" at width 4 gives "0042"; a key at least `width` long is returned unchanged.
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

bool CatalogueExists(std::string_view file) {
  bool exists = false;
  // A null data source or any error leaves `exists` false.
  xbase::GuardedStep([&] { exists = TextQuery().data_source() && TextQuery().data_source()->TablePath(file); },
                     [](const xbase::ErrorRef&) {});
  return exists;
}

Value ListValue(const std::vector<std::string>& items) {
  Value list = Value::NewArray();
  list.array().reserve(items.size());
  for (const std::string& item : items) list.array().push_back(Value::Text(item));
  return list;
}

}  // namespace admin::catsat
