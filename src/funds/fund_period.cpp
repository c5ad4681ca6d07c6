/*
 * Implements the fund window's period logic over DBF datasets. It builds the tab row from the date
 * keys that have movements, sums and searches period headers under a key prefix, verifies and
 * cancels movements, and gathers a voucher's printer settings and fields. The multi-row walks
 * bracket themselves with SaveState and RestoreState, so the caller's position, order and scope
 * come back. Each write stands on one record and takes its lock with FastEdit. It then rechecks
 * the field under that lock and ends with FastUpdate, so a change made by another station
 * meanwhile is not written over. Amounts are read from the tables as numbers and turned into cents
 * with Cents.
 */
#include "funds/fund_period.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "funds/concept_rules.h"
#include "funds/fondofijo.h"
#include "funds/fund_money.h"
#include "helpers/printer_assignment.h"
#include "helpers/vappdata.h"
#include "helpers/vtoolsdate.h"
#include "helpers/vtoolsstring.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "screen/data/tdbfdataset.h"

namespace funds {

namespace {

using xbase::Date;
using xbase::Value;

// The field of the current record (the fast record while a fast edit is under way).
Value Field(TDBFDataSet& dataset, std::string_view name) { return dataset.engine().FieldGet(name); }

// Only a logical true counts; nil or any non-logical value reads as not set.
bool IsTrue(const Value& value) { return value.is_logical() && value.logical(); }

std::string TextOf(const Value& value) { return value.is_text() ? value.text() : std::string(); }

// The day of `day_from` in the month `month` of `year`, clamped to that month's last day.
Date DayInMonth(int year, int month, int day_from) {
  // Clamps so a working day of 31 still lands on a real day in a 30-day month or in February.
  const int days = VDAYSOFMONTH(xbase::MakeDate(year, month, 1));
  return xbase::MakeDate(year, month, std::min(day_from, days));
}

// Stands `dataset` on record `record` for a locked write; false when there is no such record.
bool StandOn(TDBFDataSet& dataset, uint32_t record) {
  kit::XDbfDataSet& engine = dataset.engine();
  // Record numbers start at 1; 0 or a number past RecCount is refused without moving, and the
  // RecNo check confirms the GoTo landed.
  if (record == 0 || record > engine.RecCount()) return false;
  engine.GoTo(record);
  return engine.RecNo() == record;
}

}  // namespace

// --- Money ---

int64_t Cents(const Value& amount) {
  // NaN and infinities give 0 as well, keeping llround defined; 3.5 gives 350.
  if (!amount.is_number() || !std::isfinite(amount.number())) return 0;
  return std::llround(amount.number() * 100.0);
}

std::string TotalText(int64_t cents) {
  std::string text = AmountText(cents);
  // Texts longer than 14 characters are left whole, not cut.
  if (text.size() < 14) text.insert(0, 14 - text.size(), ' ');
  return text;
}

// --- Period tabs ---

bool MonthlyPeriods() {
  const Value tipo = OptionalSetting("CONFIG_TipoCaja");
  // Only the number 2 means monthly; a missing, text or other value means daily periods.
  return tipo.is_number() && tipo.number() == 2;
}

bool MovementsExist(TDBFDataSet& movements, const std::string& key) {
  // Answers false without seeking when the dataset is closed.
  return movements.lOpen() && movements.Seek(Value::Text(key), false);
}

std::vector<PeriodTab> PeriodTabs(Date working, bool monthly, const KeyTest& exists) {
  std::vector<PeriodTab> tabs;
  int year = 0, month = 0, day = 0;
  xbase::SplitDate(working, year, month, day);
  // An empty working date gives no tabs at all, not even the year.
  if (working.empty()) return tabs;

  if (!monthly) {
    // "Hoy" is added without asking `exists`; earlier days appear only when they have movements,
    // walking from the day before down to the 1st.
    tabs.push_back({"Hoy", 3, xbase::DateToKey(working), working});
    for (int earlier = day - 1; earlier >= 1; --earlier) {
      const Date date = xbase::MakeDate(year, month, earlier);
      const std::string key = xbase::DateToKey(date);
      if (exists(key)) tabs.push_back({VNTOCDAY(date), 3, key, date});
    }
  }

  int start_year = year, start_month = month;
  // Daily periods start with the month before, since the current month's days are already tabs. In
  // January that is December of the year before, and the loop then covers that whole earlier year.
  if (!monthly && --start_month == 0) {
    start_month = 12;
    --start_year;
  }
  for (int step = start_month; step >= 1; --step) {
    const Date date = DayInMonth(start_year, step, day);
    // A month key is the first six characters of the date key.
    const std::string key = xbase::DateToKey(date).substr(0, 6);
    os::DebugOutput(key);
    // In monthly periods the working month is where new entries go: it is always there.
    const bool working_month = monthly && step == month;
    if (working_month || exists(key)) tabs.push_back({std::string(MonthName(step)), 4, key, date});
  }

  tabs.push_back({std::to_string(year), 5, std::to_string(year), {}});
  // Earlier years are probed one at a time, and the first year without movements stops the list,
  // so every year before a gap stays hidden.
  for (int earlier = year - 1; earlier >= 1; --earlier) {
    char key[16];
    std::snprintf(key, sizeof key, "%04d", earlier);
    if (!exists(key)) break;
    tabs.push_back({key, 5, key, {}});
  }
  return tabs;
}

// --- A period's totals ---

bool SpansPeriods(std::string_view key, bool monthly) { return key.size() < (monthly ? 6u : 8u); }

namespace {
// The records of the headers whose key begins with `key`, in date order; the dataset comes back
// to where it was.
std::vector<uint32_t> HeadersUnder(TDBFDataSet& headers, std::string_view key) {
  std::vector<uint32_t> records;
  // A closed dataset or an empty key gives no records.
  if (!headers.lOpen() || key.empty()) return records;
  kit::XDbfDataSet& engine = headers.engine();
  (void)headers.SaveState(/*lStopUpdateLinked=*/true);
  // Filter, scope and order are replaced so the prefix seek sees every header in date order;
  // RestoreState puts them back afterwards.
  headers.ClearFilter(false, false);
  (void)headers.ClearScope(false);
  (void)headers.OrdSetFocus(Value::Text("Fecha"), {}, false, false);
  if (headers.Seek(Value::Text(std::string(key)), false)) {
    while (!engine.Eof()) {
      const Value date = Field(headers, "FECHA");
      // The walk ends at the first header whose date key no longer starts with the prefix.
      if (date.is_date() && !xbase::DateToKey(date.date()).starts_with(key)) break;
      records.push_back(engine.RecNo());
      (void)engine.Skip(1);
    }
  }
  (void)headers.RestoreState();
  return records;
}
}  // namespace

PeriodSums SumPeriods(TDBFDataSet& headers, std::string_view key) {
  PeriodSums sums;
  for (uint32_t record : HeadersUnder(headers, key)) {
    const PeriodRead read = ReadPeriodHeader(headers, record);
    // A damaged header stops the sum, and the totals gathered before it stay in `sums`.
    if (read.damaged()) {
      sums.damaged = read;
      break;
    }
    // A read that found no header adds nothing.
    if (!read.found()) continue;
    sums.income_cents += read.header.income_cents;
    sums.expense_cents += read.header.expense_cents;
  }
  return sums;
}

PeriodRead FirstOpenOpeningOnly(TDBFDataSet& headers, std::string_view key) {
  for (uint32_t record : HeadersUnder(headers, key)) {
    const PeriodRead read = ReadPeriodHeader(headers, record);
    // A damaged read is returned as it is, ending the search; with no match a default PeriodRead
    // comes back.
    if (read.damaged() || (read.found() && MayClose(read.header) && OpeningOnly(read.header))) return read;
  }
  return {};
}

std::string_view CloseCaption(const PeriodHeader& header) { return header.closed ? "CERRADA" : "Cerrar Caja"; }

std::string CloseQuestion(const PeriodHeader& header, bool monthly) {
  const Value date = Value::FromDate(header.date);
  int year = 0, month = 0, day = 0;
  xbase::SplitDate(header.date, year, month, day);
  char day_text[16];
  std::snprintf(day_text, sizeof day_text, "%02d/%02d/%04d", day, month, year);
  // Monthly periods name the month and year, daily ones the day as dd/mm/yyyy.
  const std::string period = monthly ? "de " + VSTRMONTH(date) + " " + std::to_string(year) : std::string("del ") + day_text;
  const auto line = [](const char* label, int64_t cents) {
    // Each amount goes on its own CRLF line, with TotalText's left padding trimmed away.
    return std::string("\r\n") + label + " " + std::string(helpers::TrimBlanks(TotalText(cents)));
  };
  return "\xBF" "Cerrar la Caja " + period + "?" + line("Inicial $:", header.opening_cents) +
         line("Ingresos $:", header.income_cents) + line("Egresos $:", header.expense_cents) +
         line("Final $:", header.balance_cents());
}

// --- Closing ---

std::string TimeText() { return xbase::FormatTime(xbase::TimestampMillisOfDay(xbase::Now()), "hh:mm:ss"); }

// Same close, stamped with the current time.
CloseResult ClosePeriod(TDBFDataSet& headers, Date date) { return ClosePeriod(headers, date, TimeText()); }

// --- Verifying ---

bool VerifyMovement(TDBFDataSet& movements, uint32_t record) {
  if (!movements.lOpen() || !StandOn(movements, record)) return false;
  kit::XDbfDataSet& engine = movements.engine();
  // Without the lock nothing is written and the record stays as it was.
  if (!engine.FastEdit()) return false;
  // Rechecked once locked so an already verified row is not written again; FastUpdate still ends
  // the edit either way.
  if (!IsTrue(Field(movements, "VERIFICADO"))) engine.FieldPut("VERIFICADO", Value::Logical(true));
  engine.FastUpdate();
  return true;
}

uint32_t VerifyThrough(TDBFDataSet& movements, uint32_t record, std::string_view scope) {
  if (!movements.lOpen()) return 0;
  kit::XDbfDataSet& engine = movements.engine();
  movements.SaveState(/*lStopUpdateLinked=*/true);
  // The clicked row's date bounds the walk; a missing record or a non-date FECHA verifies nothing.
  const Value clicked_date = StandOn(movements, record) ? Field(movements, "FECHA") : Value();
  if (!clicked_date.is_date()) {
    movements.RestoreState();
    return 0;
  }
  const std::string clicked_key = xbase::DateToKey(clicked_date.date());
  // Date order, whatever order a header click gave the grid; the tab's rows only.
  (void)movements.ClearScope(false);
  (void)movements.OrdSetFocus(Value::Text("Fecha"), {}, false, false);
  uint32_t written = 0;
  // If the order Fecha could not be set, nothing is verified rather than walking in some other
  // order.
  if (!xbase::NameEqual()(movements.OrdName(), "Fecha")) {
    movements.RestoreState();
    return 0;
  }
  if (!scope.empty()) movements.SetScope(Value::Text(std::string(scope)), Value::Text(std::string(scope)), false, false);
  // A soft seek of the month within the tab's scope: a month that begins before the first row
  // shown lands on that first row.
  movements.Seek(Value::Text(clicked_key.substr(0, 6)), true);
  while (!engine.Eof()) {
    const uint32_t current = engine.RecNo();
    const Value row_date = Field(movements, "FECHA");
    // Past the clicked movement's day: the clicked row is behind (it was not among the rows).
    if (!row_date.is_date() || xbase::DateToKey(row_date.date()) > clicked_key) break;
    if (!IsTrue(Field(movements, "VERIFICADO"))) {
      // Each unverified row gets its own lock. The field is read again under that lock because
      // another station may have verified it in between, in which case it is not counted in
      // `written`. Other lock failures just pass over the row.
      if (engine.FastEdit()) {
        if (!IsTrue(Field(movements, "VERIFICADO"))) {
          engine.FieldPut("VERIFICADO", Value::Logical(true));
          ++written;
        }
        engine.FastUpdate();
      } else if (engine.last_given_up()) {
        break;  // the user stopped waiting for another station: the rest stays as it is
      }
    }
    // The clicked record is verified before the walk stops, so rows of the same day recorded after
    // it are never reached. Clicking the third row of a day verifies the month's rows up to and
    // including that third row.
    if (current == record) break;
    engine.Skip(1);
  }
  // Every exit after SaveState restores position, order, filter and scope.
  movements.RestoreState();
  return written;
}

// --- Voucher ---

VoucherPrinter ReadVoucherPrinter(const Value& assignment) {
  helpers::PrinterFields split;
  if (assignment.is_text()) {
    split = helpers::SplitPrinterFields(assignment.text());
  } else if (assignment.is_array()) {
    for (const Value& field : assignment.array()) split.fields.push_back(field.is_text() ? field.text() : xbase::TextForm(field));
    // An empty list still gets one field, so there is always a printer field to read.
    if (split.fields.empty()) split.fields.emplace_back();
  } else {
    // A missing setting means no printer named and preview on.
    split.fields = {"", std::string(helpers::kPreviewYes)};
  }
  VoucherPrinter printer;
  printer.printer = split.printer();
  // Preview needs a second field that reads as yes; a list with only the printer field prints
  // directly.
  printer.preview = split.has_preview() && helpers::IsPreviewYes(helpers::TrimBlanks(split.fields[1]));
  if (split.has_copies()) {
    const std::string copies(helpers::TrimBlanks(split.copies_text()));
    char* end = nullptr;
    const long number = copies.empty() ? 0 : std::strtol(copies.c_str(), &end, 10);
    // The copies text must be a whole number: "3" gives 3, "3x" or "0" keep 1, and "5000" is
    // capped at 999. An empty text never sets `end`, so it keeps 1 too.
    if (end != nullptr && *end == '\0' && number >= 1) printer.copies = int(std::min(number, 999L));
  }
  return printer;
}

std::string VoucherScript(const Value& assignment) {
  // Only a text setting is formatted; anything else falls back to the default script.
  if (!assignment.is_text()) return "ComprobanteFondoFijo.v";
  return helpers::FormatAssignmentFile(assignment.text());
}

VoucherData BuildVoucher(TDBFDataSet& movements, TDBFDataSet& concepts) {
  VoucherData voucher;
  // Printer and script are read before the record check, so even a voucher with no current
  // movement carries them.
  voucher.printer = ReadVoucherPrinter(OptionalSetting("LPT_FondoFijo"));
  voucher.script = VoucherScript(OptionalSetting("FORMS_FondoFijo"));
  if (!movements.lOpen() || movements.engine().Eof()) return voucher;
  if (TextOf(Field(movements, "STATUS")) == "C") voucher.stamp = TextOf(OptionalSetting("Sellos_Cancelado"));

  const Value number = Field(movements, "NUMEROMOV");
  // A non-number NUMEROMOV prints as 0. The job title takes the unpadded number, so 42 gives
  // "Comprobante 42" and a folio of eight blanks then "42".
  std::string folio = std::to_string(number.is_number() ? int64_t(number.number()) : 0);
  // The job (the preview's and the PDF's title) names the voucher it prints.
  voucher.job_title += "Comprobante " + folio;
  if (folio.size() < 10) folio.insert(0, 10 - folio.size(), ' ');
  voucher.cFolio = folio;
  const Value date = Field(movements, "FECHA");
  if (date.is_date()) voucher.dFecha = date.date();
  voucher.cHora = TextOf(Field(movements, "HORA"));
  voucher.cBeneficiario = TextOf(Field(movements, "BNEFICIARI"));
  voucher.cTipoDocumento = TextOf(Field(movements, "COMPROBANT"));
  // Without an open concepts table the concept text stays empty.
  if (concepts.lOpen()) {
    voucher.cConcepto =
        TextOf(BUSCACONCEPTO(Field(movements, "CONCEPTO"), Value::FromObject(concepts.shared_from_this())));
  }
  voucher.mComentario = TextOf(Field(movements, "COMENTARIO"));
  voucher.nMonto = Cents(Field(movements, "MONTO"));
  return voucher;
}

// --- Settings accessors ---

Value SettingAccessor(std::string member) {
  return Value::FromBlock(xbase::MakeNativeBlock([member](std::span<const Value> args) -> Value {
    // The lambda owns its copy of `member`, so the block outlives the argument; only the first
    // argument is used.
    VAppData& settings = AppData();
    if (!args.empty()) {
      if (settings.HasMember(member)) {
        settings.Set(member, args[0]);
      } else {
        settings.AddData(member, args[0]);
      }
      return args[0];
    }
    // Reading a missing member answers an empty text and does not create it.
    return settings.HasMember(member) ? settings.Get(member) : Value::Text("");
  }));
}

// --- Cancellation ---

CancelOutcome CancelMovement(TDBFDataSet& movements, bool general_user) {
  // Permission is checked first, so a general user gets kNoPermission even when there is no
  // record.
  if (general_user) return CancelOutcome::kNoPermission;
  if (!movements.lOpen() || movements.engine().Eof()) return CancelOutcome::kNoRecord;
  kit::XDbfDataSet& engine = movements.engine();
  if (!engine.FastEdit()) return CancelOutcome::kNotLocked;
  CancelOutcome outcome = CancelOutcome::kAlreadyCancelled;
  // STATUS is read after the lock, so a movement cancelled elsewhere meanwhile reports
  // kAlreadyCancelled; FastUpdate ends the edit on both paths.
  if (TextOf(Field(movements, "STATUS")) != "C") {
    engine.FieldPut("STATUS", Value::Text("C"));
    outcome = CancelOutcome::kCancelled;
  }
  engine.FastUpdate();
  return outcome;
}

}  // namespace funds
