#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

// The key-stream cipher of the stored texts: the company fields of the parameters table (under
// the company key) and the passwords of version "3.3" user files (under the user-file key).
//
// The key sets a 32-bit state; each text byte is exclusive-ored with the state's low byte and
// the state then rotates left by one bit. Enciphering and deciphering are the same routine, so
// DECRYPT(ENCRYPT(t, k), k) == t for every byte string t. The answer has the text's length and
// may hold any byte value, zero bytes and trailing blanks included.
//
// The mixing constant is part of the stored data's format: changing it makes every stored
// company field and password unreadable.

// The routine itself on bytes. Only the key's bytes before its first zero byte count; an empty
// key answers the text unchanged.
std::string KeyStreamCipher(std::string_view text, std::string_view key);

// ENCRYPT(cText, cKey) and DECRYPT(cText, cKey) as the language sees them: "" when either
// argument is not a text or the text is empty.
xbase::Value ENCRYPT(const xbase::Value& cText, const xbase::Value& cKey);
xbase::Value DECRYPT(const xbase::Value& cText, const xbase::Value& cKey);

// A company field as the parameters table stores it: `value` enciphered under `key`, followed
// by just enough blanks before enciphering that the stored text ends in neither a blank nor a
// zero byte (the table pads fields with blanks, and readers trim them). Nothing when the field,
// `width` bytes wide, is too narrow for that. An empty value stores as "".
std::optional<std::string> EncipherField(std::string_view value, std::string_view key, size_t width);

// The clear text of a stored company field: the trailing blanks and zero bytes of the stored
// text trimmed, deciphered under `key`, and the clear text's blanks trimmed at both ends. ""
// when `stored` is not a text.
std::string ReadCipheredField(const xbase::Value& stored, const xbase::Value& key);
