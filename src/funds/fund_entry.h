#pragma once

#include <cstdint>
#include <string>

#include "platform/xbase/value.h"

class TDBFDataSet;

// The save of one fund entry, without a window: the movement dialog calls it, and so do the tests
// and the benchmark, from one process or several at once.
//
// A period (a day or a month, see PeriodKey) has at most one header in FondFijo, found by seeking
// its key on the tag Fecha; its movements lie in FondFMov. The first entry of a period opens it:
// it appends the header alone (FECHA, ABREHORA, ABREMONTO; totals and count 0, not closed). Every
// later entry is an income or expense movement, saved as one critical section on the header:
//   1. the header record is locked and read again as stored;
//   2. a closed period, or an expense above the balance as read, is refused, nothing written;
//   3. the movement is appended with NUMEROMOV = count + 1 and SALDO = ABREMONTO + INGRESOS -
//      EGRESOS after it, FECHA never earlier than the latest FECHA among the period's movements
//      (so that the order by date is the order of the running balance), the header's total and
//      count are written, both tables flushed, the lock released.
// A station killed between the movement's flush and the header's write leaves a movement the
// header does not count: the next save, under the lock, finds the period's movements numbered
// past the header's count and first brings the header up to date from the movements (count,
// income and expense; a debug line says so), so no number is used twice.
// A failed append leaves the header untouched; a failed header write deletes the new movement
// again: the period stays as it was. The opening holds the file lock of FondFijo across "seek the
// key again, append, flush", so two stations opening a period at once write one header. Locks are
// taken in one order, FondFijo before FondFMov (the movements' append lock), and closing a period
// takes the same header record lock, so a period is closed either before an entry or after it,
// never in between.
//
// Money travels in whole cents (fund_money.h). Texts are code-page 1252 bytes, as stored.

namespace funds {

// What the movement dialog hands over.
struct FundEntry {
  xbase::Date date;          // the dialog's period date: FECHA of the header or movement
  std::string caja = "  ";   // CAJA, the fund code
  bool opening = false;      // lInicio: no header when the dialog opened, this entry opens it
  bool income = true;        // "Ingreso" (MOVTO "I") or "Egreso" ("E")
  int64_t amount_cents = 0;  // MONTO, or ABREMONTO of the opening
  std::string concept_text;  // the concept list's text; its first two characters are stored
  std::string receipt_type;  // COMPROBANT, the receipt-type list's text
  std::string beneficiary;   // BNEFICIARI, the beneficiary list's text
  std::string comment;       // COMENTARIO
  std::string time;          // HORA / ABREHORA "hh:mm:ss"; empty: the current time
};

enum class SaveOutcome {
  kSaved,    // written and flushed
  kRefused,  // nothing written; show `message`
  kFailed,   // nothing written (what was written is taken back); show `message`
  kGivenUp,  // nothing written: the user gave up waiting for a lock another station holds;
             // nothing to show, the dialog stays open
};

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::kFailed;
  // The box to show for a refusal or failure (code page 1252); empty when saved:
  //   "La Caja ya se encuentra Cerrada."                        refused, the dialog closes
  //   "El Monto no es Válido."                                  refused, the dialog stays open
  //   "El Monto excede la capacidad de la Caja."                refused, the dialog stays open
  //   "La Caja ya fue abierta desde otra estación.\r\nRegistre el monto como un movimiento."
  //                                                             refused, the dialog closes and
  //                                                             the fund window refreshes
  //   "Error al Grabar Fondo Fijo"                              failed at the header
  //   "Se Registró un Error: \r\n" + ERRORCATCH text + "\r\nReportelo a su Administrador de
  //   Sistema.\r\nProceso Abortado."                            failed at the movement's append
  std::string message;
  // Whether the dialog closes after the box (a closed period, a period opened elsewhere, a
  // failure); false for the amount refusals, after which "&Aceptar" may be pressed again.
  bool close_dialog = false;
  // The fund window should show the period afresh (a header now exists that it did not show).
  bool refresh_window = false;
  // The period's balance: after the save, or as read under the lock when refused (0 when no
  // header was read). The dialog shows it in its balance edit.
  int64_t balance_cents = 0;
  // The record numbers written: the header's, and the new movement's (0 for the opening). After
  // a save the headers dataset stands on the header and the movements dataset on the movement.
  uint32_t header_record = 0;
  uint32_t movement_record = 0;
  // NUMEROMOV of the new movement (0 for the opening).
  int64_t number = 0;
  // FECHA as stored: the entry's date, or the period's latest movement's when that is later.
  xbase::Date date;
};

// Saves `entry` into the period of entry.date: opens it when entry.opening, else records the
// movement. `headers` is a shared open of FondFijo, `movements` of FondFMov (the fund window's
// clones; they must have their production indexes). Locks wait with each dataset's data-source
// time-out. The headers dataset's order is put back as it was; its record and the movements'
// record move as SaveResult says (on a refusal or failure they may stand elsewhere).
SaveResult SaveFundEntry(TDBFDataSet& headers, TDBFDataSet& movements, const FundEntry& entry);

// A period header as stored, money in cents.
struct PeriodHeader {
  uint32_t record = 0;
  xbase::Date date;            // FECHA
  int64_t opening_cents = 0;   // ABREMONTO
  int64_t income_cents = 0;    // INGRESOS
  int64_t expense_cents = 0;   // EGRESOS
  int64_t count = 0;           // NUMEROMOV
  bool closed = false;         // CIERRE
  int64_t closing_cents = 0;   // CIERREMONT
  int64_t balance_cents() const { return opening_cents + income_cents - expense_cents; }
};

// How a period's header reads: none, found (as stored, money exactly, the count with it), or
// damaged (a field holds what this table's layout cannot hold: stars in a number, another
// program's layout): then `field` names the first field that cannot be read.
struct PeriodRead {
  enum class State { kNone, kFound, kDamaged };
  State state = State::kNone;
  PeriodHeader header;  // kFound: the header; kDamaged: its record number (and date, when readable)
  std::string field;    // kDamaged: the field's name ("INGRESOS")
  xbase::Date date;     // the period date asked (or the header's FECHA when read by record)
  bool found() const { return state == State::kFound; }
  bool damaged() const { return state == State::kDamaged; }
};

// The one reader of a period header: seeks the header of the period of `date` on the tag Fecha
// of `headers` (the order is put back) and reads its record from the file, not from the
// dataset's copy. A deleted record is no header.
PeriodRead ReadPeriodHeader(TDBFDataSet& headers, xbase::Date date);
// The same for record `record` of FondFijo.
PeriodRead ReadPeriodHeader(TDBFDataSet& headers, uint32_t record);

// The box of a damaged header: "El encabezado del periodo <dd/mm/yyyy> está dañado (campo
// <field>).\r\nUse Normalización de Datos." (code page 1252).
std::string DamagedHeaderText(const PeriodRead& read);

// The date a new movement of the period of `period_date` will carry: that date, or the latest
// FECHA among the period's movements when it is later (the dialog's "Fecha:" shows it; the save
// decides again under the header's lock). `movements` keeps its position, order, filter and scope.
xbase::Date MovementDate(TDBFDataSet& movements, xbase::Date period_date);


}  // namespace funds
