#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "funds/fund_entry.h"
#include "platform/xbase/value.h"

class TDBFDataSet;

// The fund's period rules, without widgets: the row of period tabs, a period's totals, closing a
// period, verifying movements, the voucher's data, the cancellation of a movement and the
// printer and format accessors. The fund window and the movement dialog call them on their own
// datasets; every write locks only the record it changes, for the length of that write.
//
// Datasets: `headers` is a dataset of FondFijo and `movements` one of FondFMov, both ordered by
// their tag Fecha (the first tag, so a fresh open or clone is); `concepts` one of Concepto on its
// tag FondoFijo. Texts are code-page-1252 bytes.

namespace funds {

// --- Money ---

// A field's amount as a dataset reads it (a number with two decimals) in cents, rounded to the
// nearest cent; anything that is not a number counts as 0.
int64_t Cents(const xbase::Value& amount);
// The totals panel's text of an amount: the picture "999,999,999.99", 14 characters, blank filled
// on the left (AmountText in that width).
std::string TotalText(int64_t cents);

// --- Period tabs ---

// Whether periods last a calendar month (CONFIG_TipoCaja 2); any other setting means a day, as
// PeriodKey reads it.
bool MonthlyPeriods();

// One tab of the fund window's row: caption, image (3 a day, 4 a month, 5 a year), the key
// prefix of its movements (DtoS: "yyyymmdd", "yyyymm" or "yyyy") and the date it stands for
// (empty for a year).
struct PeriodTab {
  std::string caption;
  int image = 0;
  std::string key;
  xbase::Date date;
};

// Whether movements exist for a key prefix.
using KeyTest = std::function<bool(const std::string& key)>;

// A seek of `key` on the tag Fecha of `movements`, which is left where the seek put it.
bool MovementsExist(TDBFDataSet& movements, const std::string& key);

// The tabs for the working date `working`, in order:
//   1. daily periods: "Hoy" (the working date), then each earlier day of the month, latest
//      first, that has movements, captioned with its day number ("3");
//   2. months, captioned with their Spanish names: from the start month back to January of its
//      year, each that has movements, and in monthly periods the working month always, first.
//      The start month is the working month (monthly) or the month before it (daily), December
//      included (daily periods in January: the months of the year before). A month's date is the
//      working date's day in that month, clamped to the month's last day;
//   3. the working year always, then each earlier year while it has movements (the first year
//      without movements ends the list).
// The debug output receives the key of each month looked at.
std::vector<PeriodTab> PeriodTabs(xbase::Date working, bool monthly, const KeyTest& exists);

// --- A period's totals ---

// Whether a tab of key prefix `key` shows several periods: a month or a year in daily periods,
// a year in monthly ones.
bool SpansPeriods(std::string_view key, bool monthly);

// The totals of the periods whose key begins with `key` (a tab that spans several periods), from
// their headers, in cents. A header that cannot be read stops the sum: `damaged` says which.
struct PeriodSums {
  int64_t income_cents = 0;
  int64_t expense_cents = 0;
  PeriodRead damaged;  // state kDamaged when a header could not be read
};
PeriodSums SumPeriods(TDBFDataSet& headers, std::string_view key);

// Whether a period holds only its opening amount: no movement counted, income and expense 0.
// A tab that spans several periods shows no row of it.
inline bool OpeningOnly(const PeriodHeader& header) {
  return header.count == 0 && header.income_cents == 0 && header.expense_cents == 0;
}
// The first period, in date order, among those whose key begins with `key` (a tab that spans
// several periods), that is open and holds only its opening amount: found with its header, or
// none. A header that cannot be read ends the search (state kDamaged).
PeriodRead FirstOpenOpeningOnly(TDBFDataSet& headers, std::string_view key);

// The closing button's caption for a period: "CERRADA" when closed, else "Cerrar Caja".
std::string_view CloseCaption(const PeriodHeader& header);
// The question asked before closing a period from a tab that shows several: the period (its
// day, "dd/mm/yyyy", or in monthly periods its month and year) and its opening, income, expense
// and final amounts, one a line. Code-page-1252 bytes.
std::string CloseQuestion(const PeriodHeader& header, bool monthly);
// Whether the period may be closed: it has a header and that header is open.
inline bool MayClose(const PeriodHeader& header) { return header.record != 0 && !header.closed; }

// --- Closing ---

enum class CloseOutcome {
  kClosed,         // this call closed it
  kAlreadyClosed,  // found closed under the lock (another station closed it meanwhile): untouched
  kNoHeader,       // the period has no header
  kNotLocked,      // the header's lock could not be had, or its record not read: untouched
};
struct CloseResult {
  CloseOutcome outcome = CloseOutcome::kNoHeader;
  // The header as stored once locked (after the write when closed).
  PeriodHeader header;
};

// Closes the period of `date` under the header's record lock: with the header's values as
// stored once the lock is held, CIERRE .T., CIERREHORA `time` ("hh:mm:ss") and CIERREMONT
// ABREMONTO + INGRESOS - EGRESOS, the three in one record write, flushed; then the lock is
// released. A header that cannot be read is not touched (kNotLocked). A header found closed is left as
// it is. The movement save takes the same lock; locks go FondFijo first, then FondFMov.
CloseResult ClosePeriod(TDBFDataSet& headers, xbase::Date date, std::string_view time);
// The same at the current time.
CloseResult ClosePeriod(TDBFDataSet& headers, xbase::Date date);

// The current time as the tables store it, "hh:mm:ss".
std::string TimeText();

// --- Verifying ---

// Sets VERIFICADO of record `record` true in its own locked edit (a record found verified once
// locked is not written again). Leaves `movements` on the record. False when the record does not
// exist or its lock could not be had.
bool VerifyMovement(TDBFDataSet& movements, uint32_t record);

// Verifies every movement not yet verified among the tab's rows in date order (tag Fecha, equal
// dates in the order of recording, limited to the tab's key prefix `scope` and the dataset's
// filter), whatever order the grid shows, from the first row of the clicked movement's month
// (the tab's first row when the month begins before it) through the clicked record `record`,
// and never past it. Each row is verified in its own locked edit. The dataset comes back to its
// position, order, filter and scope; its linked controls do not follow the walk. Answers the
// rows written; a row whose lock could not be had is passed over.
uint32_t VerifyThrough(TDBFDataSet& movements, uint32_t record, std::string_view scope);

// --- Voucher ---

// How the fund's vouchers print, from the printer assignment (LPT_FondoFijo) and the format
// assignment (FORMS_FondoFijo).
struct VoucherPrinter {
  std::string printer;  // field 1, as stored
  bool preview = true;  // field 2 is "Sí"; no second field: direct printing
  int copies = 1;       // field 3; 1 when missing, not a number or below 1
};
// `assignment` is the setting: a ";" list text, a list of texts, or nil (missing: "" and "Sí").
VoucherPrinter ReadVoucherPrinter(const xbase::Value& assignment);
// The script of the format assignment (its first ";" field); "ComprobanteFondoFijo.v" when the
// setting is missing or not text.
std::string VoucherScript(const xbase::Value& assignment);

// What the voucher of a movement prints: the printer, script, stamp and job title, and the
// document data object's eight members.
struct VoucherData {
  VoucherPrinter printer;
  std::string script;
  std::string stamp;  // Sellos_Cancelado when STATUS is "C"; "" otherwise
  std::string job_title = "Fondo Fijo: ";  // then "Comprobante " and the movement's number
  // oDocumento
  std::string cFolio;  // NUMEROMOV right-aligned in 10 characters
  xbase::Date dFecha;
  std::string cHora;
  std::string cBeneficiario;
  std::string cTipoDocumento;
  std::string cConcepto;  // "(" key ") " description (BUSCACONCEPTO), as the grid shows it
  std::string mComentario;
  int64_t nMonto = 0;  // cents
};
// The voucher of the current movement of `movements`, with the settings LPT_FondoFijo,
// FORMS_FondoFijo and Sellos_Cancelado; the concept's text is BUSCACONCEPTO on `concepts`.
VoucherData BuildVoucher(TDBFDataSet& movements, TDBFDataSet& concepts);

// --- Settings accessors ---

// A callable value over the settings member `member` for the quick printer and format changes:
// called without an argument it answers the member ("" while it does not exist); called with one
// it assigns it, adding the member when missing, and answers it. Nothing is written to a file.
xbase::Value SettingAccessor(std::string member);

// --- Cancellation ---

inline constexpr std::string_view kNoPermissionText =
    "No cuenta con permiso a esta opci\xF3n.\r\nConsulte a su Administrador de Sistema.";

enum class CancelOutcome {
  kCancelled,
  kAlreadyCancelled,  // STATUS was "C" once locked: untouched
  kNoPermission,      // a user of the general level: nothing happens
  kNoRecord,          // the dataset stands on no record
  kNotLocked,
};
// Cancels the current movement: STATUS "C" in a locked edit, the totals and balances untouched.
// `general_user` is whether the logged-in user is of the general level.
CancelOutcome CancelMovement(TDBFDataSet& movements, bool general_user);

}  // namespace funds
