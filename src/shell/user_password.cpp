/*
 * Hashes, stores and checks user passwords for every user-file version. MakePasswordRecord turns
 * new passwords into PBKDF2-SHA256 records, and ParsePasswordRecord reads them back.
 * StoredPasswordMatches chooses by version between checking a record, comparing in upper case and
 * comparing cipher text. The RecordFor functions turn an older stored or typed password into a
 * record. The rounds for new records are one process-wide setting: PasswordIterations reads it,
 * and the Set and Reset functions change it.
 */
#include "shell/user_password.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "helpers/vbase64.h"
#include "helpers/vblockcipher.h"
#include "helpers/vencrypt.h"
#include "platform/xbase/text1252.h"

namespace shell {
namespace {

constexpr std::string_view kRecordPrefix = "PBKDF2-SHA256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kKeyBytes = 32;

std::string Upper(std::string_view text) {
  std::string upper(text);
  xbase::UpperInPlace(upper);
  return upper;
}

// The bytes the key is derived from.
std::string HashInput(std::string_view password, PasswordMode mode) {
  // Mode U upper-cases but does not trim. Mode C trims trailing blanks but keeps case, so "abc  "
  // and "abc" hash alike only in mode C.
  return mode == PasswordMode::kUpperCase ? Upper(password) : std::string(WithoutTrailingBlanks(password));
}

std::optional<std::string> DeriveKey(std::string_view input, std::string_view salt, int iterations) {
  std::string key(kKeyBytes, '\0');
  const int done = PKCS5_PBKDF2_HMAC(input.data(), int(input.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                                     int(salt.size()), iterations, EVP_sha256(), int(key.size()),
                                     reinterpret_cast<unsigned char*>(key.data()));
  // Any result other than 1 leaves no key, and the caller then fails.
  if (done != 1) return std::nullopt;
  return key;
}

// Base64 of exactly `size` bytes, written the one way the encoder writes it.
std::optional<std::string> DecodeExact(std::string_view text, size_t size) {
  std::string bytes = helpers::Base64Decode(text);
  // Encoding again and comparing rejects any spelling the encoder would not produce, so each salt
  // and key has one valid text: 16 bytes take 24 characters ending in "==", and 32 bytes take 44
  // ending in "=".
  if (bytes.size() != size || helpers::Base64Encode(bytes) != text) return std::nullopt;
  return bytes;
}

// The rounds a program starts with: kPasswordIterations; in a sanitized test build, those of
// FONDOFIJO_TEST_PASSWORD_ROUNDS when the environment gives a number (kept within the range every
// reader accepts).
int StartingIterations() {
#ifdef FONDO_PASSWORD_ROUNDS_FROM_ENV
  if (const char* text = std::getenv("FONDOFIJO_TEST_PASSWORD_ROUNDS"); text != nullptr && *text != '\0') {
    int rounds = 0;
    const char* end = text + std::strlen(text);
    // The whole text must be a number: "5000" gives 5000, "500" is raised to 1000, and "5k" is
    // ignored so the default is used.
    if (const auto [stop, error] = std::from_chars(text, end, rounds); error == std::errc() && stop == end) {
      return std::clamp(rounds, kMinPasswordIterations, kMaxPasswordIterations);
    }
  }
#endif
  return kPasswordIterations;
}

int& IterationsSetting() {
  // Set once, on first use. SetPasswordIterations and ResetPasswordIterations change this same
  // variable for every later record.
  static int iterations = StartingIterations();
  return iterations;
}

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    // Empty fields are kept: "a::b" gives three fields and a trailing colon adds an empty last
    // one, so a malformed record fails the count of 5.
    fields.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) return fields;
    start = colon + 1;
  }
}

}  // namespace

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

int PasswordIterations() { return IterationsSetting(); }

void SetPasswordIterations(int iterations) {
  IterationsSetting() = std::clamp(iterations, kMinPasswordIterations, kMaxPasswordIterations);
}

void ResetPasswordIterations() { IterationsSetting() = StartingIterations(); }

std::optional<std::string> MakePasswordRecord(std::string_view password, PasswordMode mode,
                                              std::optional<int> rounds) {
  const int iterations = rounds.value_or(PasswordIterations());
  std::string salt(kSaltBytes, '\0');
  // No record is made when the random source fails.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1) return std::nullopt;
  const std::string input = HashInput(password, mode);
  std::optional<std::string> key = DeriveKey(input, salt, iterations);
  // The hashed copy of the password is wiped whether or not the derivation succeeded.
  OPENSSL_cleanse(const_cast<char*>(input.data()), input.size());
  if (!key) return std::nullopt;
  // The result looks like "PBKDF2-SHA256:600000:" followed by 24 base64 characters, a colon, 44
  // base64 characters and ":C" or ":U".
  return std::string(kRecordPrefix) + ":" + std::to_string(iterations) + ":" + helpers::Base64Encode(salt) + ":" +
         helpers::Base64Encode(*key) + ":" + (mode == PasswordMode::kUpperCase ? "U" : "C");
}

std::optional<PasswordRecord> ParsePasswordRecord(std::string_view text) {
  const std::vector<std::string_view> fields = SplitFields(text);
  if (fields.size() != 5 || fields[0] != kRecordPrefix) return std::nullopt;
  PasswordRecord record;
  const std::string_view rounds = fields[1];
  // At most 8 digits and no leading zero keep the value under 100000000, so from_chars cannot
  // overflow. This also rejects "0" and forms such as "0600000", giving each count a single
  // spelling.
  if (rounds.empty() || rounds.size() > 8 || rounds.front() == '0') return std::nullopt;
  const auto [end, error] = std::from_chars(rounds.data(), rounds.data() + rounds.size(), record.iterations);
  if (error != std::errc() || end != rounds.data() + rounds.size()) return std::nullopt;
  if (record.iterations < kMinPasswordIterations || record.iterations > kMaxPasswordIterations) return std::nullopt;
  std::optional<std::string> salt = DecodeExact(fields[2], kSaltBytes);
  std::optional<std::string> key = DecodeExact(fields[3], kKeyBytes);
  if (!salt || !key) return std::nullopt;
  record.salt = std::move(*salt);
  record.key = std::move(*key);
  if (fields[4] == "C") {
    record.mode = PasswordMode::kTrimmed;
  } else if (fields[4] == "U") {
    record.mode = PasswordMode::kUpperCase;
  } else {
    return std::nullopt;
  }
  return record;
}

bool PasswordRecordMatches(const PasswordRecord& record, std::string_view typed) {
  const std::string input = HashInput(typed, record.mode);
  std::optional<std::string> key = DeriveKey(input, record.salt, record.iterations);
  OPENSSL_cleanse(const_cast<char*>(input.data()), input.size());
  // The sizes are checked first, so the constant-time comparison runs only over equal lengths.
  return key && key->size() == record.key.size() && CRYPTO_memcmp(key->data(), record.key.data(), key->size()) == 0;
}

bool StoredPasswordMatches(std::string_view version, std::string_view stored, std::string_view typed,
                           std::string_view key) {
  if (version == kCurrentUserFileVersion) {
    const std::optional<PasswordRecord> record = ParsePasswordRecord(stored);
    return record && PasswordRecordMatches(*record, typed);
  }
  std::string expected;
  std::string given;
  if (version == "3.1") {
    // Version 3.1 keeps clear text, so both sides are upper-cased and compared without trimming.
    expected = Upper(stored);
    given = Upper(typed);
  } else {
    expected = std::string(stored);
    // The typed password is enciphered under the user-file key and compared with the stored cipher
    // text, so case counts.
    given = version == "3.3" ? KeyStreamCipher(WithoutTrailingBlanks(typed), key)
                             : BlockEncipher(WithoutTrailingBlanks(typed), key);
  }
  return expected.size() == given.size() && CRYPTO_memcmp(expected.data(), given.data(), given.size()) == 0;
}

std::optional<std::string> RecordForStoredPassword(std::string_view version, std::string_view stored,
                                                   std::string_view key) {
  if (version == kCurrentUserFileVersion) return std::string(stored);
  // The 3.1 clear text is recorded in mode U, so later log-ins still match in any case.
  if (version == "3.1") return MakePasswordRecord(stored, PasswordMode::kUpperCase);
  // KeyStreamCipher recovers the clear text here and enciphers typed text in
  // StoredPasswordMatches, so it serves both directions. Other versions use BlockDecipher.
  const std::string clear = version == "3.3" ? KeyStreamCipher(stored, key) : BlockDecipher(stored, key);
  return MakePasswordRecord(clear, PasswordMode::kTrimmed);
}

std::optional<std::string> RecordForTypedPassword(std::string_view version, std::string_view typed) {
  return MakePasswordRecord(typed, version == "3.1" ? PasswordMode::kUpperCase : PasswordMode::kTrimmed);
}

}  // namespace shell
