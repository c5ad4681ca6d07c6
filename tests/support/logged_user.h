#pragma once

#include <memory>
#include <string>

#include "helpers/vappdata.h"
#include "platform/xbase/object.h"

namespace testing_support {

// A logged-in user as the settings hold one (AppData:TAppUser), with only its name (cName).
inline void LogInAs(const std::string& name) {
  auto user = std::make_shared<xbase::Object>();
  user->AddData("cName", xbase::Value::Text(name));
  AppData().AddData("TAppUser", xbase::Value::FromObject(user));
}

}  // namespace testing_support
