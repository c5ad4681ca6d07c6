/*
 * A QLineEdit that the grid lays over a cell; SetColumn gives it the column's form (editor type,
 * pick list copy, trailing arrow or button action) and must be called before the edit starts. The
 * keys that end the edit, and losing the focus, both go to the grid's CancelEdit through
 * RunAtBoundary. ending_ marks the spans where the editor is being ended or a button handler runs,
 * so a focus loss caused inside them does not end the edit a second time. The dropped list is one
 * QMenu, made on first use and refilled each time it drops.
 */
#include "platform/kit/grid/x_gridedit.h"

#include <algorithm>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/grid/x_browse.h"
#include "platform/kit/grid/x_brwcolumn.h"

namespace kit {
namespace {

// The face of a button editor's button: three dots.
QIcon DotsIcon(const QWidget& widget) {
  // The pixmap is transparent, with the dots in the widget's button text colour at the time
  // SetColumn runs.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(widget.palette().color(QPalette::ButtonText));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("..."));
  return QIcon(pixmap);
}

}  // namespace

XGridEdit::XGridEdit(XBrowse& browse, QWidget* parent) : QLineEdit(parent), browse_(browse) {
  setFrame(false);
}

void XGridEdit::SetReason(const QString& reason) { setToolTip(PlainToolTip(reason)); }

void XGridEdit::SetColumn(const std::shared_ptr<XBrwColumn>& column) {
  column_ = column;
  // A null column gives a plain edit with an empty list.
  edit_type_ = column ? column->nEditType : XBrwColumn::kEditText;
  // The list is copied, so changes to aEditList after this call do not reach the open editor.
  list_ = column ? column->aEditList : std::vector<QString>{};
  // Actions of the previous column are removed first, so each call leaves at most one trailing
  // action.
  for (QAction* action : actions()) {
    removeAction(action);
    action->deleteLater();
  }
  // Read-only keeps the text to list entries; StepList and the dropped list still set it through
  // setText.
  setReadOnly(edit_type_ == XBrwColumn::kEditList);
  if (edit_type_ == XBrwColumn::kEditList) {
    QAction* arrow = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(arrow, &QAction::triggered, this, [this] { DropList(); });
  } else if (edit_type_ == XBrwColumn::kEditButton) {
    QAction* button = addAction(DotsIcon(*this), QLineEdit::TrailingPosition);
    connect(button, &QAction::triggered, this, [this] { RunAtBoundary([&] { ClickButton(); }); });
  }
}

void XGridEdit::StepList(int steps) {
  if (list_.empty()) return;
  const auto found = std::find(list_.begin(), list_.end(), text().trimmed());
  // Text not in the list starts just outside it on the side the step comes from: with three
  // entries, Down lands on entry 0 and Up on entry 2. Steps clamp rather than wrap, so Down on the
  // last entry stays there.
  int at = found == list_.end() ? (steps > 0 ? -1 : int(list_.size())) : int(found - list_.begin());
  at = std::clamp(at + steps, 0, int(list_.size()) - 1);
  setText(list_[size_t(at)]);
}

void XGridEdit::DropList() {
  if (list_.empty()) return;
  // Made once and parented to the edit, so its two connections are made once.
  if (dropped_ == nullptr) {
    dropped_ = new QMenu(this);
    connect(dropped_, &QMenu::triggered, this, [this](QAction* chosen) { setText(chosen->text()); });
    connect(dropped_, &QMenu::aboutToHide, this, [this] { setFocus(); });
  }
  dropped_->clear();
  for (const QString& entry : list_) {
    QAction* action = dropped_->addAction(entry);
    action->setCheckable(true);
    // The entry equal to the trimmed text shows checked.
    action->setChecked(entry == text().trimmed());
  }
  dropped_->setMinimumWidth(width());
  // At least as wide as the edit and opened just below it; popup returns at once, and the choice
  // arrives through triggered.
  dropped_->popup(mapToGlobal(QPoint(0, height())));
}

void XGridEdit::ClickButton() {
  auto column = column_.lock();
  if (!column || edit_type_ != XBrwColumn::kEditButton) return;
  // A handler may open a window: the focus it takes does not end the edit.
  const bool was_ending = ending_;
  // Restore puts the previous ending_ back however the function leaves, so an ending already under
  // way is not cleared by the button.
  ending_ = true;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{ending_, was_ending};
  if (auto answer = column->EditButton(text())) setText(*answer);
  // The focus comes back to the editor after the handler.
  setFocus();
}

void XGridEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
    event->accept();
    // Set around the call so that the focus loss while the grid closes the editor does not call
    // CancelEdit again.
    ending_ = true;
    // Only Esc abandons the text; the virtual key passed along tells the grid which key ended the
    // edit.
    RunAtBoundary([&] { browse_.CancelEdit(key == Qt::Key_Escape, VirtualKeyFromEvent(*event).virtual_key); });
    ending_ = false;
    return;
  }
  // In other editors Up and Down fall through to QLineEdit.
  if (edit_type_ == XBrwColumn::kEditList && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_F4)) {
    event->accept();
    key == Qt::Key_F4 ? DropList() : StepList(key == Qt::Key_Up ? -1 : 1);
    return;
  }
  if (edit_type_ == XBrwColumn::kEditButton && key == Qt::Key_F2) {
    event->accept();
    RunAtBoundary([&] { ClickButton(); });
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void XGridEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The dropped list takes the focus for a moment: the edit goes on.
  if (ending_ || !isVisible() || (dropped_ != nullptr && dropped_->isVisible())) return;
  // A focus loss keeps the text and passes no key (0).
  RunAtBoundary([&] { browse_.CancelEdit(false, 0); });
}

}  // namespace kit
