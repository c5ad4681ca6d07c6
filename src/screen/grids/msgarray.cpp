/*
 * Builds and runs the modal pick list behind the script function MSGARRAY. MSGARRAY checks its
 * argument and makes every item a row of equal length. Unless the caller supplies a number, it
 * appends each row's 1-based position as a last element. It estimates a width in characters from
 * the first row and the text, then creates a PickListForm. The form lays out a banner, an array
 * grid whose last column is hidden, an optional filter check box and OK/Cancel buttons. After
 * ShowModal it answers the hidden number of the current row, and RegisterMsgArrayFunction maps the
 * eight script arguments onto MSGARRAY.
 */
#include "screen/grids/msgarray.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/captions.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tbutton.h"
#include "screen/controls/tcheckbox.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tform.h"
#include "screen/grids/tarraybrowse.h"

using xbase::Value;

namespace {

// Pixels per character when the grid's width is estimated from a character count; 20 characters
// give lround(196.0) = 196 pixels.
constexpr double kCharWidth = 9.8;
constexpr int kRowHeight = 20;
// Only up to this many rows size the grid's height; further rows scroll inside it.
constexpr int kMaxRows = 15;
constexpr int kGridLeft = 10;
constexpr int kGridTop = 45;

// The dialog of MSGARRAY. The check box and the buttons stand under the grid.
class PickListForm : public TForm {
 public:
  // Only stores the arguments; nothing is built until CreateForm, which moves rows_ into the grid,
  // so rows_ is empty afterwards.
  PickListForm(XArrayBrowse::Rows rows, QStringList heads, QString text, QString title, bool cancel, bool filter_bar,
               int characters)
      : rows_(std::move(rows)),
        heads_(std::move(heads)),
        text_(std::move(text)),
        title_(std::move(title)),
        cancel_(cancel),
        filter_bar_(filter_bar),
        characters_(characters) {}

  void CreateForm() override {
    SetCaption(title_);
    // Three rows give 3 visible rows and a grid 3 * 20 + 52 = 112 pixels high; 40 rows give 15 and
    // 352.
    const int visible_rows = std::min<int>(kMaxRows, int(rows_.size()));
    int grid_width = int(std::lround(kCharWidth * characters_));
    const int grid_height = visible_rows * kRowHeight + 52;
    int width = int(std::lround(kCharWidth * characters_ + 25));
    // The check box row starts 8 pixels under the grid; the buttons go there too, or 28 pixels
    // lower when the check box takes that row.
    const int below = kGridTop + grid_height + 8;
    const int buttons_top = below + (filter_bar_ ? 28 : 0);
    // Three rows and no filter bar: buttons_top = 45 + 112 + 8 = 165, so the second term is 202
    // and the first, 232, wins.
    const int height = std::max(visible_rows * kRowHeight + 172, buttons_top + 25 + 12);

    auto banner = MakeMsgLabel(*this, text_, QRect(0, 0, width, 36), Qt::AlignCenter, true);
    banner->set_align(kit::XControl::Align::kTop);
    auto* banner_label = qobject_cast<QLabel*>(banner->widget());
    banner_label->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 10}));
    PaintBanner(banner_label, Qt::white, QColor(0, 0, 255), QColor(0, 0, 128));

    grid_ = kit::CreateControl<TArrayBrowse>(*this);
    grid_->SetBounds(kGridLeft, kGridTop, grid_width, grid_height);
    grid_->lRecordSelector = false;
    grid_->view()->verticalHeader()->setVisible(false);
    grid_->nMarqueeStyle = 5;
    grid_->nClrAltBack = QColor(192, 192, 192);
    grid_->lAutoOrder = true;
    grid_->SetRowHeight(kRowHeight);
    std::vector<QString> heads(heads_.begin(), heads_.end());
    grid_->SetArray(std::move(rows_), heads);
    // The hidden last column holds the number that Answer returns, so the user sees only the data.
    if (!grid_->aCols().empty()) grid_->aCols().back()->lVisible = false;
    if (heads_.isEmpty()) grid_->view()->horizontalHeader()->setVisible(false);
    grid_->UpdateColumns();
    // With headers every displayed column is fitted to its content. The grid then grows to the sum
    // of those widths plus both frames and a vertical scroll bar; it never shrinks below the
    // character estimate.
    if (!heads_.isEmpty()) {
      int total = 0;
      const std::vector<kit::XBrwColumn*> display = grid_->aDisplay();
      for (size_t i = 0; i < display.size(); ++i) {
        FitColumn(*display[i], int(i));
        total += display[i]->nWidth;
      }
      // Applies the widths FitColumn just set before the total is used for the grid's bounds.
      grid_->UpdateColumns();
      total += 2 * grid_->view()->frameWidth() + grid_->view()->verticalScrollBar()->sizeHint().width();
      grid_width = std::max(grid_width, total);
      width = std::max(width, total + 25);
      grid_->SetBounds(kGridLeft, kGridTop, grid_width, grid_height);
    }
    // A weak pointer, so the double-click handler does not keep the form alive; a double click
    // ends the dialog exactly as OK does.
    std::weak_ptr<xbase::Object> weak = weak_from_this();
    grid_->SetEvent("OnDblClick", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([weak](auto) {
                      if (auto self = std::static_pointer_cast<PickListForm>(weak.lock())) self->EndModal(kit::kResultOk);
                      return Value();
                    }))));

    if (filter_bar_) {
      auto check = kit::CreateControl<TCheckBox>(*this);
      check->SetText(QStringLiteral("Permitir búsquedas por filtro"));
      // At least as wide as its text, so that it shows whole.
      check->SetBounds(kGridLeft, below, std::max(170, check->widget()->sizeHint().width()), 20);
      width = std::max(width, kGridLeft + check->widget()->sizeHint().width() + 10);
      // Weak pointers again: toggling the box switches the grid's filter bar, and does nothing
      // once either control is gone.
      std::weak_ptr<TArrayBrowse> grid = grid_;
      std::weak_ptr<TCheckBox> box = check;
      check->SetEvent("OnChange", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([grid, box](auto) {
                        auto target = grid.lock();
                        auto source = box.lock();
                        if (target && source) target->SetFilterBar(source->checked());
                        return Value();
                      }))));
    }
    auto ok = kit::CreateControl<TButton>(*this);
    ok->SetText(kit::StandardCaption(kit::Caption::kOk));
    ok->SetBounds(20, buttons_top, 80, 25);
    ok->set_modal_result(kit::kResultOk);
    // The default button, so Enter reaching the dialog ends it with OK.
    ok->SetDefault(true);
    if (cancel_) {
      auto cancel = kit::CreateControl<TButton>(*this);
      cancel->SetText(kit::StandardCaption(kit::Caption::kCancel));
      cancel->SetBounds(135, buttons_top, 80, 25);
      cancel->set_modal_result(kit::kResultCancel);
    }
    // Wide enough for the buttons; within the screen's work area, where the grid scrolls.
    width = std::max(width, (cancel_ ? 135 : 20) + 80 + 20);
    QSize size(width, height);
    if (QScreen* screen = QApplication::primaryScreen()) size = size.boundedTo(screen->availableGeometry().size());
    SetClientSize(size.width(), size.height());
    grid_->view()->setFocus();
  }

  // The number in the last element of the current row; 0 without one.
  int Answer() const {
    // nArrayAt is the array row under the cursor, so re-sorting by a header click does not change
    // which number is read. Without rec_no, choosing the third item answers 3.
    const std::vector<Value>* row = grid_->RowOf(grid_->nArrayAt);
    if (row == nullptr || row->empty() || !row->back().is_number()) return 0;
    return int(row->back().number());
  }
  TArrayBrowse& grid() const { return *grid_; }

 private:
  // The width is the widest of the header's text plus 16 and each cell's display text, plus 12. A
  // 40-pixel header and a widest 70-pixel cell give max(56, 70) + 12 = 82. An array column reads
  // its 1-based nArrayCol element; any other reads the element at its display position.
  void FitColumn(kit::XBrwColumn& column, int position) {
    const QFontMetrics metrics(grid_->view()->font());
    int widest = metrics.horizontalAdvance(column.cHeader) + 16;
    auto* array_column = dynamic_cast<XArrayBrwColumn*>(&column);
    for (const std::vector<Value>& row : grid_->aArrayData) {
      const size_t element = array_column != nullptr ? size_t(array_column->nArrayCol) - 1 : size_t(position);
      if (element < row.size()) widest = std::max(widest, metrics.horizontalAdvance(column.DisplayText(row[element])));
    }
    column.nWidth = widest + 12;
  }

  XArrayBrowse::Rows rows_;
  QStringList heads_;
  QString text_;
  QString title_;
  bool cancel_;
  bool filter_bar_;
  int characters_;
  std::shared_ptr<TArrayBrowse> grid_;
};


// Text values are converted from CP1252; any other value, nil included, gives the fallback.
QString ArrayTextArg(const Value& value, const QString& fallback = QString()) {
  return value.is_text() ? kit::FromCp1252(value.text()) : fallback;
}

}  // namespace

int MSGARRAY(const Value& items, const QStringList& heads, const QString& text, const QString& title, bool cancel,
             bool /*print*/, bool filter_bar, bool rec_no) {
  if (!items.is_array()) {
    VMSGSTOP(QStringLiteral("Imposible mostrar datos...\r\n\r\nTipo de datos ") + QChar::fromLatin1(items.TypeLetter()));
    return 0;
  }
  if (items.array().empty()) {
    VMSGSTOP(QStringLiteral("No hay datos a mostrar..."));
    return 0;
  }
  // The form is built inside a block so the busy cursor ends before the dialog is shown.
  std::shared_ptr<PickListForm> form;
  {
    const kit::BusyCursor busy;
    XArrayBrowse::Rows rows;
    size_t widest = 0;
    // A list item is copied element by element into a row; any other item becomes a one-cell row.
    // widest ends as the longest row's length.
    for (const Value& item : items.array()) {
      rows.push_back(item.is_array() ? std::vector<Value>(item.array().begin(), item.array().end())
                                     : std::vector<Value>{item});
      widest = std::max(widest, rows.back().size());
    }
    // With the caller's numbers last, a short row would lose its number to the padding.
    for (auto& row : rows) {
      if (row.size() >= widest) continue;
      // With rec_no, a row {a, 7} and widest 3, one empty text goes before the 7, giving {a, "",
      // 7}; without rec_no the padding goes at the end.
      const auto at = rec_no && !row.empty() ? row.end() - 1 : row.end();
      row.insert(at, widest - row.size(), Value::Text(""));
    }
    if (!rec_no) {
      // The position before any re-sort; it stays in the row when the grid reorders, which keeps
      // Answer's result tied to the item.
      for (size_t i = 0; i < rows.size(); ++i) rows[i].push_back(Value::Integer(int64_t(i) + 1));
    }
    int characters = 0;
    // Sums the text form of each cell of the first row only, the number column included, and is at
    // least the banner text's length.
    for (const Value& cell : rows.front()) characters += int(xbase::TextForm(cell).size());
    characters = std::max(characters, int(text.size()));
    form = std::make_shared<PickListForm>(std::move(rows), heads, text, title, cancel, filter_bar, characters);
    form->New(kit::XForm::MainForm());
    form->widget()->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  }
  // Answer is read only after OK; Cancel or any other result gives 0. The form is closed whatever
  // the result.
  const int answer = form->ShowModal() == kit::kResultOk ? form->Answer() : 0;
  form->Close(true);
  return answer;
}

void RegisterMsgArrayFunction() {
  using xbase::Call;
  // Takes eight arguments: items, heads (used only when a list; non-text heads become empty
  // strings), text, title (defaulting to the standard title), cancel, print (default true), filter
  // bar and rec_no (both default false).
  xbase::RegisterFunction("MSGARRAY", 8, xbase::Safety::kFullOnly, [](Call& call) {
    QStringList heads;
    if (call.arg(1).is_array()) {
      for (const Value& head : call.arg(1).array()) heads.append(ArrayTextArg(head));
    }
    call.result() = Value::Integer(MSGARRAY(call.arg(0), heads, ArrayTextArg(call.arg(2)),
                                            ArrayTextArg(call.arg(3), QStringLiteral("Listado del contenido de la tabla")),
                                            call.LogicalOr(4, false), call.LogicalOr(5, true), call.LogicalOr(6, false),
                                            call.LogicalOr(7, false)));
  });
}
