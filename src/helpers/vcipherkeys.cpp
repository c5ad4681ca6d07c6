#include "helpers/vcipherkeys.h"

#include <memory>

#include "platform/kit/app/x_app_data.h"
#include "platform/xbase/value.h"

namespace {

struct KeyEntry {
  std::string_view member;
  std::string_view entry;  // as the INI file writes it
  size_t length;
  std::string_view fallback;
};

constexpr KeyEntry kCompany{"CLAVES_EMPRESA", "Empresa", 6, kDefaultCompanyKey};
constexpr KeyEntry kUserFile{"CLAVES_USUARIOS", "Usuarios", 3, kDefaultUserFileKey};

xbase::Value KeyValue(const KeyEntry& key) {
  const std::shared_ptr<kit::XAppData> settings = kit::XAppData::Current();
  if (!settings || !settings->HasMember(key.member)) return {};
  return settings->Get(key.member);
}

std::string KeySetting(const KeyEntry& key) {
  const xbase::Value value = KeyValue(key);
  if (value.is_text() && !value.text().empty()) return value.text();
  return std::string(key.fallback);
}

std::string KeyProblem(const KeyEntry& key) {
  const xbase::Value value = KeyValue(key);
  if (value.is_nil() || (value.is_text() && value.text().empty())) return "";
  const std::string entry = "La entrada " + std::string(key.entry) + " de la secci\xF3n [Claves]";
  const std::string wanted = std::to_string(key.length) + " caracteres";
  if (!value.is_text()) {
    return entry + " debe ser una clave de " + wanted +
           "; una clave de solo d\xEDgitos se escribe con el prefijo 0& (por ejemplo 0&123).";
  }
  if (value.text().size() == key.length) return "";
  return entry + " debe tener " + wanted + " y tiene " + std::to_string(value.text().size()) +
         " (un comentario escrito en la misma l\xEDnea forma parte de la clave).";
}

}  // namespace

std::string CompanyKey() { return KeySetting(kCompany); }

std::string UserFileKey() { return KeySetting(kUserFile); }

std::string CipherKeyProblem() {
  std::string problems;
  for (const KeyEntry* key : {&kCompany, &kUserFile}) {
    const std::string problem = KeyProblem(*key);
    if (problem.empty()) continue;
    if (!problems.empty()) problems += "\r\n";
    problems += problem;
  }
  return problems;
}
