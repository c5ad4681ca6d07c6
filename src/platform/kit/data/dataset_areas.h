#pragma once

#include <string_view>

#include "platform/dbf/work_area.h"
#include "platform/kit/data/x_dataset.h"

namespace kit {

// The work areas a dataset's filters, Locate conditions and relation expressions are compiled
// against: the engine's own areas, with the dataset's calculated fields added as names of its
// area (a table field of the same name wins). Both are borrowed.
class CalcFieldAreas final : public dbf::RecordAreas {
 public:
  CalcFieldAreas(dbf::RecordAreas& inner, XDataSet& dataset) : inner_(inner), dataset_(dataset) {}

  const dbf::WorkArea* CurrentArea() const override { return inner_.CurrentArea(); }
  const dbf::WorkArea* AreaByNumber(int number) const override { return inner_.AreaByNumber(number); }
  const dbf::WorkArea* AreaByAlias(std::string_view alias) const override { return inner_.AreaByAlias(alias); }

  bool FindField(std::string_view alias, std::string_view name, xbase::FieldRef& field) override;
  void ReadField(const xbase::FieldRef& field, xbase::Value& out) override;
  void WriteField(const xbase::FieldRef& field, const xbase::Value& value) override;
  int SelectArea(std::string_view alias) override { return inner_.SelectArea(alias); }
  void RestoreArea(int token) override { inner_.RestoreArea(token); }

 private:
  dbf::RecordAreas& inner_;
  XDataSet& dataset_;
};

}  // namespace kit
