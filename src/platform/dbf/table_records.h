#pragma once

#include <cstdint>
#include <string>

#include "platform/dbf/cdx_key.h"
#include "platform/dbf/table.h"

namespace dbf {

// A table's records as an index build reads them. The table is borrowed. When the record count
// cannot be read, the count last read is answered and the record reads then report the failure.
class TableRecords final : public RecordSource {
 public:
  explicit TableRecords(Table& table) : table_(table) {}

  uint32_t RecordCount() override {
    uint32_t count = 0;
    if (!table_.RecordCount(count).ok()) return table_.header().record_count;
    return count;
  }
  Status ReadRecord(uint32_t record_number, std::string& record) override {
    return table_.ReadRecord(record_number, record);
  }
  Status ReadRecords(uint32_t first, uint32_t count, std::string& records) override {
    return table_.ReadRecords(first, count, records);
  }

 private:
  Table& table_;
};

}  // namespace dbf
