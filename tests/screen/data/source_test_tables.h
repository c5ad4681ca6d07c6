#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/data/dbf_dataset.h"

namespace source_test {

// The record numbers of a tag's order, deleted records included.
inline std::vector<uint32_t> OrderOf(kit::XDbfDataSet& dataset, const std::string& tag) {
  dataset.OrdSetFocus(tag);
  std::vector<uint32_t> order;
  for (dataset.GoTop(); !dataset.Eof(); dataset.Skip()) order.push_back(dataset.RecNo());
  return order;
}

}  // namespace source_test
