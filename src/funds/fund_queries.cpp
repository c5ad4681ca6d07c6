/*
 * Builds the rows and captions of the fund's queries: movements listed by concept, sums by concept
 * over a date range, the concept pick lists and the period's balance titles. Both movement queries
 * first put the movements on tag Fecha, scoped to the range's date keys. They then walk forward to
 * Eof, filtering by the concept key as stored. Concept descriptions come through one ConceptNames
 * cache per query, so each key is looked up once. Amounts stay Values in the rows, except group
 * totals, which are summed in cents and converted back once.
 */
#include "funds/fund_queries.h"

#include <map>
#include <set>
#include <string_view>

#include "funds/concept_rules.h"
#include "funds/fund_period.h"
#include "helpers/vtoolsdate.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/names.h"
#include "screen/data/tdbfdataset.h"

namespace {

using xbase::Value;

// Any non-text value, nil included, reads as empty text.
std::string QueryText(const Value& value) { return value.is_text() ? value.text() : std::string(); }

// The text without its trailing blanks (Trim).
std::string TrimmedRight(const Value& value) { return std::string(xbase::TrimRightBlanks(QueryText(value))); }

// Puts the movements on the tag Fecha, scoped to the range, on the first row. False when the
// range is empty (an end before the start) or the order cannot be had.
bool ScopeMovements(TDBFDataSet& movements, const funds::QueryRange& range) {
  if (!movements.lOpen()) return false;
  // An end before the start is an empty range; with no end the scope is the start day alone.
  if (range.end && *range.end < range.start) return false;
  movements.ClearScope(false);
  movements.OrdSetFocus(Value::Text("Fecha"), {}, false, false);
  // A failed switch to the date order ends the query with no rows, since the scope keys are date
  // keys.
  if (!xbase::NameEqual()(movements.OrdName(), "Fecha")) return false;
  const std::string top = xbase::DateToKey(range.start);
  const std::string bottom = range.end ? xbase::DateToKey(*range.end) : top;
  movements.SetScope(Value::Text(top), Value::Text(bottom), true, false);
  return true;
}

// BUSCACONCEPTO of each key once: a long range meets the same few concepts again and again.
class ConceptNames {
 public:
  explicit ConceptNames(TDBFDataSet& concepts) : concepts_(concepts) {}
  const Value& Of(const std::string& key) {
    auto found = names_.find(key);
    // Cached keys answer from the map; std::map never moves its nodes, so the returned reference
    // stays valid as later keys are added.
    if (found != names_.end()) return found->second;
    // With the concepts table closed the name is just the key in parentheses.
    Value name = concepts_.lOpen() ? BUSCACONCEPTO(Value::Text(key), Value::FromObject(concepts_.shared_from_this()))
                                   : Value::Text("(" + key + ") ");
    return names_.emplace(key, std::move(name)).first->second;
  }

 private:
  TDBFDataSet& concepts_;
  std::map<std::string, Value> names_;
};

// Walks the fund concepts from the first in key order.
template <class Visit>
void EachConcept(TDBFDataSet& concepts, Visit visit) {
  if (!concepts.lOpen()) return;
  kit::XDbfDataSet& engine = concepts.engine();
  // Walks in whatever order the concepts dataset has, and leaves it at Eof.
  for (engine.GoTop(); !engine.Eof(); engine.Skip(1)) visit(engine);
}

}  // namespace

namespace funds {

std::string QueryDateLine(const QueryRange& range) {
  const std::string start = VDTOSTR(Value::FromDate(range.start));
  // A single day prints alone; a range reads "de <start> al <end>".
  if (!range.end) return start;
  return "de " + start + " al " + VDTOSTR(Value::FromDate(*range.end));
}

Value QueryDateHeader(const QueryRange& range) {
  // One day heads the report as a date value, a range as text.
  return range.end ? Value::Text(QueryDateLine(range)) : Value::FromDate(range.start);
}

std::vector<std::string> ConceptListEntries(TDBFDataSet& concepts) {
  // The all-concepts entry is always first, even when the table is closed.
  std::vector<std::string> entries{kAllConcepts};
  EachConcept(concepts, [&](kit::XDbfDataSet& row) {
    std::string description = TrimmedRight(row.FieldGet("DESCRIP"));
    // The description is padded or cut to exactly 20 characters so the list entries line up.
    description.resize(20, ' ');
    entries.push_back(QueryText(row.FieldGet("CLAVE")) + ": " + description);
  });
  return entries;
}

std::vector<ConceptLeaf> ConceptTreeLeaves(TDBFDataSet& concepts) {
  std::vector<ConceptLeaf> leaves;
  EachConcept(concepts, [&](kit::XDbfDataSet& row) {
    // Concepts with STATUS "B" get no leaf.
    if (QueryText(row.FieldGet("STATUS")) == "B") return;
    const std::string key = QueryText(row.FieldGet("CLAVE"));
    leaves.push_back({key, key + "- " + TrimmedRight(row.FieldGet("DESCRIP"))});
  });
  return leaves;
}

QueryRows MovementsByConcept(TDBFDataSet& movements, TDBFDataSet& concepts, const QueryRange& range,
                             const std::optional<std::string>& concept_key) {
  QueryRows rows;
  if (!ScopeMovements(movements, range)) return rows;
  ConceptNames names(concepts);
  kit::XDbfDataSet& engine = movements.engine();
  for (; !engine.Eof(); engine.Skip(1)) {
    const std::string key = QueryText(engine.FieldGet("CONCEPTO"));
    // With no concept key every movement in the range is listed.
    if (concept_key && key != *concept_key) continue;
    const Value amount = engine.FieldGet("MONTO");
    const std::string kind = QueryText(engine.FieldGet("MOVTO"));
    // The income and expense columns take MONTO only for their own kind, "I" or "E"; any other
    // kind leaves both blank. SALDO is copied as stored.
    rows.push_back({Value::Text(""), engine.FieldGet("FECHA"), engine.FieldGet("HORA"), names.Of(key),
                    Value::Text(TrimmedRight(engine.FieldGet("COMPROBANT"))),
                    Value::Text(TrimmedRight(engine.FieldGet("BNEFICIARI"))),
                    Value::Text(TrimmedRight(engine.FieldGet("COMENTARIO"))), kind == "I" ? amount : Value::Text(""),
                    kind == "E" ? amount : Value::Text(""), engine.FieldGet("SALDO")});
  }
  return rows;
}

std::vector<std::string> PeriodTitles(const PeriodRead& read) {
  PeriodHeader header;
  // With no header found, the titles show the zeros of a default header.
  if (read.found()) header = read.header;
  // An open period has no final balance yet: its current one is printed, under a label that
  // says so.
  const std::string last = header.closed ? "  Saldo Final: ||" + TotalText(header.closing_cents)
                                         : " Saldo Actual: ||" + TotalText(header.balance_cents());
  return {"Saldo Inicial: ||" + TotalText(header.opening_cents), "     Ingresos: ||" + TotalText(header.income_cents),
          "      Egresos: ||" + TotalText(header.expense_cents), last};
}

QueryRows SumsByConcept(TDBFDataSet& movements, TDBFDataSet& concepts, const QueryRange& range,
                        const std::vector<std::string>& keys, bool detail) {
  struct Group {
    Value date, comment;
    int64_t cents = 0;
    QueryRows details;
  };
  QueryRows rows;
  // No ticked keys or an unusable range give no rows.
  if (keys.empty() || !ScopeMovements(movements, range)) return rows;
  // Keys as stored; the map keeps them in ascending order.
  std::map<std::string, Group> groups;
  const std::set<std::string> ticked(keys.begin(), keys.end());
  kit::XDbfDataSet& engine = movements.engine();
  for (; !engine.Eof(); engine.Skip(1)) {
    const std::string key = QueryText(engine.FieldGet("CONCEPTO"));
    if (ticked.find(key) == ticked.end()) continue;
    const Value amount = engine.FieldGet("MONTO");
    // The first movement of a key, in date order, gives its group the date and comment.
    auto [at, added] = groups.try_emplace(key);
    Group& group = at->second;
    if (added) {
      group.date = engine.FieldGet("FECHA");
      group.comment = Value::Text(TrimmedRight(engine.FieldGet("COMENTARIO")));
    }
    // Summed in cents so many amounts add exactly: 10.00 and 2.50 give 1250, shown as 12.5 with
    // two decimals.
    group.cents += Cents(amount);
    if (detail) {
      group.details.push_back({Value::Text(""), engine.FieldGet("FECHA"),
                               Value::Text("     " + TrimmedRight(engine.FieldGet("COMPROBANT"))),
                               Value::Text(TrimmedRight(engine.FieldGet("BNEFICIARI"))),
                               Value::Text(TrimmedRight(engine.FieldGet("COMENTARIO"))), amount, Value::Text(key)});
    }
  }
  ConceptNames names(concepts);
  for (auto& [key, group] : groups) {
    // Each group row is followed at once by its detail rows, and both carry the key in their last
    // cell.
    rows.push_back({Value::Text(""), group.date, names.Of(key), Value::Text(""), group.comment,
                    Value::Number(double(group.cents) / 100.0, 2), Value::Text(key)});
    for (auto& row : group.details) rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace funds
