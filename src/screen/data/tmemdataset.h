#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/data/x_mem_dataset.h"
#include "platform/xbase/value.h"
#include "screen/data/tdataset.h"

// The system's in-memory dataset: records kept in memory only, with the TDataSet behaviour
// (fields as members, Update, InitTo, KeyVal, CopyToDB, saved states). Always open.
class TMemDataSet : public TDataSet {
 public:
  explicit TMemDataSet(std::string alias = "MEMORY", std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~TMemDataSet() override;
  // Adds the method Field.
  static std::shared_ptr<const xbase::ClassInfo> Class();

  kit::XDataSet* data_set() override { return &engine_; }
  kit::XMemDataSet& engine() { return engine_; }

  // The widest field a dataset declares (the widest a DBF text field can be).
  static constexpr uint32_t kMaxFieldLength = 65535;
  // Field(cName, xInitValue, cType, nLen, nDec) declares a field. cType defaults to the initial
  // value's type (C N D L); nLen to the value's length (a text's length; a number's trimmed
  // text length, VLEN; 8 for a date and 1 for a logical); nDec to a number's digits after its
  // point (VDEC), else 0. False with last_error() when the engine refuses the declaration; an
  // nLen or nDec above kMaxFieldLength raises an argument error.
  bool Field(std::string_view cName, const xbase::Value& xInitValue, std::optional<char> cType = {},
             std::optional<uint32_t> nLen = {}, std::optional<uint32_t> nDec = {});

 private:
  kit::XMemDataSet engine_;
};
