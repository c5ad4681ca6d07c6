#pragma once

#include <string>
#include <string_view>

// The keys of the stored-text ciphers. Each is a setting of the installation with a default:
//
//   company key    [Claves] Empresa=   settings member CLAVES_EMPRESA    six characters, default "Fj7#Kq"
//   user-file key  [Claves] Usuarios=  settings member CLAVES_USUARIOS   three characters, default "Vz9"
//
// The company key enciphers the company fields of the parameters table, the user-file key the
// passwords of the user files. A key must equal the one the stored data was written with, so
// an installation sets it once and never changes it. A key made only of digits is written with
// the "0&" prefix in the INI file, so that the settings loader keeps it a text.

inline constexpr std::string_view kDefaultCompanyKey = "Fj7#Kq";
inline constexpr std::string_view kDefaultUserFileKey = "Vz9";

// The member's text when the settings object exists and holds a non-empty text under that
// name; the default otherwise.
std::string CompanyKey();
std::string UserFileKey();

// Why the keys of the settings cannot be used, in Spanish and naming the INI entry: a key of
// another length than its cipher's (an inline comment copied into the value makes it longer),
// or a value the loader did not keep as text (a number or a logical). "" when both keys are
// usable; an absent or empty entry means the default. The start refuses to go on with a key
// that is refused here, since data enciphered with it could not be read by the other stations.
std::string CipherKeyProblem();
