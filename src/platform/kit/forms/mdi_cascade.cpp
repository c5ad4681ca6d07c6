#include "platform/kit/forms/mdi_cascade.h"

#include <algorithm>

#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

namespace kit {

void CascadeSubWindows(QMdiArea& area) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : area.subWindowList(QMdiArea::CreationOrder)) {
    if (window->isVisible() && !window->isMinimized()) windows.append(window);
  }
  if (windows.isEmpty()) return;
  const QSize space = area.viewport()->size();
  const int step = std::max(area.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()) +
                                area.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, windows.front()),
                            16);
  const QSize usual(space.width() * 3 / 4, space.height() * 3 / 4);
  // Room for the windows' steps: at least a quarter of the area stays for each window.
  const int rows = std::max(1, (space.height() / 4) / step);
  for (qsizetype index = 0; index < windows.size(); ++index) {
    QMdiSubWindow* window = windows[index];
    QSize size = window->size();
    if (window->isMaximized()) {
      size = window->normalGeometry().size();
      window->showNormal();
    }
    // A window that was only ever shown maximized has no size of its own (the area leaves such a
    // window at a bare title bar when another is maximized): it takes the usual one.
    if (size.width() < space.width() / 4 || size.height() < space.height() / 4) size = usual;
    const int row = static_cast<int>(index % rows);
    const int column = static_cast<int>(index / rows);
    const QPoint at(row * step + column * step * 2, row * step);
    const QSize room(std::max(space.width() - at.x(), 1), std::max(space.height() - at.y(), 1));
    size = size.boundedTo(room).expandedTo(window->minimumSize());
    window->setGeometry(QRect(at, size));
    window->raise();
  }
  area.setActiveSubWindow(windows.back());
}

}  // namespace kit
