#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

namespace testing_support {

// Sets environment variables of this process while it lives and puts the former values (or their
// absence) back after.
class EnvironmentInPlace {
 public:
  explicit EnvironmentInPlace(std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [name, value] : values) {
      saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      qputenv(name, QByteArray::fromStdString(value));
    }
  }
  ~EnvironmentInPlace() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->was_set) {
        qputenv(it->name, it->value);
      } else {
        qunsetenv(it->name);
      }
    }
  }
  EnvironmentInPlace(const EnvironmentInPlace&) = delete;
  EnvironmentInPlace& operator=(const EnvironmentInPlace&) = delete;

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool was_set;
  };
  std::vector<Saved> saved_;
};

}  // namespace testing_support
