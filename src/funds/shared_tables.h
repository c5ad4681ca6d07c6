#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/xbase/object.h"

class TDBFDataSet;

// The shared table objects that the start opens into AppData (oDBF<alias>), as the windows of
// the fund reach them: each window works on its own clones.

namespace funds {

// A shared table: its settings member and its table name, for the stop box.
struct SharedTable {
  const char* member;
  const char* table;
};

// The shared dataset of settings member `member` when it exists and is open, else null.
std::shared_ptr<TDBFDataSet> SharedTableOf(const char* member);

// A clone of that dataset owned by `owner`, or null when it is missing or closed.
std::shared_ptr<TDBFDataSet> CloneOf(const char* member, const std::shared_ptr<xbase::Object>& owner);

// The stop box's text for the first of `tables` that is missing or closed: "No se pudo abrir la
// tabla <name>.\r\nUse Normalización de Datos." (code page 1252); nullopt when all are open.
std::optional<std::string> MissingTable(std::initializer_list<SharedTable> tables);

}  // namespace funds
