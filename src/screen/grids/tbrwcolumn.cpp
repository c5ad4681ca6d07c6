/*
 * Supplies the alignment helpers that scripts can call and the behaviour of the system's grid
 * columns. A TBrwColumn stores its alignment and repaints its grid, and works out its own screen
 * position from the view's geometry. A TDBBrwColumn reaches its grid's dataset through grid() and
 * uses the field only when the dataset reports a type for cField; otherwise it falls back to
 * XBrwColumn. Reads, writes, binding and header-click ordering all go through that check.
 */
#include "screen/grids/tbrwcolumn.h"

#include <QHeaderView>
#include <QPoint>
#include <QTableView>

#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/x_header.h"
#include "platform/xbase/registry.h"

#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/picture_mask.h"
#include "platform/kit/grid/cell_value.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "screen/data/tdataset.h"
#include "screen/grids/tdbbrowse.h"
#include "screen/grids/xdbbrowse.h"

// ~0xF0 clears bits 16 to 128, so 34 (title bits 32 plus 2) gives 2.
int VALIGNMENT(int nAlign) { return nAlign & ~0xF0; }

int VHEADALIGNMENT(int nValue) {
  // Examples: 2 has no title bits and comes back as 2; 34 gives 2; 48 (16+32) matches no case and
  // gives 48.
  switch (nValue & 0xF0) {
    case 0:
      return nValue;
    case 16:
      return 0;
    case 32:
      return 2;
    case 64:
      return 6;
    default:
      return nValue & 0xF0;
  }
}

void RegisterColumnFunctions() {
  using xbase::Call;
  xbase::RegisterFunction("VALIGNMENT", 1, xbase::Safety::kSafe, [](Call& call) {
    // Any non-numeric argument counts as 0.
    call.result() = xbase::Value::Integer(VALIGNMENT(call.arg(0).is_number() ? int(call.arg(0).number()) : 0));
  });
  xbase::RegisterFunction("VHEADALIGNMENT", 1, xbase::Safety::kSafe, [](Call& call) {
    call.result() = xbase::Value::Integer(VHEADALIGNMENT(call.arg(0).is_number() ? int(call.arg(0).number()) : 0));
  });
  xbase::RegisterFunction("SAMEDATASETS", 2, xbase::Safety::kSafe, [](Call& call) {
    auto dataset = [&](std::size_t n) {
      // A non-object, or an object that is not a TDataSet, reaches SAMEDATASETS as null.
      return call.arg(n).is_object() ? dynamic_cast<const TDataSet*>(&call.arg(n).object()) : nullptr;
    };
    call.result() = xbase::Value::Logical(SAMEDATASETS(dataset(0), dataset(1)));
  });
}

TBrwColumn::TBrwColumn(std::shared_ptr<const xbase::ClassInfo> info) : XBrwColumn(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TBrwColumn::Class() {
  static const auto info = xbase::ClassBuilder<TBrwColumn>("TBRWCOLUMN", kit::XBrwColumn::Class()).Build();
  return info;
}

int TBrwColumn::SetAlignment(int nValue, bool lRefresh) {
  nAlignment = nValue;
  kit::XBrowse* grid = browse();
  if (lRefresh && grid != nullptr && grid->widget() != nullptr) {
    if (grid->model() != nullptr) {
      // std::max keeps the section range valid when the model has no columns.
      emit grid->model()->headerDataChanged(Qt::Horizontal, 0, std::max(0, grid->model()->columnCount() - 1));
      grid->model()->RowsChanged(0, grid->model()->rowCount() - 1);
    }
    if (grid->header() != nullptr) grid->header()->viewport()->update();
  }
  return nAlignment;
}

// A plain column has no field to bind, so it always refuses.
bool TBrwColumn::SetFieldObject(const xbase::Value&, std::optional<bool>, bool) { return false; }

QPoint TBrwColumn::GetPos() const {
  kit::XBrowse* grid = browse();
  QTableView* table = grid != nullptr ? grid->view() : nullptr;
  if (table == nullptr) return {};
  const std::vector<kit::XBrwColumn*> display = grid->aDisplay();
  const auto found = std::find(display.begin(), display.end(), this);
  if (found == display.end()) return {};
  const int section = int(found - display.begin());
  // nRowSel is 1-based, while the offset counts rows from the viewport's top: nRowSel 3 gives 2
  // row heights down.
  int offset = grid->nRowSel - 1;
  // A new row being appended shows below the data rows.
  if (grid->nEditMode == 2) offset = grid->nDataRows() > 0 ? grid->nRowSel : 0;
  // The viewport starts below the titles and right of the record selectors.
  const int left = table->columnViewportPosition(section) + table->columnWidth(section);
  // x is the column's right edge in viewport coordinates; mapToGlobal turns the point into screen
  // coordinates.
  return table->viewport()->mapToGlobal(QPoint(left, offset * grid->row_height()));
}

TDBBrwColumn::TDBBrwColumn(std::shared_ptr<const xbase::ClassInfo> info) : TBrwColumn(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TDBBrwColumn::Class() {
  static const auto info = xbase::ClassBuilder<TDBBrwColumn>("TDBBRWCOLUMN", TBrwColumn::Class()).Build();
  return info;
}

// This is null when the column's grid is not an XDBBrowse.
XDBBrowse* TDBBrwColumn::grid() const { return dynamic_cast<XDBBrowse*>(browse()); }

char TDBBrwColumn::FieldType() const {
  XDBBrowse* owner = grid();
  // Answers 0 when there is no grid, no dataset or no field name. A non-zero letter therefore
  // guarantees that grid() and its dataset exist, which GetValue and PutValue rely on.
  kit::XDataSet* data = owner != nullptr && owner->oDataSet() ? owner->oDataSet()->data_set() : nullptr;
  return data != nullptr && !cField.empty() ? data->FieldType(cField) : char(0);
}

bool TDBBrwColumn::HasField() const { return FieldType() != 0; }

xbase::Value TDBBrwColumn::GetValue() {
  if (!HasField()) return XBrwColumn::GetValue();
  return grid()->oDataSet()->data_set()->FieldGet(cField);
}

bool TDBBrwColumn::PutValue(const QString& text, QString* reason) {
  if (!HasField()) return XBrwColumn::PutValue(text, reason);
  kit::XDataSet& data = *grid()->oDataSet()->data_set();
  // Letters other than the numeric ones, D and L are read as text.
  xbase::Type type = xbase::Type::kText;
  switch (FieldType()) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
      type = xbase::Type::kNumber;
      break;
    case 'D':
      type = xbase::Type::kDate;
      break;
    case 'L':
      type = xbase::Type::kLogical;
      break;
    default:
      break;
  }
  const std::optional<xbase::Value> read = kit::CellValueFromText(text, type, cPicture, reason);
  if (!read) return false;
  const xbase::Value& value = *read;
  try {
    // A field that refuses the value throws, and its description becomes the reason, so reason
    // must be non-null here.
    data.FieldPut(cField, value);
  } catch (const xbase::Error& error) {
    *reason = kit::FromCp1252(error.object().description);
    return false;
  }
  return true;
}

bool TDBBrwColumn::SetFieldObject(const xbase::Value& xField, std::optional<bool> lRefresh, bool lAdjust) {
  if (!xField.is_text()) return false;
  std::string name = xField.text();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  cField = name;
  if (!HasField()) return false;
  if (cHeader.isEmpty()) cHeader = kit::FromCp1252(name);
  XDBBrowse* owner = grid();
  if (lAdjust) {
    const char type = FieldType();
    nAlignment = type == 'N' || type == 'F' ? kRight : kLeft;
    const std::vector<kit::XBrwColumn*> display = owner->aDisplay();
    const auto found = std::find(display.begin(), display.end(), this);
    // AdjustColWidth takes a 1-based display position.
    if (found != display.end()) owner->AdjustColWidth(int(found - display.begin()) + 1);
  }
  // Without an explicit lRefresh, the columns are updated only when the grid's window exists.
  if (lRefresh.value_or(owner->widget() != nullptr)) owner->UpdateColumns();
  return true;
}

bool TDBBrwColumn::CanFilter() const { return lCanFilter && (HasField() || !FilterEval.empty()); }

xbase::Value TDBBrwColumn::HeaderClick(int x, int y) {
  const xbase::Value answer = XBrwColumn::HeaderClick(x, y);
  if (answer.is_logical() && !answer.logical()) return answer;
  XDBBrowse* owner = grid();
  if (owner == nullptr || !owner->lAutoOrder()) return answer;
  auto* tagged = dynamic_cast<TDBBrowse*>(owner);
  // A non-empty tag list on a TDBBrowse orders by index; otherwise the grid sorts on the column.
  if (tagged != nullptr && !cTagName.empty()) {
    tagged->OrdSetFocus(this);
  } else if (tagged != nullptr) {
    (void)tagged->Sort(this);
  } else {
    (void)owner->Sort(this);
  }
  return answer;
}
