#include "helpers/vfiledebuger.h"

#include "platform/os/debug_output.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value_walk.h"

namespace {

void AppendValue(const xbase::Value& value, std::string& line, xbase::NestingPath& path);

// A list adds each element preceded by a blank.
void AppendList(const xbase::Array& list, std::string& line, xbase::NestingPath& path) {
  for (const xbase::Value& element : list) {
    line += ' ';
    AppendValue(element, line, path);
  }
}

void AppendValue(const xbase::Value& value, std::string& line, xbase::NestingPath& path) {
  const xbase::NestingPath::Step step(path, value);
  switch (value.type()) {
    case xbase::Type::kNil:
      line += "NIL";
      return;
    case xbase::Type::kArray:
      AppendList(value.array(), line, path);
      return;
    case xbase::Type::kHash: {
      xbase::Array values;
      for (const auto& [key, element] : value.hash().entries()) values.push_back(element);
      AppendList(values, line, path);
      return;
    }
    case xbase::Type::kBlock:
      line += "{||}";
      return;
    case xbase::Type::kObject:
      line += "{" + value.object().class_name() + "}";
      return;
    default:
      line += xbase::TextForm(value);
      return;
  }
}

}  // namespace

std::string DebugText(std::span<const xbase::Value> values) {
  std::string line;
  xbase::NestingPath path("debug output");
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += ' ';
    AppendValue(values[i], line, path);
  }
  return line;
}

void DebugOut(std::span<const xbase::Value> values) { os::DebugOutput(DebugText(values)); }

void DebugOut(std::initializer_list<xbase::Value> values) {
  DebugOut(std::span<const xbase::Value>(values.begin(), values.size()));
}
