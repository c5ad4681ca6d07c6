/*
 * Exposes a help file to the xbase layer. It has a read-only cFile property and the Contents and
 * Context methods, and both methods end in opening the file with the desktop's default program.
 */
#include "platform/kit/app/x_help.h"

#include "platform/os/process.h"

namespace kit {

XHelp::XHelp(std::string file) : Object(Class()), file_(std::move(file)) {}

std::shared_ptr<const xbase::ClassInfo> XHelp::Class() {
  static const auto info =
      xbase::ClassBuilder<XHelp>("XHELP")
          .Property("cFile", xbase::MemberType::kText,
                    std::function<xbase::Value(const XHelp&)>(
                        [](const XHelp& self) { return xbase::Value::Text(self.file()); }),
                    nullptr)
          .Method("Contents",
                  [](xbase::Object& self, std::span<const xbase::Value>) {
                    return xbase::Value::Logical(static_cast<XHelp&>(self).Contents());
                  })
          .Method("Context",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    // A missing or non-numeric first argument becomes context 0. A number is
                    // truncated toward zero, so 12.7 gives 12.
                    const int context = !args.empty() && args[0].is_number() ? static_cast<int>(args[0].number()) : 0;
                    return xbase::Value::Logical(static_cast<XHelp&>(self).Context(context));
                  })
          .Build();
  return info;
}

bool XHelp::Contents() const { return os::OpenWithDefaultProgram(file_); }

// The context is ignored. The answer is whether the default program could be started, the same as
// Contents answers.
bool XHelp::Context(int /*context_id*/) const { return Contents(); }

}  // namespace kit
