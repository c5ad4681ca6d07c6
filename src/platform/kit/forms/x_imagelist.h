#pragma once

#include <memory>
#include <vector>

#include <QIcon>
#include <QString>

#include "platform/kit/app/x_component.h"

namespace kit {

// A list of images of one size, each loaded under a name (a picture's resource name). Images
// are numbered from 1.
class XImageList : public XComponent {
 public:
  explicit XImageList(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  // Appends `image` under `name` and answers its number.
  int Add(const QString& name, const QIcon& image);
  int count() const { return static_cast<int>(images_.size()); }
  // The image numbered `number`, or a null icon.
  QIcon image(int number) const;
  // The name of the image numbered `number`, or "" when there is none.
  QString name(int number) const;

 private:
  std::vector<std::pair<QString, QIcon>> images_;
};

}  // namespace kit
