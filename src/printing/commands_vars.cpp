/*
 * Reads the alias file of the print-format scripts and resolves setting names into native paths,
 * with caches shared under one mutex. CommandsVarsPath builds the alias file's path from
 * DIR_Drivers through NativeFile, which also fills in the file's stamp. LoadCommandsVars takes
 * that path and stamp, creates the file when it is absent, and returns the parsed aliases from a
 * cache keyed by path. It reads and parses again through ReadWholeFile and ParseCommandsVars only
 * when the stamp differs.
 */
#include "printing/commands_vars.h"

#include <map>
#include <mutex>
#include <span>

#include "helpers/vappdata.h"
#include "helpers/vfile.h"
#include "helpers/vfiledebuger.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsdisk.h"
#include "platform/os/path.h"

namespace printing {
namespace {

using xbase::Value;

// Pattern and replacement of a command alias line.
void SplitCommandLine(std::string_view line, std::string& pattern, std::string& replacement) {
  // E.g. "&&ab&&c&d" gives pattern "ab" and replacement "c"; the text after the next "&" is
  // dropped.
  size_t at = 0;
  while (at < line.size() && line[at] == '&') ++at;
  const size_t pattern_end = std::min(line.find('&', at), line.size());
  pattern = line.substr(at, pattern_end - at);
  at = pattern_end;
  while (at < line.size() && line[at] == '&') ++at;
  const size_t replacement_end = std::min(line.find('&', at), line.size());
  replacement = line.substr(at, replacement_end - at);
}

struct CachedAliases {
  os::FileStamp stamp;
  std::shared_ptr<const ScriptAliases> aliases;
};

// Guards both the alias cache and the name map below; both maps are function-local statics built
// on first use.
std::mutex aliases_cache_mutex;
std::map<std::string, CachedAliases>& Cache() {
  static std::map<std::string, CachedAliases> cache;
  return cache;
}
std::map<std::string, std::string>& Names() {
  static std::map<std::string, std::string> names;
  return names;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    lines.push_back(bytes.substr(at, end - at));
    at = end;
    // The end character is consumed here, and only a carriage return may take a following line
    // feed with it, so "a\n\nb" gives "a", "", "b" while "a\r\nb" gives "a", "b".
    if (at < bytes.size() && bytes[at++] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

ScriptAliases ParseCommandsVars(std::string_view bytes) {
  ScriptAliases aliases;
  const std::vector<std::string_view> lines = SplitLines(bytes);
  bool variables = false;
  // Starting at index 2 skips the first two lines, whatever they hold.
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // Once in the variable part, a second "--vars--" line is read as a variable named "--vars--".
    if (!variables && line == "--vars--") {
      variables = true;
      continue;
    }
    if (!variables) {
      std::string pattern, replacement;
      SplitCommandLine(line, pattern, replacement);
      aliases.commands.push_back(MakeCommandAlias(std::move(pattern), std::move(replacement)));
      continue;
    }
    const size_t amp = line.find('&');
    const std::string_view name = TrimBlanks(line.substr(0, amp));
    if (name.empty()) continue;  // an empty name would turn every "<>" into nothing
    std::string_view value;
    if (amp != std::string_view::npos) {
      const std::string_view rest = line.substr(amp + 1);
      // Text after a second "&" is dropped; e.g. " x & 5 & y" gives name "x" and value "5".
      value = TrimBlanks(rest.substr(0, rest.find('&')));
    }
    aliases.vars.push_back({std::string(name), Value::Text(value)});
  }
  return aliases;
}

std::string NativeFile(std::string_view name, os::FileStamp& stamp, os::Env& env) {
  // The prefix keeps a file and a folder of the same name apart in the shared map.
  const std::string key = "f" + std::string(name);
  {
    std::lock_guard lock(aliases_cache_mutex);
    const auto found = Names().find(key);
    // A remembered path costs one status call, which also fills `stamp`; a path that has stopped
    // existing falls through to a fresh resolution.
    if (found != Names().end() && env.GetFileStamp(found->second, stamp).ok()) return found->second;
  }
  std::string path = helpers::NativeFileName(name, env);
  // Absent files are never remembered, so a later call resolves the name again.
  if (!env.GetFileStamp(path, stamp).ok()) {
    stamp = kAbsentStamp;
    return path;
  }
  std::lock_guard lock(aliases_cache_mutex);
  Names()[key] = path;
  return path;
}

std::string FormatsFolder() {
  const xbase::Value folder = OptionalSetting("DIR_Formatos");
  return os::WithTrailingSeparator(NativeFolder(VPATHOK(folder.is_text() ? folder.text() : std::string())), '/');
}

std::string NativeFolder(std::string_view name, os::Env& env) {
  const std::string key = "d" + std::string(name);
  {
    std::lock_guard lock(aliases_cache_mutex);
    const auto found = Names().find(key);
    if (found != Names().end() && env.FolderExists(found->second)) return found->second;
  }
  std::string path = helpers::NativeFileName(name, env);
  if (!env.FolderExists(path)) return path;
  std::lock_guard lock(aliases_cache_mutex);
  Names()[key] = path;
  return path;
}

std::string CommandsVarsPath(os::FileStamp& stamp, os::Env& env) {
  const Value folder = OptionalSetting("DIR_Drivers");
  // A non-text setting counts as no folder.
  std::string drivers = folder.is_text() ? folder.text() : std::string();
  while (!drivers.empty() && drivers.back() == ' ') drivers.pop_back();
  // Without a drivers folder there is no alias file: never one in the working folder.
  if (drivers.empty()) {
    stamp = kAbsentStamp;
    return std::string();
  }
  return NativeFile(VPATHOK(drivers) + std::string(kCommandsVarsFileName), stamp, env);
}

bool ReadWholeFile(os::Env& env, const std::string& path, std::string& bytes, uint64_t max_bytes) {
  std::unique_ptr<os::File> file;
  if (!env.OpenFile(path, {os::Access::kRead, os::Share::kDenyNone, os::Create::kOpenExisting}, file).ok()) {
    return false;
  }
  return ReadWholeFile(*file, bytes, max_bytes);
}

bool ReadWholeFile(os::File& file, std::string& bytes, uint64_t max_bytes) {
  bytes.clear();
  char buffer[1 << 14];
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    // Reads follow a running offset rather than the file position, in 16 KiB pieces, and a read of
    // zero bytes marks the end.
    if (!file.ReadSomeAt(offset, std::as_writable_bytes(std::span(buffer)), got).ok()) return false;
    if (got == 0) return true;
    bytes.append(buffer, got);
    offset += got;
    // The check comes after appending, so a refused file leaves up to one buffer beyond max_bytes
    // in `bytes`.
    if (offset > max_bytes) return false;
  }
}

std::shared_ptr<const ScriptAliases> LoadCommandsVars(const std::string& path, os::FileStamp& stamp, os::Env& env) {
  if (path.empty()) {
    DebugOut({Value::Text("Sin carpeta DIR_Drivers: no hay archivo de alias")});
    return std::make_shared<const ScriptAliases>();
  }
  if (stamp == kAbsentStamp) {
    DebugOut({Value::Text("No existe el archivo de alias " + path + "; se crea vac\xEDo")});
    const std::string folder = os::FolderOf(path);
    if (!folder.empty() && env.FolderExists(folder)) {
      vFile creator(&env);
      // The result of the creation is not checked; the new stamp below shows whether the file now
      // exists.
      creator.New(path, 2);
      creator.Close();
      if (!env.GetFileStamp(path, stamp).ok()) stamp = kAbsentStamp;
    }
  }
  {
    std::lock_guard lock(aliases_cache_mutex);
    const auto found = Cache().find(path);
    // A cache hit needs an equal stamp, so any change to the file's stamp forces a new read.
    if (found != Cache().end() && found->second.stamp == stamp) return found->second.aliases;
  }
  std::string bytes;
  auto aliases = std::make_shared<const ScriptAliases>(
      stamp == kAbsentStamp || !ReadWholeFile(env, path, bytes) ? ScriptAliases{} : ParseCommandsVars(bytes));
  std::lock_guard lock(aliases_cache_mutex);
  Cache()[path] = {stamp, aliases};
  return aliases;
}

}  // namespace printing
