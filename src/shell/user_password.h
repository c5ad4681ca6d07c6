#pragma once

#include <optional>
#include <string>
#include <string_view>

// The stored password of a user file, by the file's version:
//
//   "3.1"        the password in clear; a typed password matches when both are equal in upper
//                case (no blank trimming);
//   "3.3"        the key-stream cipher (vencrypt.h) of the password without trailing blanks,
//                under the user-file key; case counts;
//   "4.0"        a password record (below);
//   any other    the block cipher (vblockcipher.h) of the password without trailing blanks,
//                under the user-file key.
//
// The password record is ASCII text:
//
//   PBKDF2-SHA256:<iterations>:<salt>:<key>:<C|U>
//
// PBKDF2-HMAC-SHA256 over <iterations> rounds (written 600000, read 1000 to 10000000) of a
// 16-byte random salt, giving a 32-byte key; salt and key in standard base64 with padding.
// Mode C hashes the password without trailing blanks (case counts); mode U hashes its upper case
// as typed (an account brought over from a "3.1" file keeps the old rule until its password
// changes). Nothing else is accepted as a record.

namespace shell {

inline constexpr int kPasswordIterations = 600000;
inline constexpr int kMinPasswordIterations = 1000;
inline constexpr int kMaxPasswordIterations = 10000000;
inline constexpr std::string_view kCurrentUserFileVersion = "4.0";

enum class PasswordMode { kTrimmed /* C */, kUpperCase /* U */ };

struct PasswordRecord {
  int iterations = kPasswordIterations;
  std::string salt;  // 16 bytes
  std::string key;   // 32 bytes
  PasswordMode mode = PasswordMode::kTrimmed;
};

// The rounds of the records written from now on: kPasswordIterations unless changed. Tests
// lower it to kMinPasswordIterations, which every reader accepts, to stay quick; the programs of a
// sanitized test build start with the rounds their environment gives in
// FONDOFIJO_TEST_PASSWORD_ROUNDS (a build for use ignores it). ResetPasswordIterations goes back
// to the rounds the program started with.
int PasswordIterations();
void SetPasswordIterations(int iterations);
void ResetPasswordIterations();

// A new record for `password` (code-page 1252 bytes) with a fresh random salt, of
// PasswordIterations() rounds unless given. nullopt only when the system's random source fails.
std::optional<std::string> MakePasswordRecord(std::string_view password, PasswordMode mode,
                                              std::optional<int> iterations = std::nullopt);

// The record's parts, or nullopt when `text` is not a well-formed record.
std::optional<PasswordRecord> ParsePasswordRecord(std::string_view text);

// Whether `typed` is the password of the record (compared in constant time).
bool PasswordRecordMatches(const PasswordRecord& record, std::string_view typed);

// Whether `typed` matches `stored`, a stored password of a file of `version`, under the
// user-file key `key`. A "4.0" password that is not a well-formed record never matches.
bool StoredPasswordMatches(std::string_view version, std::string_view stored, std::string_view typed,
                           std::string_view key);

// The password record that stands for `stored` (of a file of `version`) unchanged: a "4.0"
// record as it is; an older form deciphered and recorded in mode C, or, for "3.1", recorded in
// mode U. nullopt when the random source fails.
std::optional<std::string> RecordForStoredPassword(std::string_view version, std::string_view stored,
                                                   std::string_view key);

// The record for a password typed at a successful log-in on a file of `version`: mode U for
// "3.1" (the password matched in any case), mode C otherwise.
std::optional<std::string> RecordForTypedPassword(std::string_view version, std::string_view typed);

// The text without trailing blanks.
std::string_view WithoutTrailingBlanks(std::string_view text);

}  // namespace shell
