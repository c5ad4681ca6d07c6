#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "platform/kit/app/x_component.h"

namespace kit {

// A radio menu: a column of radio buttons, one per choice, of which at most one is chosen.
// Positions are 1-based here; 0 is "nothing chosen". The choices and the position are stored in
// the object, so they may be set before the window exists. A choice made by the user (a click,
// or the arrow keys between the buttons) raises OnChange; a position set by the program raises
// nothing.
class XRadioMenu : public XControl {
 public:
  explicit XRadioMenu(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XRadioMenu() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(XControl& parent) override;
  // Replaces the choices; a position past the new choices becomes 0.
  void SetItems(const QStringList& items);
  const QStringList& items() const { return items_; }
  // Chooses the choice at `position`; anything outside the choices chooses nothing.
  void Select(int position);
  int selected() const { return selected_; }
  // The chosen choice's text, or the empty text.
  QString selected_text() const;

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void ShowItems();
  void ShowSelection();
  void UserChose(int position);

  QStringList items_;
  int selected_ = 0;
};

}  // namespace kit
