#include "helpers/settings_files.h"

#include "helpers/vappdata.h"
#include "helpers/vtoolsdisk.h"

namespace helpers {

std::string SystemFolderPath() {
  const xbase::Value folder = OptionalSetting("DIR_Sistema");
  return NativeFileName(folder.is_text() ? folder.text() : std::string());
}

}  // namespace helpers
