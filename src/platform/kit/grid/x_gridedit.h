#pragma once

#include <memory>
#include <vector>

#include <QLineEdit>

class QMenu;

namespace kit {

class XBrowse;
class XBrwColumn;

// The in-cell editor of a grid: an edit laid over the selected cell, holding the cell's text.
// Enter ends the edit keeping the text, Esc abandons it, Tab keeps it too; the grid decides
// (XBrowse::CancelEdit). Leaving the editor keeps the text. A reason set by the grid (a value
// the field refused) shows as its tool tip while it stays open.
//
// The column's editor type gives it a form (XBrwColumn::nEditType): a plain edit; a pick list,
// whose text is one of the list's entries (Up and Down step through them, F4 or the arrow at
// the right drops the list; nothing else can be typed); or an edit with a button at the right,
// which F2 also clicks, raising the column's OnEditButton.
class XGridEdit : public QLineEdit {
 public:
  XGridEdit(XBrowse& browse, QWidget* parent);

  void SetReason(const QString& reason);
  // Takes the form the column asks for.
  void SetColumn(const std::shared_ptr<XBrwColumn>& column);
  int edit_type() const { return edit_type_; }
  // The pick list: its entries, the dropped list (null while it is not shown).
  const std::vector<QString>& list() const { return list_; }
  QMenu* dropped_list() const { return dropped_; }
  // Steps `steps` entries through the pick list (negative: up).
  void StepList(int steps);
  void DropList();
  // The button of a button editor.
  void ClickButton();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  XBrowse& browse_;
  std::weak_ptr<XBrwColumn> column_;
  int edit_type_ = 0;
  std::vector<QString> list_;
  QMenu* dropped_ = nullptr;
  bool ending_ = false;
};

}  // namespace kit
