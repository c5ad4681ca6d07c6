/*
 * Helpers that the printer and format choice dialogs share for filling, querying and
 * keyboard-driving their list boxes, and for building handlers that stop acting once their form is
 * gone.
 */
#include "printing/choice_dialog_parts.h"

#include "admin/list_window_parts.h"
#include "platform/kit/controls/x_listbox.h"
#include "platform/kit/forms/x_form.h"

namespace choice_dialog {

void Fill(kit::XListBox& list, const std::vector<printing::ChoiceEntry>& entries) {
  QStringList texts;
  for (const printing::ChoiceEntry& entry : entries) texts << entry.text;
  list.SetItems(texts);
  for (size_t index = 0; index < entries.size(); ++index) {
    // The items are set first, so each index here matches the list position of its entry.
    if (!entries[index].usable) list.SetItemShut(int(index), true, printing::UnusableNameTip());
  }
}

bool HasChoice(const kit::XListBox& list) {
  for (int index = 0; index < int(list.items().size()); ++index) {
    if (list.IsSelected(index)) return true;
  }
  return false;
}

xbase::Value SelectionKey(kit::XListBox& list, int key, int flags, const std::function<void()>& changed) {
  // Bit 2 of flags is Control and bit 1 is Shift.
  const bool control = (flags & 2) != 0, shift = (flags & 1) != 0;
  if (key != 'T' && key != 'N') return {};
  if (control && !shift && list.multi_select()) {
    list.SetAllSelected(key == 'T');
    if (changed) changed();
  }
  return xbase::Value::Integer(0);
}

kit::Handler Refresh(const std::shared_ptr<kit::XForm>& form, std::function<void()> refresh) {
  // Only a weak reference is captured, so the handler never keeps the form alive; once the form is
  // destroyed, the handler does nothing and answers nil.
  std::weak_ptr<kit::XForm> weak = form;
  return admin::NativeHandler([weak, refresh = std::move(refresh)](std::span<const xbase::Value>) {
    if (weak.lock()) refresh();
    return xbase::Value();
  });
}

}  // namespace choice_dialog
