#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace dbf {

// The bytes of a text or buffer as the file layer reads and writes them.
inline std::span<const std::byte> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

inline std::span<const std::byte> AsBytes(const unsigned char* data, size_t size) {
  return {reinterpret_cast<const std::byte*>(data), size};
}

inline std::span<std::byte> AsWritableBytes(std::string& text) {
  return {reinterpret_cast<std::byte*>(text.data()), text.size()};
}

}  // namespace dbf
