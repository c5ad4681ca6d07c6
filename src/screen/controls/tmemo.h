#pragma once

#include <memory>

#include "screen/controls/tedit.h"

// The system's memo: a multi-line TEdit. Everything TEdit adds holds, but Up and Down move the
// caret between lines as in any multi-line edit.
class TMemo : public TEdit {
 public:
  explicit TMemo(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
};
