/*
 * Exposes the list box to xbase scripts. aItems converts between the script array and the kit's
 * item list through edit_rules. SelectString and FindString read a prefix and a start position
 * from the script arguments and forward them to the header's 1-based wrappers.
 */
#include "screen/controls/tlistbox.h"

#include "platform/kit/app/qt_text.h"
#include "screen/controls/edit_rules.h"

namespace {

// A missing or non-text first argument gives an empty prefix; a text is converted with
// kit::FromCp1252.
QString PrefixArg(std::span<const xbase::Value> args) {
  return !args.empty() && args[0].is_text() ? kit::FromCp1252(args[0].text()) : QString();
}

// A missing or non-number second argument gives the default, 1 for SelectString and 0 for
// FindString. The int conversion cuts fractions toward zero, so 2.7 becomes 2.
int FromArg(std::span<const xbase::Value> args, int default_from) {
  return args.size() > 1 && args[1].is_number() ? int(args[1].number()) : default_from;
}

}  // namespace

TListBox::TListBox(std::shared_ptr<const xbase::ClassInfo> info) : XListBox(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TListBox::Class() {
  static const auto info =
      xbase::ClassBuilder<TListBox>("TLISTBOX", XListBox::Class())
          .Property(
              "aItems", xbase::MemberType::kArray,
              [](const TListBox& self) { return edit_rules::ItemsValue(self.items()); },
              [](TListBox& self, const xbase::Value& items) { self.SetItems(edit_rules::ItemsFromValue(items)); })
          .Method("SelectString",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    return xbase::Value::Logical(
                        static_cast<TListBox&>(self).SelectString(PrefixArg(args), FromArg(args, 1)));
                  })
          .Method("FindString",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    return xbase::Value::Integer(
                        static_cast<TListBox&>(self).FindString(PrefixArg(args), FromArg(args, 0)));
                  })
          .Build();
  return info;
}
