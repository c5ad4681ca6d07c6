#pragma once

#include <memory>

#include <QString>

#include "platform/kit/forms/x_imagelist.h"

// The system's image list.
class TImageList : public kit::XImageList {
 public:
  explicit TImageList(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  // The name under which the image numbered `image` (from 1) was loaded, "" when there is none.
  QString GetImageName(int image) const { return name(image); }
};
