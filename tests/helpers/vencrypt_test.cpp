#include "helpers/vencrypt.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cipher_test_util.h"
#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"

namespace {

using cipher_test::AllBytes;
using cipher_test::FromHex;
using xbase::Value;

// Golden vectors from an independent model of the cipher (state, key bytes taken as signed,
// shift by the low three bits, mixing constant 0x6C8E9CF5, rotation by one bit per byte).
// Stored company fields and passwords depend on these: they must never change.
TEST(vEncryptTest, MatchesGoldenVectors) {
  struct Case {
    const char* text_hex;
    const char* key_hex;
    const char* cipher_hex;
  };
  const Case cases[] = {
      {"506574747920636173682032303234", "466a37234b71", "691790bce80227e9634963b43c2a05"},
      {"414243", "567a39", "b0a184"},
      {"00ff8020", "567a39", "f11c47ae"},
      {"7365637265746f", "e9806b", "6e5e159ebcc60b"},  // key bytes above 127
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text_hex);
    EXPECT_EQ(KeyStreamCipher(FromHex(c.text_hex), FromHex(c.key_hex)), FromHex(c.cipher_hex));
    EXPECT_EQ(ENCRYPT(Value::Text(FromHex(c.text_hex)), Value::Text(FromHex(c.key_hex))).text(), FromHex(c.cipher_hex));
  }
}

TEST(vEncryptTest, EveryByteValueRoundTripsUnderBothDefaultKeys) {
  std::string text = AllBytes() + AllBytes();
  for (const std::string_view key : {kDefaultCompanyKey, kDefaultUserFileKey}) {
    const Value enciphered = ENCRYPT(Value::Text(text), Value::Text(key));
    ASSERT_EQ(enciphered.text().size(), text.size());
    EXPECT_NE(enciphered.text(), text);
    EXPECT_EQ(DECRYPT(enciphered, Value::Text(key)).text(), text);
  }
}

TEST(vEncryptTest, TextEndingInABlankAfterEncipheringComesBack) {
  // Find a text whose enciphered form ends in a blank: trimming on storage must not be the
  // cipher's business, but the cipher itself keeps every byte.
  const std::string key(kDefaultUserFileKey);
  std::string text = "clave";
  text += char(' ' ^ static_cast<unsigned char>(KeyStreamCipher(std::string(6, '\0'), key)[5]));
  const std::string enciphered = KeyStreamCipher(text, key);
  ASSERT_EQ(enciphered.back(), ' ');
  EXPECT_EQ(KeyStreamCipher(enciphered, key), text);
}

TEST(vEncryptTest, EmptyKeyAndMissingArguments) {
  EXPECT_EQ(ENCRYPT(Value::Text("abc"), Value::Text("")).text(), "abc");
  EXPECT_EQ(ENCRYPT(Value::Text("abc"), Value()).text(), "");
  EXPECT_EQ(ENCRYPT(Value(), Value::Text("key")).text(), "");
  EXPECT_EQ(ENCRYPT(Value::Text(""), Value::Text("key")).text(), "");
  EXPECT_EQ(DECRYPT(Value::Integer(5), Value::Text("key")).text(), "");
  // Only the bytes before a zero byte of the key count.
  EXPECT_EQ(KeyStreamCipher("abc", std::string("Vz9\0xyz", 7)), KeyStreamCipher("abc", "Vz9"));
}

TEST(vEncryptTest, KeysComeFromTheSettingsWithDefaults) {
  ResetAppData();
  EXPECT_EQ(CompanyKey(), "Fj7#Kq");
  EXPECT_EQ(UserFileKey(), "Vz9");
  AppData().AddData("CLAVES_EMPRESA", Value::Text("Zq81pL"));
  AppData().AddData("CLAVES_USUARIOS", Value::Text(""));
  EXPECT_EQ(CompanyKey(), "Zq81pL");
  EXPECT_EQ(UserFileKey(), "Vz9");  // an empty setting keeps the default
  ResetAppData();
}

// A key of the wrong length (a comment copied into the INI line) or one the loader turned into a
// number would encipher with another key than the other stations: the start refuses it, naming
// the entry.
TEST(vEncryptTest, KeysOfTheWrongLengthOrTypeAreRefusedByName) {
  struct Case {
    Value company, users;
    std::vector<std::string> named;  // entries the refusal names; none: the keys are usable
  };
  const Case cases[] = {
      {Value(), Value(), {}},
      {Value::Text("Zq81pL"), Value::Text("a1b"), {}},
      {Value::Text(""), Value::Text(""), {}},
      {Value::Text("Fj7#Kq     ; company key, six characters"), Value(), {"Empresa"}},
      {Value::Text("Fj7#K"), Value::Text("Vz9 ; user-file key"), {"Empresa", "Usuarios"}},
      {Value(), Value::Integer(123), {"Usuarios"}},
      {Value::Logical(true), Value(), {"Empresa"}},
  };
  for (const Case& c : cases) {
    ResetAppData();
    if (!c.company.is_nil()) AppData().AddData("CLAVES_EMPRESA", c.company);
    if (!c.users.is_nil()) AppData().AddData("CLAVES_USUARIOS", c.users);
    const std::string refusal = CipherKeyProblem();
    SCOPED_TRACE(refusal);
    EXPECT_EQ(refusal.empty(), c.named.empty());
    for (const std::string& entry : c.named) EXPECT_NE(refusal.find(entry + " de la secci\xF3n [Claves]"), std::string::npos);
  }
  ResetAppData();
  AppData().AddData("CLAVES_EMPRESA", Value::Text("Fj7#Kq     ; company key, six characters"));
  EXPECT_NE(CipherKeyProblem().find("debe tener 6 caracteres y tiene 40"), std::string::npos);
  ResetAppData();
}

// Stored company fields: values whose plain ciphertext ends in a blank or a zero byte, which a
// table's padding and trimming destroy, come back whole through the stored form.
TEST(vEncryptTest, CompanyFieldsWhoseCiphertextEndsInABlankOrZeroComeBackWhole) {
  const std::string key(kDefaultCompanyKey);
  const std::string stream = KeyStreamCipher(std::string(12, '\0'), key);
  struct Case {
    std::string value;
    size_t width;
  };
  const std::vector<Case> cases = {
      {std::string("XAXX0101") + char(' ' ^ static_cast<unsigned char>(stream[8])), 15},  // ends in a blank
      {std::string("06600") + stream[5], 8},                                          // ends in a zero byte
      {"Toluca", 10},
      {"", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string plain = KeyStreamCipher(c.value, key);
    const std::optional<std::string> stored = EncipherField(c.value, key, c.width);
    ASSERT_TRUE(stored);
    ASSERT_LE(stored->size(), c.width);
    if (!stored->empty()) {
      EXPECT_NE(stored->back(), ' ');
      EXPECT_NE(stored->back(), '\0');
    }
    // The table pads the field with blanks to its width.
    const std::string in_table = *stored + std::string(c.width - stored->size(), ' ');
    EXPECT_EQ(ReadCipheredField(Value::Text(in_table), Value::Text(key)), c.value);
    if (!plain.empty() && (plain.back() == ' ' || plain.back() == '\0')) {
      // Enciphered as it stands, the value would not come back.
      EXPECT_NE(ReadCipheredField(Value::Text(plain + "  "), Value::Text(key)), c.value);
    }
  }
  // No room for the blanks the value needs: refused.
  const std::string full = std::string("XAXX0101") + char(' ' ^ static_cast<unsigned char>(stream[8]));
  EXPECT_FALSE(EncipherField(full, key, full.size()));
  EXPECT_FALSE(EncipherField("demasiado largo", key, 5));
  EXPECT_EQ(ReadCipheredField(Value::Integer(5), Value::Text(key)), "");
}

}  // namespace
