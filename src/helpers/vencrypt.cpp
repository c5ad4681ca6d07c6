#include "helpers/vencrypt.h"

#include <cstdint>

#include "platform/xbase/blanks.h"

namespace {

// Exclusive-ored into the state after each key byte. Fixed for good: see the header.
constexpr uint32_t kKeyMix = 0x6C8E9CF5u;

uint32_t KeyState(std::string_view key) {
  uint32_t state = 0;
  for (const char byte : key) {
    if (byte == '\0') break;
    // The key byte counts as a signed 8-bit value: bytes from 128 up subtract.
    state += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
    state <<= (static_cast<unsigned char>(byte) & 7u);
    state ^= kKeyMix;
  }
  return state;
}

}  // namespace

std::string KeyStreamCipher(std::string_view text, std::string_view key) {
  if (key.empty()) return std::string(text);
  uint32_t state = KeyState(key);
  std::string out(text);
  for (char& byte : out) {
    byte = static_cast<char>(static_cast<unsigned char>(byte) ^ (state & 0xFFu));
    state = (state << 1) | (state >> 31);
  }
  return out;
}

xbase::Value ENCRYPT(const xbase::Value& cText, const xbase::Value& cKey) {
  if (!cText.is_text() || !cKey.is_text() || cText.text().empty()) return xbase::Value::Text("");
  return xbase::Value::Text(KeyStreamCipher(cText.text(), cKey.text()));
}

xbase::Value DECRYPT(const xbase::Value& cText, const xbase::Value& cKey) { return ENCRYPT(cText, cKey); }

namespace {

bool TrimmedAway(char byte) { return byte == ' ' || byte == '\0'; }

}  // namespace

std::optional<std::string> EncipherField(std::string_view value, std::string_view key, size_t width) {
  if (value.empty()) return std::string();
  for (std::string clear(value); clear.size() <= width; clear += ' ') {
    std::string stored = KeyStreamCipher(clear, key);
    if (!TrimmedAway(stored.back())) return stored;
  }
  return std::nullopt;
}

std::string ReadCipheredField(const xbase::Value& stored, const xbase::Value& key) {
  if (!stored.is_text() || !key.is_text()) return "";
  std::string cipher = stored.text();
  while (!cipher.empty() && TrimmedAway(cipher.back())) cipher.pop_back();
  std::string clear = KeyStreamCipher(cipher, key.text());
  return std::string(xbase::TrimBlanks(clear));
}
