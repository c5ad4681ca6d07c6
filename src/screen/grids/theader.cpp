/*
 * Header for the system grids. Down pressed in the header or in one of its filter line edits moves
 * focus to the grid's table view. WMKeyDown returns false on every path, so keys are never
 * consumed and always reach XHeader. A right click on a title raises the column's OnHeaderRClick,
 * or opens SetColumns when the column has no such handler.
 */
#include "screen/grids/theader.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/grid/x_browse.h"
#include "screen/grids/tbrwcolumn.h"

THeader::THeader(kit::XBrowse& browse, QWidget* parent) : XHeader(browse, parent), grid_(browse) {}

bool THeader::WMKeyDown(const kit::VirtualKeyPress& key) {
  if (key.virtual_key != kit::VK_DOWN || grid_.view() == nullptr) return false;
  grid_.view()->setFocus(Qt::OtherFocusReason);
  return false;
}

bool THeader::eventFilter(QObject* watched, QEvent* event) {
  // Filter cells are QLineEdits watched through this event filter; their key presses pass through
  // WMKeyDown first.
  if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched) != nullptr) {
    (void)WMKeyDown(kit::VirtualKeyFromEvent(*static_cast<QKeyEvent*>(event)));
  }
  return XHeader::eventFilter(watched, event);
}

void THeader::keyPressEvent(QKeyEvent* event) {
  (void)WMKeyDown(kit::VirtualKeyFromEvent(*event));
  XHeader::keyPressEvent(event);
}

void THeader::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return XHeader::mousePressEvent(event);
  // Logical section n is taken as the nth displayed column (0-based); a click outside the
  // displayed columns does nothing.
  const int section = logicalIndexAt(event->position().toPoint());
  const std::vector<kit::XBrwColumn*> display = grid_.aDisplay();
  if (section < 0 || size_t(section) >= display.size()) return;
  kit::XBrwColumn* column = display[size_t(section)];
  // Right clicks never reach XHeader; the handler runs inside RunAtBoundary.
  kit::RunAtBoundary([&] {
    if (column->IsEventAssigned("OnHeaderRClick")) {
      (void)column->RaiseEvent("OnHeaderRClick");
    } else if (auto* system = dynamic_cast<TBrwColumn*>(column)) {
      (void)system->SetColumns();
    }
  });
  event->accept();
}
