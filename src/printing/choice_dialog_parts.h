#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/app/event_binding.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value.h"
#include "printing/print_choices.h"

namespace kit {
class XForm;
class XListBox;
}  // namespace kit

// What the printer and format choice dialogs share.
namespace choice_dialog {

// Puts `entries` in the list; an entry that cannot be chosen is shut with its tooltip.
void Fill(kit::XListBox& list, const std::vector<printing::ChoiceEntry>& entries);

// Whether the list has an entry selected (any in multi-selection mode).
bool HasChoice(const kit::XListBox& list);

// The selection keys of the lists: with Control and without Shift, T selects every entry and N
// none (multi-selection only), then `changed` runs; the letters T and N answer 0 with or without
// Control (they never reach the list's type-ahead); other keys answer nil.
xbase::Value SelectionKey(kit::XListBox& list, int key, int flags, const std::function<void()>& changed);

// A handler that runs `refresh` while `form` lives.
kit::Handler Refresh(const std::shared_ptr<kit::XForm>& form, std::function<void()> refresh);

// The method LBPrintersaKeyDown of a dialog T: the sender first, then the key and its flags.
template <class T>
xbase::MethodFunction KeyDownMethod() {
  return [](xbase::Object& self, std::span<const xbase::Value> args) {
    const int key = args.size() > 1 && args[1].is_number() ? int(args[1].number()) : 0;
    const int flags = args.size() > 2 && args[2].is_number() ? int(args[2].number()) : 0;
    return static_cast<T&>(self).LBPrintersaKeyDown(key, flags);
  };
}

// A text member of the language over the C++ member `member` of T (anything but a text
// assigns "").
template <class T>
void AddTextMember(xbase::ClassBuilder<T>& builder, std::string_view name, std::string T::*member) {
  builder.Property(name, xbase::MemberType::kText,
                   std::function<xbase::Value(const T&)>([member](const T& self) { return xbase::Value::Text(self.*member); }),
                   std::function<void(T&, const xbase::Value&)>([member](T& self, const xbase::Value& value) {
                     self.*member = value.is_text() ? value.text() : std::string();
                   }));
}

}  // namespace choice_dialog
