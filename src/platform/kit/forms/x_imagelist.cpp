/*
 * Keeps name and icon pairs in the order they were added. An image's number is its position
 * counted from 1, so Add answers the new count, for example 3 for the third image.
 */
#include "platform/kit/forms/x_imagelist.h"

namespace kit {

XImageList::XImageList(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XImageList::Class() {
  static const auto info = xbase::ClassBuilder<XImageList>("XIMAGELIST", XComponent::Class()).Build();
  return info;
}

int XImageList::Add(const QString& name, const QIcon& image) {
  images_.emplace_back(name, image);
  return count();
}

QIcon XImageList::image(int number) const {
  // A number outside 1..count, including 0, answers a null icon.
  return number >= 1 && number <= count() ? images_[number - 1].second : QIcon();
}

QString XImageList::name(int number) const {
  return number >= 1 && number <= count() ? images_[number - 1].first : QString();
}

}  // namespace kit
