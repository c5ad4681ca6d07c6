#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/env.h"
#include "printing/vexpparser.h"

// The alias file of the print-format scripts, "CommandsVars.velko" in the drivers folder
// (Windows-1252 text):
//   lines 1 and 2    ignored, whatever they hold;
//   command aliases  one a line, "pattern&replacement": the pattern is the text before the first
//                    "&", the replacement the text after it up to a further "&" or the end, both
//                    with their blanks; a run of "&" is one separator and a leading "&" is
//                    skipped; a line without "&" is a pattern with an empty replacement;
//   "--vars--"       exactly that (no blanks): every later line is a variable alias;
//   variable aliases "name&value", split at every single "&", name and value trimmed (the
//                    value empty when missing); a line without a name is passed over.
// A carriage return with its line feed, a lone carriage return and a lone line feed each end a
// line.

namespace printing {

inline constexpr std::string_view kCommandsVarsFileName = "CommandsVars.velko";

struct ScriptAliases {
  std::vector<CommandAlias> commands;
  std::vector<VarAlias> vars;
};

// The lines of a text file's bytes; an ending at the end of the bytes starts no further line.
std::vector<std::string_view> SplitLines(std::string_view bytes);

ScriptAliases ParseCommandsVars(std::string_view bytes);

// A missing stamp: the file was absent.
inline constexpr os::FileStamp kAbsentStamp{~uint64_t(0), -1, -1};

// Native paths of names as settings and scripts hold them (helpers::NativeFileName), remembered
// by name: a remembered path stands while the file or folder it names exists, so that loading an
// unchanged script costs one status call per file. `stamp` receives the file's stamp
// (kAbsentStamp when it is missing).
std::string NativeFile(std::string_view name, os::FileStamp& stamp, os::Env& env = *os::Env::Default());
std::string NativeFolder(std::string_view name, os::Env& env = *os::Env::Default());

// The formats folder (AppData:DIR_Formatos) as a native path ending in "/".
std::string FormatsFolder();

// The alias file's native path: AppData:DIR_Drivers followed by the file name; "" (and
// kAbsentStamp) while DIR_Drivers is not set, so that no alias file is made in the working folder.
std::string CommandsVarsPath(os::FileStamp& stamp, os::Env& env = *os::Env::Default());

// The aliases of the file at `path` whose stamp is `stamp`, read again only when the stamp
// changed. A missing file (kAbsentStamp) is created empty in its folder (when that folder is named
// and exists), gives no aliases and writes a debug line; `stamp` then receives the new file's
// stamp. An empty path gives no aliases and creates nothing.
std::shared_ptr<const ScriptAliases> LoadCommandsVars(const std::string& path, os::FileStamp& stamp,
                                                      os::Env& env = *os::Env::Default());

// The whole content of a file, or false when it cannot be read or holds more than `max_bytes`
// (then `bytes` holds more than `max_bytes`, and no more than a read's buffer beyond).
bool ReadWholeFile(os::Env& env, const std::string& path, std::string& bytes,
                   uint64_t max_bytes = std::numeric_limits<uint64_t>::max());
// The same, from a file already open.
bool ReadWholeFile(os::File& file, std::string& bytes, uint64_t max_bytes = std::numeric_limits<uint64_t>::max());

}  // namespace printing
