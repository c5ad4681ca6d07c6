#pragma once

#include <memory>

#include "platform/kit/app/key_map.h"
#include "platform/kit/app/x_component.h"
#include "platform/kit/grid/x_header.h"

// The system's grid header: Down in a filter cell gives the focus back to the grid; a right click
// on a title raises the column's OnHeaderRClick, or opens the column chooser (SetColumns) when the
// column has no such handler.
class THeader : public kit::XHeader {
 public:
  THeader(kit::XBrowse& browse, QWidget* parent);

  // Kept for owners; the header does not use it.
  std::shared_ptr<kit::XControl> oFilterEdit;

  // Answers whether the key was consumed.
  bool WMKeyDown(const kit::VirtualKeyPress& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  kit::XBrowse& grid_;
};
