#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "funds/tappdata.h"
#include "helpers/vappdata.h"
#include "platform/os/debug_output.h"
#include "support/temp_folder.h"

namespace funds_testing {

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh TAppData as the global settings object for the test's life, and an empty settings slot
// after it, so that no test leaves a settings object (a plain VAppData above all, which the
// product's CreateTAppData refuses) to the tests that run after it in the same process.
class ProductSettings {
 public:
  ProductSettings() {
    ResetAppData();
    funds::CreateTAppData();
  }
  ~ProductSettings() { ResetAppData(); }
  ProductSettings(const ProductSettings&) = delete;
  ProductSettings& operator=(const ProductSettings&) = delete;
};

// ProductSettings, and an empty home folder made the current folder for the test's life; the old
// current folder comes back after.
class ProductHome {
 public:
  ProductHome() : saved_folder_(std::filesystem::current_path()) { std::filesystem::current_path(home_.path()); }
  ~ProductHome() {
    std::error_code error;
    std::filesystem::current_path(saved_folder_, error);
  }
  ProductHome(const ProductHome&) = delete;
  ProductHome& operator=(const ProductHome&) = delete;

  const std::filesystem::path& path() const { return home_.path(); }
  std::string File(const std::string& name) const { return home_.File(name); }

 private:
  ProductSettings settings_;
  std::filesystem::path saved_folder_;
  testing_support::TempFolder home_;
};

// Sends the debug output to a file while it lives.
class DebugCapture {
 public:
  explicit DebugCapture(std::string path) : path_(std::move(path)), saved_(os::DebugFile()) { os::SetDebugFile(path_); }
  ~DebugCapture() { os::SetDebugFile(saved_); }
  std::string Text() const { return ReadFile(path_); }

 private:
  std::string path_;
  std::string saved_;
};

}  // namespace funds_testing
