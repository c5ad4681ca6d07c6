/*
 * Registers TImageList for scripts and exposes GetImageName as a script method that forwards to
 * the native lookup.
 */
#include "screen/forms/timagelist.h"

#include "platform/kit/app/qt_text.h"

TImageList::TImageList(std::shared_ptr<const xbase::ClassInfo> info) : XImageList(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TImageList::Class() {
  static const auto info = xbase::ClassBuilder<TImageList>("TIMAGELIST", XImageList::Class())
                               .Method("GetImageName",
                                       [](xbase::Object& self, std::span<const xbase::Value> args) {
                                         // A missing or non-numeric first argument becomes 0, and
                                         // a number is truncated toward zero, so 2.9 asks for
                                         // image 2.
                                         int image = !args.empty() && args[0].is_number()
                                                         ? static_cast<int>(args[0].number())
                                                         : 0;
                                         // The QString name goes back to the script as a text
                                         // value.
                                         return kit::TextValue(static_cast<TImageList&>(self).GetImageName(image));
                                       })
                               .Build();
  return info;
}
