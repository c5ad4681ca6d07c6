#pragma once

#include <memory>
#include <string>

#include "platform/xbase/object.h"

namespace kit {

// A help file opened with the desktop's viewer for its kind (compiled HTML help, a PDF...).
//
// xbase members: cFile (text, read-only: the native path); methods Contents() and
// Context(nId), each answering .T. when the viewer could be started.
class XHelp : public xbase::Object {
 public:
  explicit XHelp(std::string file);
  static std::shared_ptr<const xbase::ClassInfo> Class();

  const std::string& file() const { return file_; }
  // Opens the help at its contents. The viewer takes no context from the command line, so a
  // context opens the contents too.
  bool Contents() const;
  bool Context(int context_id) const;

 private:
  std::string file_;
};

}  // namespace kit
