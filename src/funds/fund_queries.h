#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "funds/fund_entry.h"
#include "platform/xbase/value.h"

class TDBFDataSet;

// The fund's two queries, without widgets: the movements of one day or a range of days (all
// concepts or one), and the sums by concept of the ticked concepts (optionally each followed by
// its movements). The query windows call them on their own clones; the tests and the benchmark
// on plain opens.
//
// Datasets: `movements` is a dataset of FondFMov, `concepts` one of Concepto on its tag FondoFijo
// (fund concepts, type "H", not deleted, in key order), `headers` one of FondFijo. Texts are
// code-page-1252 bytes. The movements' order becomes Fecha and their scope the range asked;
// neither the movements' kind nor their status is looked at: cancelled movements are listed
// and summed like active ones.

namespace funds {

// One day (no end) or the days from `start` to `end`, both included. An end before the start
// finds nothing.
struct QueryRange {
  xbase::Date start;
  std::optional<xbase::Date> end;
};

// The second header line of a query's report: "de " + start + " al " + end, or the start alone;
// dates as VDTOSTR writes them by default.
std::string QueryDateLine(const QueryRange& range);
// That line as the report holds it: for one day the date itself (the report prints it as
// QueryDateLine does, and a workbook takes it as a date), else QueryDateLine's text.
xbase::Value QueryDateHeader(const QueryRange& range);

// --- Concepts ---

// The concept list of the query by concept: "Todos", then for each fund concept (any status) its
// key as stored, ": " and its description trimmed and filled with blanks to 20 characters.
std::vector<std::string> ConceptListEntries(TDBFDataSet& concepts);
inline constexpr char kAllConcepts[] = "Todos";

// A concept offered in the tree of the sums: its key as stored (the item's Cargo) and its text,
// key + "- " + trimmed description. Concepts whose STATUS is "B" are left out.
struct ConceptLeaf {
  std::string key;
  std::string text;
};
std::vector<ConceptLeaf> ConceptTreeLeaves(TDBFDataSet& concepts);

// --- The query by concept ---

using QueryRows = std::vector<std::vector<xbase::Value>>;

// The rows of the query by concept, in date order (equal dates in the order of recording): for
// each movement in the range whose CONCEPTO is `concept_key` (the list text's first two
// characters; none: every concept), ten values: "" (Folio), FECHA, HORA, BUSCACONCEPTO of
// CONCEPTO ("(" key ") " description), trimmed COMPROBANT, BNEFICIARI and COMENTARIO, MONTO for
// an income (else ""), MONTO for an expense (else ""), SALDO.
QueryRows MovementsByConcept(TDBFDataSet& movements, TDBFDataSet& concepts, const QueryRange& range,
                             const std::optional<std::string>& concept_key);

// The four title lines of the query by concept's report with every concept: "Saldo Inicial: ||",
// "     Ingresos: ||", "      Egresos: ||", each followed by its amount in the picture
// "999,999,999.99" (ABREMONTO, INGRESOS, EGRESOS), and last, once closed, "  Saldo Final: ||"
// with CIERREMONT, while open " Saldo Actual: ||" with ABREMONTO + INGRESOS - EGRESOS; every
// amount 0 without a header (or with one that cannot be read).
std::vector<std::string> PeriodTitles(const PeriodRead& read);

// --- The sums by concept ---

// Position of the concept key in a row of the sums (1-based); the grid shows the six before it.
inline constexpr size_t kSumKeyElement = 7;

// The rows of the sums: for each ticked key (compared with CONCEPTO as stored, trailing blanks
// included) that has movements in the range, in ascending key order, a total row {"", the date
// of its first movement, BUSCACONCEPTO of the key, "", the first movement's trimmed comment, the
// sum of its amounts, key}; with `detail` it is followed by a row per movement in the order met
// {"", FECHA, 5 blanks + trimmed COMPROBANT, trimmed BNEFICIARI, trimmed COMENTARIO, MONTO, key}.
// The sums are added in whole cents. No key ticked: no rows.
QueryRows SumsByConcept(TDBFDataSet& movements, TDBFDataSet& concepts, const QueryRange& range,
                        const std::vector<std::string>& keys, bool detail);

}  // namespace funds
