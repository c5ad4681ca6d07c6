#pragma once

// The cells of an .xls sheet as the workbook reader program (fondofijo-xls) hands them to the
// program on its standard output. Both ends run on the same machine: numbers travel in its own
// byte order. A stream is a sequence of records, each a one-byte tag and its fields:
//   'S' text                      the sheet's name
//   'C' u32 row, u32 col, kind    a cell, 1-based, rows ascending; kind is one byte and a field:
//        'n' f64                  a number
//        't' text                 a text (UTF-8)
//        'd' text / 'h' text      a date "YYYY-MM-DD[ HH:MM:SS]" / a time "HH:MM:SS"
//   'F' text                      the sheet cannot be read, and why (Spanish); nothing follows
//   'E'                           the end: a stream without it was cut short
// where a text is a u32 length and its bytes.

#include <cstdint>
#include <cstring>
#include <string>

namespace kit::sheet::wire {

inline void PutU32(std::string& out, uint32_t value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); }
inline void PutF64(std::string& out, double value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); }
inline void PutText(std::string& out, const std::string& text) {
  PutU32(out, uint32_t(text.size()));
  out += text;
}

// Reads the fields of a stream in order; every read answers false past the end.
class Reader {
 public:
  explicit Reader(const std::string& data) : data_(data) {}
  bool at_end() const { return position_ >= data_.size(); }
  size_t position() const { return position_; }
  void Seek(size_t position) { position_ = position; }

  bool Byte(char& value) { return Raw(&value, 1); }
  bool U32(uint32_t& value) { return Raw(&value, sizeof value); }
  bool F64(double& value) { return Raw(&value, sizeof value); }
  bool Text(std::string& text) {
    uint32_t size = 0;
    if (!U32(size) || size > data_.size() - position_) return false;
    text.assign(data_, position_, size);
    position_ += size;
    return true;
  }

 private:
  bool Raw(void* target, size_t size) {
    if (size > data_.size() - position_) return false;
    std::memcpy(target, data_.data() + position_, size);
    position_ += size;
    return true;
  }

  const std::string& data_;
  size_t position_ = 0;
};

}  // namespace kit::sheet::wire
