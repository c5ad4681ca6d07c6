#include "funds/fund_entry.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "funds/fondofijo.h"
#include "funds/fund_money.h"
#include "funds/fund_period.h"
#include "helpers/verrormanager.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dataset_lock.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "screen/data/tdbfdataset.h"

namespace funds {

namespace {

// A period header's record lock for one save or close: taken at construction, released at the
// end unless this process held it already (a shared open keeps its own caller's lock).
class HeaderLock {
 public:
  HeaderLock(kit::XDbfDataSet& engine, uint32_t record)
      : engine_(engine),
        record_(record),
        held_before_(engine.indexed_table().table().IsRecordLocked(record) && engine.indexed_table().table().shared()),
        held_(engine.RecLock(record)) {}
  ~HeaderLock() {
    if (held_ && !held_before_) (void)engine_.RecUnlock(record_);
  }
  HeaderLock(const HeaderLock&) = delete;
  HeaderLock& operator=(const HeaderLock&) = delete;
  bool held() const { return held_; }
  // The wait for it was given up by the user.
  bool given_up() const { return !held_ && engine_.last_given_up(); }

 private:
  kit::XDbfDataSet& engine_;
  uint32_t record_;
  bool held_before_;
  bool held_;
};

using xbase::Value;

constexpr char kClosedText[] = "La Caja ya se encuentra Cerrada.";
constexpr char kInvalidAmountText[] = "El Monto no es V\xE1lido.";
constexpr char kOverflowText[] = "El Monto excede la capacidad de la Caja.";
constexpr char kOpenedElsewhereText[] =
    "La Caja ya fue abierta desde otra estaci\xF3n.\r\nRegistre el monto como un movimiento.";
constexpr char kHeaderErrorText[] = "Error al Grabar Fondo Fijo";

// The fields a save reads or writes.
struct HeaderFields {
  const dbf::Field* fecha = nullptr;
  const dbf::Field* abrehora = nullptr;
  const dbf::Field* abremonto = nullptr;
  const dbf::Field* ingresos = nullptr;
  const dbf::Field* egresos = nullptr;
  const dbf::Field* numeromov = nullptr;
  const dbf::Field* cierre = nullptr;
  const dbf::Field* cierremont = nullptr;
  const dbf::Field* cierrehora = nullptr;

  bool Find(const dbf::Table& table) {
    fecha = table.FindField("FECHA");
    abrehora = table.FindField("ABREHORA");
    abremonto = table.FindField("ABREMONTO");
    ingresos = table.FindField("INGRESOS");
    egresos = table.FindField("EGRESOS");
    numeromov = table.FindField("NUMEROMOV");
    cierre = table.FindField("CIERRE");
    cierremont = table.FindField("CIERREMONT");
    cierrehora = table.FindField("CIERREHORA");
    return fecha && abrehora && abremonto && ingresos && egresos && numeromov && cierre && cierremont && cierrehora;
  }
};

struct MovementFields {
  const dbf::Field* caja = nullptr;
  const dbf::Field* fecha = nullptr;
  const dbf::Field* hora = nullptr;
  const dbf::Field* numeromov = nullptr;
  const dbf::Field* monto = nullptr;
  const dbf::Field* movto = nullptr;
  const dbf::Field* concepto = nullptr;
  const dbf::Field* comprobant = nullptr;
  const dbf::Field* bneficiari = nullptr;
  const dbf::Field* comentario = nullptr;
  const dbf::Field* saldo = nullptr;
  const dbf::Field* status = nullptr;

  bool Find(const dbf::Table& table) {
    caja = table.FindField("CAJA");
    fecha = table.FindField("FECHA");
    hora = table.FindField("HORA");
    numeromov = table.FindField("NUMEROMOV");
    monto = table.FindField("MONTO");
    movto = table.FindField("MOVTO");
    concepto = table.FindField("CONCEPTO");
    comprobant = table.FindField("COMPROBANT");
    bneficiari = table.FindField("BNEFICIARI");
    comentario = table.FindField("COMENTARIO");
    saldo = table.FindField("SALDO");
    status = table.FindField("STATUS");
    return caja && fecha && hora && numeromov && monto && movto && concepto && comprobant && bneficiari &&
           comentario && saldo && status;
  }
};

bool ReadCents(const dbf::Field& field, std::string_view record, int64_t& cents) {
  return ParseCents(dbf::FieldBytes(field, record), int(field.decimals), cents);
}

bool PutCents(const dbf::Field& field, std::string& record, int64_t cents) {
  std::string text;
  if (!FormatCents(cents, field.length, field.decimals, text)) return false;
  dbf::PutFieldBytes(field, record, text);
  return true;
}

bool FitsIn(const dbf::Field& field, int64_t cents) { return FitsField(cents, field.length, field.decimals); }

bool PutDate(const dbf::Field& field, std::string& record, xbase::Date date) {
  dbf::CalendarDate calendar;
  xbase::SplitDate(date, calendar.year, calendar.month, calendar.day);
  return dbf::WriteDate(field, record, calendar).ok();
}

std::string EntryTime(const FundEntry& entry) { return entry.time.empty() ? TimeText() : entry.time; }

SaveResult Refused(const char* message, bool close_dialog) {
  SaveResult result;
  result.outcome = SaveOutcome::kRefused;
  result.message = message;
  result.close_dialog = close_dialog;
  return result;
}

// The user gave up a wait for a lock before anything was written.
SaveResult GivenUp() {
  SaveResult result;
  result.outcome = SaveOutcome::kGivenUp;
  return result;
}

SaveResult HeaderFailure() {
  SaveResult result;
  result.outcome = SaveOutcome::kFailed;
  result.message = kHeaderErrorText;
  result.close_dialog = true;
  return result;
}

// The box of a failed movement write, with the failure as the error text of the run time shows it.
SaveResult MovementFailure(const dbf::Status& status) {
  std::string caught;
  xbase::GuardedStep(
      [&] {
        xbase::FrameGuard frame("SAVEFUNDENTRY", __LINE__);
        xbase::Raise(xbase::ErrorCode::kWrite, "No se pudo grabar el movimiento de Fondo Fijo", status.ToString());
      },
      [&](const xbase::ErrorRef& error) { caught = ERRORCATCH(Value::FromObject(error)); });
  SaveResult result;
  result.outcome = SaveOutcome::kFailed;
  result.message = "Se Registr\xF3 un Error: \r\n" + caught +
                   "\r\nReportelo a su Administrador de Sistema.\r\nProceso Abortado.";
  result.close_dialog = true;
  return result;
}

// Puts the headers dataset's order back as it was, on every path.
class OrderGuard {
 public:
  explicit OrderGuard(TDBFDataSet& headers)
      : headers_(headers),
        previous_(headers.OrdSetFocus(Value::Text("Fecha"), {}, /*lError=*/false, /*lUpd=*/false, /*lTemp=*/true)) {}
  ~OrderGuard() {
    const Value previous = previous_.empty() ? Value::Number(0) : Value::Text(previous_);
    (void)headers_.OrdSetFocus(previous, {}, false, false, true);
  }
  OrderGuard(const OrderGuard&) = delete;
  OrderGuard& operator=(const OrderGuard&) = delete;
  bool ready() { return xbase::NameEqual()(headers_.OrdName(), "Fecha"); }

 private:
  TDBFDataSet& headers_;
  std::string previous_;
};

// The record of the period's header, 0 when there is none. requires: the order is Fecha.
uint32_t SeekHeader(TDBFDataSet& headers, const std::string& key) {
  if (!headers.Seek(Value::Text(key), /*lSoftSeek=*/false, /*lLast=*/false, false, /*lAll=*/true)) return 0;
  kit::XDbfDataSet& engine = headers.engine();
  return engine.Eof() ? 0 : engine.RecNo();
}

// Reads a header record as stored. kNone for a record that cannot be read or is deleted;
// kDamaged (with the field) for one whose fields this layout cannot hold.
PeriodRead ReadHeaderRecord(dbf::Table& table, uint32_t record_number, std::string& record) {
  PeriodRead read;
  HeaderFields fields;
  if (!fields.Find(table)) {
    read.state = PeriodRead::State::kDamaged;
    read.header.record = record_number;
    for (const char* name : {"FECHA", "ABREHORA", "ABREMONTO", "INGRESOS", "EGRESOS", "NUMEROMOV", "CIERRE", "CIERREMONT",
                             "CIERREHORA"}) {
      if (table.FindField(name) == nullptr) {
        read.field = name;
        break;
      }
    }
    return read;
  }
  if (!table.ReadRecord(record_number, record).ok()) return read;
  if (!record.empty() && record[0] == '*') return read;  // a deleted header is no header
  PeriodHeader& header = read.header;
  header.record = record_number;
  auto damaged = [&](const dbf::Field& field) {
    read.state = PeriodRead::State::kDamaged;
    read.field = field.name;
    return read;
  };
  dbf::CalendarDate date;
  if (!dbf::ReadDate(*fields.fecha, record, date).ok()) return damaged(*fields.fecha);
  header.date = xbase::MakeDate(date.year, date.month, date.day);
  read.date = header.date;
  int64_t count_cents = 0;
  if (!ReadCents(*fields.abremonto, record, header.opening_cents)) return damaged(*fields.abremonto);
  if (!ReadCents(*fields.ingresos, record, header.income_cents)) return damaged(*fields.ingresos);
  if (!ReadCents(*fields.egresos, record, header.expense_cents)) return damaged(*fields.egresos);
  if (!ReadCents(*fields.numeromov, record, count_cents)) return damaged(*fields.numeromov);
  if (!ReadCents(*fields.cierremont, record, header.closing_cents)) return damaged(*fields.cierremont);
  const std::optional<bool> closed = dbf::ReadLogical(*fields.cierre, record);
  header.count = count_cents / 100;
  header.closed = closed.value_or(false);
  read.state = PeriodRead::State::kFound;
  return read;
}

// What the period's movements hold, read under the header's lock.
struct PeriodMovements {
  xbase::Date latest;        // the latest FECHA (empty: none)
  int64_t last_number = 0;   // NUMEROMOV of the period's last movement in date order
  int64_t highest = 0;       // (full walk) the highest NUMEROMOV
  int64_t income_cents = 0;  // (full walk) MONTO of the "I" movements
  int64_t expense_cents = 0;
};

// Reads the period's movements in the tag Fecha, every row of the period whatever the dataset's
// scope and filter; the dataset's position, order, filter and scope come back. Without `full`
// only the period's last movement is read (a seek): its date is the latest, and, as every save
// dates its movement no earlier and appends it last, its number is the last one given. With
// `full` every movement is walked for the highest number and the totals.
PeriodMovements ReadPeriodMovements(TDBFDataSet& movements, const std::string& key, bool full) {
  PeriodMovements read;
  if (!movements.lOpen()) return read;
  kit::XDbfDataSet& engine = movements.engine();
  (void)movements.SaveState(/*lStopUpdateLinked=*/true);
  movements.ClearFilter(false, false);
  (void)movements.ClearScope(false);
  (void)movements.OrdSetFocus(Value::Text("Fecha"), {}, false, false);
  if (xbase::NameEqual()(movements.OrdName(), "Fecha")) {
    if (movements.Seek(Value::Text(key), false, /*lLast=*/true) && !engine.Eof()) {
      const Value date = engine.FieldGet("FECHA");
      if (date.is_date()) read.latest = date.date();
      const Value number = engine.FieldGet("NUMEROMOV");
      if (number.is_number()) read.last_number = int64_t(number.number());
    }
    if (full && movements.Seek(Value::Text(key), false)) {
      while (!engine.Eof()) {
        const Value date = engine.FieldGet("FECHA");
        if (!date.is_date() || !xbase::DateToKey(date.date()).starts_with(key)) break;
        if (read.latest.empty() || read.latest < date.date()) read.latest = date.date();
        const Value number = engine.FieldGet("NUMEROMOV");
        if (number.is_number()) read.highest = std::max(read.highest, int64_t(number.number()));
        const Value kind = engine.FieldGet("MOVTO");
        const int64_t cents = Cents(engine.FieldGet("MONTO"));
        if (kind.is_text() && kind.text() == "I") read.income_cents += cents;
        if (kind.is_text() && kind.text() == "E") read.expense_cents += cents;
        (void)engine.Skip(1);
      }
    }
  }
  (void)movements.RestoreState();
  return read;
}

// The opening entry: the period's header alone, under the file lock of FondFijo, so that the
// key is sought again and the header appended with no other station appending or locking.
SaveResult OpenPeriod(TDBFDataSet& headers, const FundEntry& entry, const std::string& key) {
  kit::XDbfDataSet& engine = headers.engine();
  dbf::Table& table = engine.indexed_table().table();
  HeaderFields fields;
  if (!fields.Find(table)) return HeaderFailure();
  if (!FitsIn(*fields.abremonto, entry.amount_cents)) return Refused(kOverflowText, false);

  std::string record = dbf::BlankRecord(table.header());
  const bool filled = PutDate(*fields.fecha, record, entry.date) && PutCents(*fields.abremonto, record, entry.amount_cents) &&
                      PutCents(*fields.ingresos, record, 0) && PutCents(*fields.egresos, record, 0) &&
                      PutCents(*fields.numeromov, record, 0);
  if (!filled) return HeaderFailure();
  dbf::PutFieldBytes(*fields.abrehora, record, EntryTime(entry));
  dbf::WriteLogical(*fields.cierre, record, false);

  if (!engine.FilLock()) return engine.last_given_up() ? GivenUp() : HeaderFailure();
  struct Unlock {
    kit::XDbfDataSet& engine;
    ~Unlock() { (void)engine.Unlock(); }
  } unlock{engine};

  if (const uint32_t existing = SeekHeader(headers, key); existing != 0) {
    SaveResult result = Refused(kOpenedElsewhereText, true);
    result.refresh_window = true;
    result.header_record = existing;
    const PeriodRead read = ReadHeaderRecord(table, existing, record);
    if (read.found()) result.balance_cents = read.header.balance_cents();
    return result;
  }
  uint32_t number = 0;
  // Under the file lock no other station appends: one try is enough.
  dbf::Status status = table.AppendRecord(record, number);
  if (status.ok()) {
    status = table.Flush();
    if (!status.ok()) (void)table.Delete(number);
  }
  if (!status.ok()) return HeaderFailure();
  engine.GoTo(number);

  SaveResult result;
  result.date = entry.date;
  result.outcome = SaveOutcome::kSaved;
  result.header_record = number;
  result.balance_cents = entry.amount_cents;
  return result;
}

// The movement: one critical section on the period's header record.
SaveResult RecordMovement(TDBFDataSet& headers, TDBFDataSet& movements, const FundEntry& entry,
                          const std::string& key) {
  kit::XDbfDataSet& header_engine = headers.engine();
  dbf::Table& header_table = header_engine.indexed_table().table();
  kit::XDbfDataSet& movement_engine = movements.engine();
  dbf::Table& movement_table = movement_engine.indexed_table().table();
  HeaderFields header_fields;
  MovementFields movement_fields;
  if (!header_fields.Find(header_table) || !movement_fields.Find(movement_table)) return HeaderFailure();
  if (!FitsIn(*movement_fields.monto, entry.amount_cents)) return Refused(kOverflowText, false);

  const uint32_t header_record = SeekHeader(headers, key);
  if (header_record == 0) return HeaderFailure();

  // 1. Lock the header; read it as stored once the lock is held.
  const HeaderLock header_lock(header_engine, header_record);
  if (!header_lock.held()) return header_lock.given_up() ? GivenUp() : HeaderFailure();
  std::string stored;
  PeriodRead read = ReadHeaderRecord(header_table, header_record, stored);
  if (read.damaged()) {
    read.date = entry.date;
    SaveResult result = Refused(DamagedHeaderText(read).c_str(), true);
    result.header_record = header_record;
    return result;
  }
  if (!read.found()) return HeaderFailure();
  PeriodHeader header = read.header;
  // The period's movements as stored: a movement saved by a station that stopped before its
  // header write is counted now, before a number is given.
  PeriodMovements period = ReadPeriodMovements(movements, key, /*full=*/false);
  if (period.last_number > header.count) {
    period = ReadPeriodMovements(movements, key, /*full=*/true);
    os::DebugOutput("Fondo Fijo: encabezado del periodo " + key + " al d\xED" "a con sus movimientos (" +
                    std::to_string(header.count) + " -> " + std::to_string(period.highest) + ")");
    header.count = period.highest;
    header.income_cents = period.income_cents;
    header.expense_cents = period.expense_cents;
  }
  // Never before the period's latest movement: the order by date is the order of the balances.
  const xbase::Date movement_date = !period.latest.empty() && entry.date < period.latest ? period.latest : entry.date;

  // 2. Refusals, nothing written.
  if (header.closed) {
    SaveResult result = Refused(kClosedText, true);
    result.balance_cents = header.balance_cents();
    result.header_record = header_record;
    return result;
  }
  const int64_t balance = header.balance_cents();
  if (!entry.income && entry.amount_cents > balance) {
    SaveResult result = Refused(kInvalidAmountText, false);
    result.balance_cents = balance;
    result.header_record = header_record;
    return result;
  }
  const int64_t number = header.count + 1;
  const int64_t income = header.income_cents + (entry.income ? entry.amount_cents : 0);
  const int64_t expense = header.expense_cents + (entry.income ? 0 : entry.amount_cents);
  const int64_t new_balance = balance + (entry.income ? entry.amount_cents : -entry.amount_cents);
  if (!FitsIn(*header_fields.ingresos, income) || !FitsIn(*header_fields.egresos, expense) ||
      !FitsIn(*header_fields.numeromov, number * 100) || !FitsIn(*movement_fields.numeromov, number * 100) ||
      !FitsIn(*movement_fields.saldo, new_balance)) {
    SaveResult result = Refused(kOverflowText, false);
    result.balance_cents = balance;
    result.header_record = header_record;
    return result;
  }

  // 3. The movement, then the header.
  std::string movement = dbf::BlankRecord(movement_table.header());
  dbf::PutFieldBytes(*movement_fields.caja, movement, entry.caja);
  dbf::PutFieldBytes(*movement_fields.hora, movement, EntryTime(entry));
  dbf::PutFieldBytes(*movement_fields.movto, movement, entry.income ? "I" : "E");
  dbf::PutFieldBytes(*movement_fields.concepto, movement, std::string_view(entry.concept_text).substr(0, 2));
  dbf::PutFieldBytes(*movement_fields.comprobant, movement, entry.receipt_type);
  dbf::PutFieldBytes(*movement_fields.bneficiari, movement, entry.beneficiary);
  dbf::PutFieldBytes(*movement_fields.status, movement, "A");
  const bool memo_comment = movement_fields.comentario->type == dbf::FieldType::kMemo;
  if (!memo_comment) dbf::PutFieldBytes(*movement_fields.comentario, movement, entry.comment);
  if (!PutDate(*movement_fields.fecha, movement, movement_date) ||
      !PutCents(*movement_fields.numeromov, movement, number * 100) ||
      !PutCents(*movement_fields.monto, movement, entry.amount_cents) ||
      !PutCents(*movement_fields.saldo, movement, new_balance)) {
    return HeaderFailure();
  }
  std::string updated = stored;
  if (!PutCents(*header_fields.ingresos, updated, income) || !PutCents(*header_fields.egresos, updated, expense) ||
      !PutCents(*header_fields.numeromov, updated, number * 100)) {
    return HeaderFailure();
  }

  // The append leaves the new record locked (so it can be taken back) until the end. Its wait
  // comes before anything is written and may be given up; the memo's comes after and is not.
  uint32_t movement_record = 0;
  dbf::Status status = movement_engine.RetryOnTable(
      [&] { return movement_table.AppendRecord(movement, movement_record); }, kit::LockSubject::Kind::kTable);
  if (status.kind() == dbf::ErrorKind::kGivenUp) return GivenUp();
  auto release_movement = [&] {
    if (movement_table.shared() && !movement_table.file_locked()) (void)movement_table.UnlockRecord(movement_record);
  };
  if (status.ok() && memo_comment && !entry.comment.empty()) {
    const size_t comment_index = size_t(movement_table.FieldIndex("COMENTARIO"));
    status = movement_engine.RetryOnTable(
        [&] { return movement_table.WriteMemo(movement_record, comment_index, entry.comment); },
        kit::LockSubject::Kind::kTable, /*may_give_up=*/false);
  }
  if (status.ok()) status = movement_table.Flush();
  if (!status.ok()) {
    if (movement_record != 0) {
      (void)movement_table.Delete(movement_record);
      (void)movement_table.Flush();
      release_movement();
    }
    return MovementFailure(status);
  }

  status = header_table.UpdateRecord(header_record, [&](std::string& record) {
    record = updated;
    return dbf::Status::Ok();
  });
  if (status.ok()) {
    status = header_table.Flush();
    // Not on the disk for sure: the header goes back to what it held, as the movement does.
    if (!status.ok()) {
      (void)header_table.UpdateRecord(header_record, [&](std::string& record) {
        record = stored;
        return dbf::Status::Ok();
      });
    }
  }
  if (!status.ok()) {
    (void)movement_table.Delete(movement_record);
    (void)movement_table.Flush();
    release_movement();
    return HeaderFailure();
  }
  release_movement();

  header_engine.GoTo(header_record);
  movement_engine.GoTo(movement_record);
  SaveResult result;
  result.outcome = SaveOutcome::kSaved;
  result.balance_cents = new_balance;
  result.header_record = header_record;
  result.movement_record = movement_record;
  result.number = number;
  result.date = movement_date;
  return result;
}

}  // namespace

SaveResult SaveFundEntry(TDBFDataSet& headers, TDBFDataSet& movements, const FundEntry& entry) {
  if (entry.amount_cents < 0) return Refused(kInvalidAmountText, false);
  if (!headers.lOpen() || (!entry.opening && !movements.lOpen()) || entry.date.empty()) return HeaderFailure();
  OrderGuard order(headers);
  if (!order.ready()) return HeaderFailure();
  const std::string key = PeriodKey(entry.date);
  return entry.opening ? OpenPeriod(headers, entry, key) : RecordMovement(headers, movements, entry, key);
}

PeriodRead ReadPeriodHeader(TDBFDataSet& headers, xbase::Date date) {
  PeriodRead read;
  read.date = date;
  if (!headers.lOpen() || date.empty()) return read;
  OrderGuard order(headers);
  if (!order.ready()) return read;
  const uint32_t record = SeekHeader(headers, PeriodKey(date));
  if (record == 0) return read;
  std::string bytes;
  read = ReadHeaderRecord(headers.engine().indexed_table().table(), record, bytes);
  if (read.date.empty() || read.damaged()) read.date = date;
  return read;
}

PeriodRead ReadPeriodHeader(TDBFDataSet& headers, uint32_t record) {
  if (!headers.lOpen()) return PeriodRead();
  std::string bytes;
  return ReadHeaderRecord(headers.engine().indexed_table().table(), record, bytes);
}

std::string DamagedHeaderText(const PeriodRead& read) {
  int year = 0, month = 0, day = 0;
  xbase::SplitDate(read.date, year, month, day);
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", day, month, year);
  return "El encabezado del periodo " + std::string(date) + " est\xE1 da\xF1" "ado (campo " +
         read.field + ").\r\nUse Normalizaci\xF3n de Datos.";
}

CloseResult ClosePeriod(TDBFDataSet& headers, xbase::Date date, std::string_view time) {
  CloseResult result;
  const PeriodRead found = ReadPeriodHeader(headers, date);
  if (!found.found()) {
    if (found.damaged()) result.outcome = CloseOutcome::kNotLocked;
    result.header = found.header;
    return result;
  }
  result.header = found.header;
  const uint32_t record = found.header.record;
  result.outcome = CloseOutcome::kNotLocked;
  kit::XDbfDataSet& engine = headers.engine();
  dbf::Table& table = engine.indexed_table().table();
  HeaderFields fields;
  if (!fields.Find(table)) return result;
  // The header's lock, the one a movement's save takes; what follows reads the record as stored
  // once it is held, with whatever another station wrote meanwhile.
  const HeaderLock header_lock(engine, record);
  if (!header_lock.held()) return result;
  std::string stored;
  const PeriodRead locked = ReadHeaderRecord(table, record, stored);
  if (!locked.found()) return result;
  result.header = locked.header;
  if (locked.header.closed) {
    result.outcome = CloseOutcome::kAlreadyClosed;
    return result;
  }
  // The three fields in one record write: the period is closed whole or not at all.
  std::string updated = stored;
  const int64_t balance = locked.header.balance_cents();
  if (!PutCents(*fields.cierremont, updated, balance)) return result;
  dbf::WriteLogical(*fields.cierre, updated, true);
  dbf::PutFieldBytes(*fields.cierrehora, updated, time);
  dbf::Status status = table.UpdateRecord(record, [&](std::string& bytes) {
    bytes = updated;
    return dbf::Status::Ok();
  });
  if (status.ok()) status = table.Flush();
  if (!status.ok()) {
    (void)table.UpdateRecord(record, [&](std::string& bytes) {
      bytes = stored;
      return dbf::Status::Ok();
    });
    return result;
  }
  engine.GoTo(record);
  result.header.closed = true;
  result.header.closing_cents = balance;
  result.outcome = CloseOutcome::kClosed;
  return result;
}

xbase::Date MovementDate(TDBFDataSet& movements, xbase::Date period_date) {
  if (period_date.empty()) return period_date;
  const PeriodMovements period = ReadPeriodMovements(movements, PeriodKey(period_date), /*full=*/false);
  return !period.latest.empty() && period_date < period.latest ? period.latest : period_date;
}

}  // namespace funds
