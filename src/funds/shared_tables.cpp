/*
 * Looks up a settings member and accepts it only when it holds an open TDBFDataSet. CloneOf builds
 * on that check by cloning the found dataset for an owner, and MissingTable uses it to name the
 * first listed table that fails.
 */
#include "funds/shared_tables.h"

#include "helpers/vappdata.h"
#include "screen/data/tdbfdataset.h"

namespace funds {

std::shared_ptr<TDBFDataSet> SharedTableOf(const char* member) {
  const xbase::Value value = OptionalSetting(member);
  if (!value.is_object()) return nullptr;
  auto table = std::dynamic_pointer_cast<TDBFDataSet>(value.object_ref());
  // A member that holds no object, an object that is not a TDBFDataSet, or a closed dataset all
  // answer null.
  return table && table->lOpen() ? table : nullptr;
}

std::shared_ptr<TDBFDataSet> CloneOf(const char* member, const std::shared_ptr<xbase::Object>& owner) {
  auto shared = SharedTableOf(member);
  return shared ? shared->Clone(owner) : nullptr;
}

std::optional<std::string> MissingTable(std::initializer_list<SharedTable> tables) {
  for (const SharedTable& shared : tables) {
    if (!SharedTableOf(shared.member)) {
      return "No se pudo abrir la tabla " + std::string(shared.table) + ".\r\nUse Normalizaci\xF3n de Datos.";
    }
  }
  return std::nullopt;
}

}  // namespace funds
