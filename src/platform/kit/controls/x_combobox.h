#pragma once

#include <memory>
#include <string_view>

#include <QString>
#include <QStringList>

#include "platform/kit/app/x_component.h"
#include "platform/kit/controls/field_binding_control.h"

namespace kit {


// A drop-down list of texts. Positions here are 0-based; -1 is "no item selected". The items and
// the selection are stored in the object, so they may be set before the window exists. A
// selection made by the user raises OnChange.
//
// A combo box may be bound to a field of a dataset (see field_binding.h): it selects the item
// whose value is the field's (no item when none is), follows the dataset's moves, and a choice
// by the user writes the chosen item's value to the field (a refused write selects the field's
// item again and says why in the tooltip). An item's value is its text here; trailing blanks of
// a text field are not compared.
class XComboBox : public XControl, public BoundControl {
 public:
  explicit XComboBox(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XComboBox() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(XControl& parent) override;
  void SetItems(const QStringList& items);
  const QStringList& items() const { return items_; }
  // Selects the item at `index`; anything outside the items clears the selection.
  void Select(int index);
  int selected_index() const { return selected_; }
  // The selected item's text, or the empty text.
  QString selected_text() const;

  // A box with editable text (set before Create): the user may type any text. Typing a text other
  // than the selected item's clears the selection; choosing an item puts its text in the edit.
  // New items (SetItems) clear the selection and keep the text.
  void set_editable(bool editable) { editable_ = editable; }
  bool editable() const { return editable_; }
  // The text shown: the edit's text in a box with editable text, the selected item's otherwise.
  QString edit_text() const;
  // Shows `text` in the edit of a box with editable text; selects the item of that text when
  // there is one, else clears the selection.
  void SetEditText(const QString& text);

  // Called after the user chose an item (a bound box writes its field here). Does nothing here.
  virtual void UserSelected() {}

  // The value the item at `index` stands for, and the item that stands for `value` (-1: none).
  virtual xbase::Value ItemValue(int index) const;
  virtual int ItemOf(const xbase::Value& value) const;

  void ShowFieldValue(const xbase::Value& value) override;
  void ShowWriteError(const QString& reason) override;

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void Show();

  QStringList items_;
  int selected_ = -1;
  bool editable_ = false;
  QString edit_text_;
};

}  // namespace kit
