#pragma once

#include <QLineEdit>

namespace kit {

class XBrowse;

// The in-cell editor of a grid: an edit laid over the selected cell, holding the cell's text.
// Enter ends the edit keeping the text, Esc abandons it, Tab keeps it too; the grid decides
// (XBrowse::CancelEdit). Leaving the editor keeps the text. A reason set by the grid (a value
// the field refused) shows as its tool tip while it stays open.
class XGridEdit : public QLineEdit {
 public:
  XGridEdit(XBrowse& browse, QWidget* parent);

  void SetReason(const QString& reason);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  XBrowse& browse_;
  bool ending_ = false;
};

}  // namespace kit
