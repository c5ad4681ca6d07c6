// The rules of the list windows that need no window: index tab cargo, panel texts, the saved
// column view and a column's total.
#include <QStringList>

#include "admin/vmaintenance.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "screen/data/tdbfdataset.h"

using xbase::Value;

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
  const bool indexed = xbase::NameEqual()(dataset.OrdName(), cargo.tag);
  if (indexed && cargo.scope) dataset.SetScope(*cargo.scope, *cargo.scope, false, false);
  if (!cargo.filter.empty()) (void)dataset.SetFilter(cargo.filter, false, false);
  dataset.engine().GoTop();
  return indexed;
}

double ColumnTotal(TDBFDataSet& dataset, std::string_view field, const std::function<double()>& amount,
                   const std::function<void()>& step) {
  if (!dataset.lOpen()) return 0;
  (void)dataset.SaveState(true);
  double total = 0;
  try {
    kit::XDbfDataSet& engine = dataset.engine();
    engine.GoTop();
    while (!engine.Eof()) {
      if (step) step();
      if (amount) {
        total += amount();
      } else {
        const Value value = engine.FieldGet(field);
        if (value.is_number()) total += value.number();
      }
      (void)engine.Skip(1);
    }
  } catch (...) {
    (void)dataset.RestoreState();
    throw;
  }
  (void)dataset.RestoreState();
  return total;
}

QString PrinterPanelText(const Value& assignment) {
  static const QString kUnreadable = QStringLiteral("Default, Directa, 1 Copia.");
  if (!assignment.is_text() || kit::FromCp1252(assignment.text()).trimmed().isEmpty()) return kUnreadable;
  // Pieces are "printer;preview;copies..." or, as the writers join several printers in the first
  // field, bare printer names that share the fields of the piece that follows them.
  const QStringList pieces = kit::FromCp1252(assignment.text()).split(QLatin1Char(','));
  std::vector<QStringList> fields;
  for (const QString& piece : pieces) fields.push_back(piece.split(QLatin1Char(';')));
  QStringList shown;
  for (size_t i = 0; i < fields.size(); ++i) {
    const QStringList* own = &fields[i];
    for (size_t next = i; own->size() < 2 && next + 1 < fields.size(); ++next) {
      if (fields[next + 1].size() >= 2) own = &fields[next + 1];
    }
    // A piece without a printer name stands for the default printer.
    QString text = fields[i][0].trimmed().isEmpty() ? QStringLiteral("Default") : fields[i][0];
    text += own->size() > 1 && (*own)[1] == QStringLiteral("Sí") ? QStringLiteral(", V.Previa")
                                                                  : QStringLiteral(", Directa");
    text += own->size() > 2 ? QStringLiteral(", ") + (*own)[2] + QStringLiteral(" Copia(s)") : QStringLiteral(", 1 Copia.");
    shown << text;
  }
  return shown.join(QLatin1Char('/'));
}

QString FormatPanelText(const Value& assignment) {
  if (!assignment.is_text()) return QStringLiteral("Default");
  return kit::FromCp1252(assignment.text()).section(QLatin1Char(';'), 0, 0);
}

QString RecordPanelText(uint64_t key_no, uint64_t key_count) {
  return QStringLiteral("Registro: %1/%2  ").arg(key_no).arg(key_count);
}

std::vector<bool> ViewColumns(const QString& view, int column_count) {
  std::vector<bool> visible;
  for (int i = 0; i < view.size() && i < column_count; ++i) visible.push_back(view[i] == QLatin1Char('1'));
  return visible;
}

std::optional<std::string> GeneralViewMember(const QString& caption) {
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
