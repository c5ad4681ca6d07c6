#include "helpers/vappdata.h"

#include <cassert>
#include <string>
#include <vector>

#include "helpers/verrormanager.h"
#include "helpers/vtoolsdisk.h"
#include "helpers/vtoolsstring.h"
#include "platform/kit/data/ini_file.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/numbers.h"

namespace {

using xbase::MemberType;
using xbase::Value;

// Members whose default is a list: each object gets a list of its own.
constexpr std::string_view kListMembers[] = {"oDBF", "aUserStru", "aClipBoardCodes"};

// --- DATAFROMINI ---------------------------------------------------------------------------

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}


bool OnlyNumberCharacters(std::string_view text) {
  return text.find_first_not_of("0123456789+-.") == std::string_view::npos;
}

// One number and nothing else: an optional sign, digits with at most one decimal point, at least
// one digit. "5." and ".5" are numbers; "55-1234-5678", "2024-12-05", "-" and "1.2.3" are not.
bool IsWholeNumber(std::string_view text) {
  size_t position = 0;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
  bool digits = false;
  bool point = false;
  for (; position < text.size(); ++position) {
    const char c = text[position];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// The conversion rules of DATAFROMINI (see vappdata.h), tried in order.
Value ConvertIniValue(const std::string& text) {
  if (text.empty() || IsBlank(text)) return Value::Text(text);
  const std::string upper = Upper(text);
  if (std::string_view(".T.F.").find(upper) != std::string_view::npos) return Value::Logical(upper == ".T.");
  if (text.find("0&") != std::string::npos) return Value::Text(helpers::ReplaceAll(text, "0&", ""));
  if (text.starts_with("0#")) return xbase::TextToNumber(helpers::ReplaceAll(text, "0#", ""));
  if (OnlyNumberCharacters(text)) {
    if (text == "0") return Value::Integer(0);
    // The whole text must be the number: a phone number or a date written with "-" stays text,
    // or the next save of the settings would write back only its leading number.
    if (text[0] != '0' && IsWholeNumber(text)) return xbase::TextToNumber(text);
  }
  return Value::Text(text);
}

// The name as the file spells it when `names` holds it (without regard to case), else as given.
std::string SpelledAsInFile(const std::string& name, const std::vector<std::string>& names) {
  for (const std::string& candidate : names) {
    if (xbase::NameEqual()(candidate, name)) return candidate;
  }
  return name;
}

// Adds or assigns one member. A failed assignment is logged without the value, which may be a
// password or a key.
void StoreSetting(VAppData& settings, const std::string& member, const Value& value) {
  if (!settings.HasMember(member)) {
    settings.AddData(member, value);
    return;
  }
  xbase::GuardedStep([&] { settings.Set(member, value); },
                     [&](const xbase::ErrorRef& error) {
                       error->arguments.clear();  // a conversion error carries the value here
                       os::DebugOutput("DataFromIni: " + member + "\r\n" + ERRORCATCH(Value::FromObject(error)));
                     });
}

struct LoadResult {
  Value last;
  Value sections = Value::NewArray();
  Value entry_names = Value::NewArray();
  Value values = Value::NewArray();

  Value ToArray() const {
    Value answer = Value::NewArray();
    answer.array() = {last, sections, entry_names, values};
    return answer;
  }
};

void LoadSections(const std::string& path, const Value& section_asked, const Value& entry_asked, bool on_append,
                  LoadResult& result) {
  const bool one_section = section_asked.is_text();
  const bool one_entry = entry_asked.is_text();
  kit::IniText ini;
  os::Env& env = *os::Env::Default();
  const os::Status status = kit::IniFile(helpers::NativeFileName(path, env), &env).Load(ini);
  if (!status.ok()) {
    if (one_section) result.sections.array().push_back(section_asked);
    if (status.kind() != os::ErrorKind::kNotFound) os::DebugOutput("DataFromIni: " + status.ToString());
    return;
  }
  const std::vector<std::string> file_sections = ini.SectionNames();
  std::vector<std::string> sections;
  if (one_section) {
    sections.push_back(SpelledAsInFile(section_asked.text(), file_sections));
  } else {
    sections = file_sections;
  }
  VAppData& settings = AppData();
  for (const std::string& section : sections) {
    result.sections.array().push_back(Value::Text(section));
    std::vector<kit::IniEntry> entries = ini.SectionEntries(section);
    if (one_entry) {
      std::vector<std::string> names;
      for (const kit::IniEntry& entry : entries) names.push_back(entry.name);
      const std::string name = SpelledAsInFile(entry_asked.text(), names);
      entries = {kit::IniEntry{name, ini.ReadString(section, name)}};
    }
    result.entry_names = Value::NewArray();
    for (const kit::IniEntry& entry : entries) {
      result.entry_names.array().push_back(Value::Text(entry.name));
      const Value value = ConvertIniValue(entry.value);
      result.last = value;
      if (on_append) {
        result.values.array().push_back(Value());
        continue;
      }
      result.values.array().push_back(value);
      StoreSetting(settings, section + "_" + entry.name, value);
    }
  }
}

}  // namespace

VAppData::VAppData() : VAppData(Class()) {}

VAppData::VAppData(std::shared_ptr<const xbase::ClassInfo> class_info) : XAppData(std::move(class_info)) {
  FreshLists();
}

void VAppData::FreshLists() {
  for (std::string_view name : kListMembers) Set(name, Value::NewArray());
}

std::shared_ptr<const xbase::ClassInfo> VAppData::Class() {
  static const auto info = [] {
    const Value none{};
    const Value yes = Value::Logical(true);
    const Value no = Value::Logical(false);
    const Value empty_text = Value::Text(std::string_view());
    const Value list = Value::NewArray();  // replaced per object by FreshLists
    xbase::ClassBuilder<VAppData> builder("VAPPDATA", kit::XAppData::Class());
    auto any = [&](std::string_view name, const Value& default_value) {
      builder.Data(name, MemberType::kAny, default_value);
    };
    // Storage back end and data sources.
    for (auto name : {"RDD", "oSQLDriver", "oDataSource", "oDataSourceTemp", "oDSourceCalendar",
                      "oADODataSourceText", "oSQLQueryText", "oDataSourceCatSAT", "oSQLQuerySAT", "oWebDatasource"}) {
      any(name, none);
    }
    any("cDriver", empty_text);
    any("oDBF", list);
    any("lConected", yes);
    any("aUserStru", list);
    // Application identity and update notice.
    any("cApplication", Value::Text(std::string_view("VelkoSoftware")));
    any("cAppRegister", none);
    any("cAppExeName", empty_text);
    any("cFHelp", empty_text);
    any("cHelpID", Value::Text(std::string_view("VelkoSoftware")));
    any("cFileIni", none);
    any("cUpdateFile", empty_text);
    any("lUpdateVS", no);
    any("lUpdateSAT", no);
    any("MultiEmpresa", empty_text);
    // Windows, user and the dormant multi-user features.
    for (auto name : {"oMainForm", "oAcerca", "TAppUser", "oUsersOnLine", "oDBFUsuarios", "oCalendar", "oDBFCalendar",
                      "oMessenger", "oDBFMessenger", "oStPaneltimbres", "oPanEnterprise"}) {
      any(name, none);
    }
    any("nUsersLogged", Value::Integer(0));
    for (auto name : {"lMonoUser", "lUserControlAccess", "lCalendarEnabled", "lMessenger", "lMessages", "lDashboard"}) {
      any(name, no);
    }
    any("USERS_Version3", yes);
    any("CONFIG_BarNombres", no);
    // Documents, output and editing.
    any("lPDFButton", no);
    any("lMailButton", no);
    any("nPDFType", Value::Integer(2));
    any("aClipBoardCodes", list);
    any("lActualPeriod", yes);
    any("lMiniCalc", no);
    // Operating modes and features.
    for (auto name : {"lFondoFijo", "lMultiAlmacenes", "lUsuarioVendedor", "lMultiRFC", "lMultiCajas", "lWebConnect",
                      "lCFDPagos", "lCFDTraslados"}) {
      any(name, no);
    }
    any("lCuenxCob", yes);
    return builder.Build();
  }();
  return info;
}

std::shared_ptr<VAppData> AppDataRef() {
  std::shared_ptr<kit::XAppData> current =
      kit::XAppData::Initialize([] { return std::make_shared<VAppData>(); });
  auto settings = std::dynamic_pointer_cast<VAppData>(current);
  assert(settings != nullptr && "the settings object is not a VAppData");
  return settings;
}

VAppData& AppData() { return *AppDataRef(); }

Value OptionalSetting(std::string_view name) {
  VAppData& settings = AppData();
  return settings.HasMember(name) ? settings.Get(name) : Value();
}

void ResetAppData() { kit::XAppData::Release(); }

Value DATAFROMINI(std::string_view cFile, const Value& cSection, const Value& cEntry, bool lOnAppend) {
  LoadResult result;
  const std::string path(cFile);
  // Anything that fails outside the per-entry assignment ends the loading; what was gathered
  // so far is answered.
  xbase::GuardedStep([&] { LoadSections(path, cSection, cEntry, lOnAppend, result); },
                     [](const xbase::ErrorRef& error) {
                       os::DebugOutput("DataFromIni: " + ERRORCATCH(Value::FromObject(error)));
                     });
  return result.ToArray();
}

xbase::Value ConvertedIniValue(const std::string& text) { return ConvertIniValue(text); }
