// The rules of the list windows that need no window: index tab cargo, panel texts, the saved
// column view and a column's total.
#include <cmath>
#include <mutex>

#include <QStringList>

#include "admin/vmaintenance.h"
#include "helpers/printer_assignment.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/registry.h"
#include "platform/xbase/text1252.h"
#include "screen/data/tdbfdataset.h"

using xbase::Value;

// Text cargo is a filter. An array whose first item is text names a tag. With exactly two items
// the second is the scope, kept as any Value. With three or more items a text third item is the
// filter and no scope is read. For example, {"NOMBRE", 5} gives tag and scope, and {"NOMBRE", 5,
// "X>1"} gives tag and filter. Any other shape stays kNone.
TabCargo ReadTabCargo(const Value& cargo) {
  TabCargo read;
  if (cargo.is_text()) {
    read.kind = TabCargo::Kind::kFilter;
    read.filter = cargo.text();
    return read;
  }
  if (!cargo.is_array() || cargo.array().empty() || !cargo.array()[0].is_text()) return read;
  const xbase::Array& items = cargo.array();
  read.kind = TabCargo::Kind::kTag;
  read.tag = items[0].text();
  if (items.size() == 2) read.scope = items[1];
  if (items.size() >= 3 && items[2].is_text()) read.filter = items[2].text();
  return read;
}

bool ApplyTabCargo(TDBFDataSet& dataset, const TabCargo& cargo, bool quiet) {
  // On a closed dataset only tag cargo fails, because no order can be set; none and filter cargo
  // report success.
  if (!dataset.lOpen()) return cargo.kind != TabCargo::Kind::kTag;
  switch (cargo.kind) {
    case TabCargo::Kind::kNone:
      return true;
    case TabCargo::Kind::kFilter:
      (void)dataset.ClearScope(false);
      (void)dataset.SetFilter(cargo.filter, true, false);
      return true;
    case TabCargo::Kind::kTag:
      break;
  }
  (void)dataset.SetFilter("", false, false);
  (void)dataset.ClearScope(false);
  (void)dataset.OrdSetFocus(Value::Text(cargo.tag), {}, !quiet, false);
  // Success is judged by comparing the resulting order name with the requested tag through
  // NameEqual. The scope is applied only when that focus took, with the same value as both bounds.
  // The filter is applied either way.
  const bool indexed = xbase::NameEqual()(dataset.OrdName(), cargo.tag);
  if (indexed && cargo.scope) dataset.SetScope(*cargo.scope, *cargo.scope, false, false);
  if (!cargo.filter.empty()) (void)dataset.SetFilter(cargo.filter, false, false);
  dataset.engine().GoTop();
  return indexed;
}

double ColumnTotal(TDBFDataSet& dataset, std::string_view field, const std::function<double()>& amount,
                   const std::function<void()>& step, int decimals) {
  // A closed dataset totals 0 and leaves its state untouched.
  if (!dataset.lOpen()) return 0;
  (void)dataset.SaveState(true);
  // With decimals of 0 or more, each value is rounded to whole units of 10^-decimals and the units
  // are summed as integers. For decimals 2, the values 0.1 and 0.2 add 10 and 20 units, giving
  // exactly 0.3. Negative decimals sum the raw doubles.
  const double scale = decimals >= 0 ? std::pow(10.0, decimals) : 1.0;
  double total = 0;
  int64_t units = 0;
  try {
    kit::XDbfDataSet& engine = dataset.engine();
    engine.GoTop();
    while (!engine.Eof()) {
      // `step` runs for each record before its value is read. `amount`, when set, replaces the
      // stored field; a non-number field counts 0.
      if (step) step();
      double value = 0;
      if (amount) {
        value = amount();
      } else {
        const Value stored = engine.FieldGet(field);
        if (stored.is_number()) value = stored.number();
      }
      // NaN and infinities contribute 0, so one bad value cannot poison the sum.
      if (!std::isfinite(value)) value = 0;
      if (decimals >= 0) {
        units += std::llround(value * scale);
      } else {
        total += value;
      }
      (void)engine.Skip(1);
    }
  } catch (...) {
    (void)dataset.RestoreState();
    throw;
  }
  (void)dataset.RestoreState();
  return decimals >= 0 ? double(units) / scale : total;
}

// For example, position 3 gives "SHOWNCOL3".
std::string ShownValueFieldName(int position) { return "SHOWNCOL" + std::to_string(position); }

namespace {

// The comparison sign that leads a typed text ("" for none).
std::string_view TypedSign(std::string_view typed, bool allow_unequal) {
  // Two-character signs are tried before one-character ones, so "<=5" is not read as "<" followed
  // by "=5".
  for (std::string_view sign : {"<>", "<=", ">=", "<", ">"}) {
    if (sign == "<>" && !allow_unequal) continue;
    if (typed.starts_with(sign)) return sign;
  }
  return {};
}

template <class T>
bool Compares(const T& left, std::string_view sign, const T& right) {
  if (sign == "<") return left < right;
  if (sign == "<=") return left <= right;
  if (sign == ">") return left > right;
  if (sign == ">=") return left >= right;
  if (sign == "<>") return left != right;
  // With no sign the comparison is equality.
  return left == right;
}

}  // namespace

bool ShownValueMatches(const Value& shown, std::string_view typed) {
  const std::string wanted(xbase::TrimBlanks(typed));
  // A blank typed text matches every value.
  if (wanted.empty()) return true;
  if (shown.is_number()) {
    const std::string_view sign = TypedSign(wanted, true);
    const Value number = xbase::TextToNumber(xbase::TrimBlanks(std::string_view(wanted).substr(sign.size())));
    const double right = number.is_number() ? number.number() : 0;
    const double left = std::isfinite(shown.number()) ? shown.number() : 0;
    // Both numbers are rounded to millionths before comparing. Shown 2.5 with typed ">=2.5"
    // compares 2500000 >= 2500000, which is true. Unparseable typed text counts as 0.
    return Compares(std::llround(left * 1e6), sign, std::llround(right * 1e6));
  }
  if (shown.is_date()) {
    // Dates do not accept "<>".
    const std::string_view sign = TypedSign(wanted, false);
    const xbase::Date date = xbase::TextToDate(xbase::TrimBlanks(std::string_view(wanted).substr(sign.size())));
    return Compares(shown.date(), sign, date);
  }
  if (shown.is_logical()) {
    // `wanted` is non-empty here because blank input returned earlier. Any first character other
    // than N or n asks for true.
    const bool asks_true = xbase::UpperByte(static_cast<unsigned char>(wanted[0])) != 'N';
    return shown.logical() == asks_true;
  }
  if (shown.is_text()) {
    std::string text = shown.text();
    std::string needle = wanted;
    // Text matches as a substring, with both sides uppercased so case is ignored.
    xbase::UpperInPlace(text);
    xbase::UpperInPlace(needle);
    return text.find(needle) != std::string::npos;
  }
  return false;
}

void RegisterShownValueFilter() {
  static std::once_flag once;
  // call_once registers VSHOWNFILTER only once, even under repeated or concurrent calls.
  std::call_once(once, [] {
    xbase::RegisterFunction("VSHOWNFILTER", 2, xbase::Safety::kSafe, [](xbase::Call& call) {
      const Value typed = call.arg(1);
      // A non-text second argument becomes empty text, which matches every value.
      call.result() = Value::Logical(ShownValueMatches(call.arg(0), typed.is_text() ? typed.text() : std::string()));
    });
  });
}

QString PrinterPanelText(const Value& assignment) {
  static const QString kUnreadable = QStringLiteral("Default, Directa, 1 Copia.");
  // A non-text or blank assignment shows the fixed default text.
  if (!assignment.is_text() || kit::FromCp1252(assignment.text()).trimmed().isEmpty()) return kUnreadable;
  // Pieces are "printer;preview;copies..." or, as the writers join several printers in the first
  // field, bare printer names that share the fields of the piece that follows them.
  std::vector<helpers::PrinterFields> pieces;
  for (const std::string& piece : helpers::AssignmentPieces(assignment.text())) {
    pieces.push_back(helpers::SplitPrinterFields(piece));
  }
  QStringList shown;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const helpers::PrinterFields* own = &pieces[i];
    // A piece without a preview field borrows the preview and copies of the nearest following
    // piece that has one. For "A" followed by "B;…", A shows its own name with B's preview and
    // copies. If no later piece has a preview, the piece keeps its own fields.
    for (size_t next = i; !own->has_preview() && next + 1 < pieces.size(); ++next) {
      if (pieces[next + 1].has_preview()) own = &pieces[next + 1];
    }
    // A piece without a printer name stands for the default printer.
    QString text = kit::FromCp1252(pieces[i].printer());
    if (text.trimmed().isEmpty()) text = QStringLiteral("Default");
    text += own->preview() ? QStringLiteral(", V.Previa") : QStringLiteral(", Directa");
    text += own->has_copies() ? QStringLiteral(", ") + kit::FromCp1252(own->copies_text()) + QStringLiteral(" Copia(s)")
                              : QStringLiteral(", 1 Copia.");
    shown << text;
  }
  // The piece texts are joined with "/", one per piece.
  return shown.join(QLatin1Char('/'));
}

QString FormatPanelText(const Value& assignment) {
  // A non-text assignment shows "Default".
  if (!assignment.is_text()) return QStringLiteral("Default");
  return kit::FromCp1252(helpers::FormatAssignmentFile(assignment.text()));
}

QString RecordPanelText(uint64_t key_no, uint64_t key_count) {
  // For example, 3 and 10 give "Registro: 3/10  ", with two trailing spaces.
  return QStringLiteral("Registro: %1/%2  ").arg(key_no).arg(key_count);
}

std::optional<std::string> GeneralViewMember(const QString& caption) {
  // Only ASCII letters, digits and underscore are allowed, so a caption with a space or accent has
  // no view member. An empty caption passes and gives "Vistas__General". "Clientes" gives
  // "Vistas_Clientes_General".
  for (QChar c : caption) {
    const bool usable = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    if (!usable) return std::nullopt;
  }
  return "Vistas_" + caption.toStdString() + "_General";
}

std::optional<QString> ReadGeneralView(const QString& caption) {
  const std::optional<std::string> member = GeneralViewMember(caption);
  if (!member) return std::nullopt;
  // A missing member, a non-text value and any error raised while reading AppData all answer
  // nullopt.
  try {
    VAppData& settings = AppData();
    if (!settings.HasMember(*member)) return std::nullopt;
    const Value view = settings.Get(*member);
    if (!view.is_text()) return std::nullopt;
    return kit::FromCp1252(view.text());
  } catch (...) {
    return std::nullopt;
  }
}
