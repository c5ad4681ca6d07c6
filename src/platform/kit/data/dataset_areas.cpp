/*
 * Layers a dataset's calculated fields over an inner field resolver. Lookups try the inner
 * resolver first, then a calculated field by name, which gets the area number kCalcArea and its
 * position in calc_fields. Reads at that area call the field's getter with the dataset, writes
 * there raise kReadOnly, and every other area goes to the inner resolver.
 */
#include "platform/kit/data/dataset_areas.h"

#include <string>

#include "platform/xbase/error.h"
#include "platform/xbase/names.h"

namespace kit {
namespace {

// Calculated fields live in an area number no table area has.
constexpr int kCalcArea = -1000;

}  // namespace

bool CalcFieldAreas::FindField(std::string_view alias, std::string_view name, xbase::FieldRef& field) {
  if (inner_.FindField(alias, name, field)) return true;
  // A qualified name reaches the calculated fields only when its alias is the dataset's own.
  if (!alias.empty() && !xbase::NameEqual()(alias, dataset_.alias())) return false;
  const int index = dataset_.CalcFieldIndex(name);
  if (index < 0) return false;
  field = {kCalcArea, index};
  return true;
}

void CalcFieldAreas::ReadField(const xbase::FieldRef& field, xbase::Value& out) {
  if (field.area != kCalcArea) {
    inner_.ReadField(field, out);
    return;
  }
  const auto& calc = dataset_.calc_fields();
  // A reference found earlier may point past the list of calculated fields as it stands now; that
  // raises kNoVariable.
  if (field.field < 0 || size_t(field.field) >= calc.size()) {
    xbase::Raise(xbase::ErrorCode::kNoVariable, "Calculated field no longer there");
  }
  out = calc[size_t(field.field)].getter(dataset_);
}

void CalcFieldAreas::WriteField(const xbase::FieldRef& field, const xbase::Value& value) {
  if (field.area == kCalcArea) {
    // A calculated field has only a getter, so assigning it raises kReadOnly with the field's
    // name.
    xbase::Raise(xbase::ErrorCode::kReadOnly, "A calculated field cannot be assigned",
                 dataset_.calc_fields()[size_t(field.field)].name);
  }
  inner_.WriteField(field, value);
}

}  // namespace kit
