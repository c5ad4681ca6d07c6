#pragma once

// What the benchmark programs' table setups share: a fresh folder for their files and a new
// table opened alone for filling. Any failure aborts: a benchmark over a half-made table
// measures nothing.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"

namespace bench {

// A new folder in the temporary folder, named `prefix` and a random number.
inline std::filesystem::path NewFolder(std::string_view prefix) {
  std::random_device random;
  const auto folder = std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Creates the table at `path` with `fields` and opens it exclusively, for appending records.
inline std::unique_ptr<dbf::Table> CreateForFilling(const std::string& path, const std::vector<dbf::FieldSpec>& fields) {
  if (!dbf::Table::Create(os::Env::Default(), path, fields).ok()) std::abort();
  std::unique_ptr<dbf::Table> table;
  if (!dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok()) std::abort();
  return table;
}

}  // namespace bench
