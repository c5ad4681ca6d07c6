/*
 * Turns rights entries into an options list, builds the rights tree as parent-linked nodes in
 * pre-order, and converts between tree checks and a user's flags for rights 1 to kUserRights.
 * RightsOptions chains two ItemInsert passes: tool-bar entries are matched to menu captions first,
 * then application entries. RightsNodes parses each entry's kind letter and level digit into
 * nodes. The check functions rely on the pre-order layout: each node's parent index is smaller
 * than its own, and a folder's descendants follow it in one contiguous run. The supervisor helpers
 * read user files directly to count level-5 users.
 */
#include "shell/rights_tree.h"

#include <algorithm>
#include <cctype>

#include "platform/os/debug_output.h"
#include "platform/os/unshared_read.h"
#include "shell/user_file.h"
#include "shell/user_password.h"
#include "shell/vuser.h"

namespace shell {
namespace {

using xbase::Value;

// Upper bound on the bytes read from one user file.
constexpr size_t kMaxUserFileRead = 256 * 1024;

// Tolerates malformed entries: null when the entry is not an array or its first element is not
// text.
const std::string* EntryText(const Value& entry) {
  if (!entry.is_array() || entry.array().empty() || !entry.array()[0].is_text()) return nullptr;
  return &entry.array()[0].text();
}

// Malformed entries answer 0, the same value as "no right"; a fractional right is truncated.
int EntryRight(const Value& entry) {
  if (!entry.is_array() || entry.array().size() < 2 || !entry.array()[1].is_number()) return 0;
  return int(entry.array()[1].number());
}

// A copy of the entry's elements, so that changing the copy leaves the caller's list alone.
Value CopyEntry(const Value& entry, size_t elements) {
  Value copy = Value::NewArray();
  if (!entry.is_array()) return copy;
  const xbase::Array& source = entry.array();
  for (size_t i = 0; i < source.size() && i < elements; ++i) copy.array().push_back(source[i]);
  return copy;
}

Value Entry(const std::string& text, const Value& right) {
  Value entry = Value::NewArray();
  entry.array() = {Value::Text(text), right};
  return entry;
}

std::string UpperName(std::string_view text) {
  std::string upper(text);
  // The cast to unsigned char keeps toupper defined for code-page-1252 bytes above 127.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The level of the user file at `path`, 0 when it cannot be read or is damaged.
int LevelOfFile(const std::string& path) {
  std::string bytes;
  // 0 doubles as "unknown", so callers cannot tell an unreadable file from a stored level 0.
  if (path.empty() || !os::ReadWithoutShareMode(path, kMaxUserFileRead, bytes).ok()) return 0;
  UserFileContent content;
  if (!ParseUserFile(bytes, UserFileModes{}, content)) return 0;
  return content.level;
}

}  // namespace

// For example, forced, an option {"i1Archivo", 7} and an item {"i2Guardar", 12, "Archivo"} give
// {"m1Archivo", 7} followed by {"i2Acceso Rápido", 12}.
Value ItemInsert(const Value& items, const Value& options, bool force, std::vector<bool>* merged) {
  const size_t item_count = items.is_array() ? items.array().size() : 0;
  std::vector<bool> taken(item_count, false);
  Value result = Value::NewArray();
  if (options.is_array()) {
    for (const Value& option : options.array()) {
      const std::string* text = EntryText(option);
      // Entries too short to hold a kind and a level are passed through unchanged and match
      // nothing.
      if (text == nullptr || text->size() < 2) {
        result.array().push_back(option);
        continue;
      }
      // The option is copied, so renaming "i" to "m" does not touch the caller's list.
      Value copy = CopyEntry(option, option.array().size());
      result.array().push_back(copy);
      const std::string caption = text->substr(2);
      // Only one level digit is read; a non-digit counts as level 0, so the inserted leaves get
      // level 1.
      const int level = std::isdigit(static_cast<unsigned char>((*text)[1])) ? (*text)[1] - '0' : 0;
      for (size_t i = 0; i < item_count; ++i) {
        const Value& item = items.array()[i];
        // An item needs exactly three elements and a third element equal to the caption; once
        // taken, it cannot match a later option, so the first option with that caption wins.
        if (taken[i] || !item.is_array() || item.array().size() != 3 || !item.array()[2].is_text() ||
            item.array()[2].text() != caption) {
          continue;
        }
        taken[i] = true;
        if ((*text)[0] == 'i') copy.array()[0] = Value::Text("m" + text->substr(1));
        const std::string* item_text = EntryText(item);
        const std::string leaf =
            force ? std::string("Acceso R\xE1pido") : (item_text != nullptr && item_text->size() > 2 ? item_text->substr(2) : "");
        result.array().push_back(Entry("i" + std::to_string(level + 1) + leaf, item.array()[1]));
      }
    }
  }
  // The flags are indexed like `items` and are all false when `items` is not an array.
  if (merged != nullptr) *merged = std::move(taken);
  return result;
}

Value RightsOptions(const Value& menu, const Value& tool_bar, const Value& from_user) {
  Value options = Value::NewArray();
  if (menu.is_array()) {
    for (const Value& entry : menu.array()) options.array().push_back(CopyEntry(entry, 2));
  }
  std::vector<bool> merged;
  options = ItemInsert(tool_bar, options, true, &merged);
  if (tool_bar.is_array()) {
    for (size_t i = 0; i < tool_bar.array().size(); ++i) {
      // merged has one flag per tool-bar entry because ItemInsert sized it from tool_bar;
      // unmatched entries are appended without their third element, so the later pass cannot match
      // them as items.
      if (!merged[i]) options.array().push_back(CopyEntry(tool_bar.array()[i], 2));
    }
  }
  options = ItemInsert(from_user, options, false);
  if (from_user.is_array()) {
    for (const Value& entry : from_user.array()) {
      // Three-element application entries appear only through a match in the pass above; those
      // that matched nothing are dropped.
      if (entry.is_array() && entry.array().size() == 2) options.array().push_back(CopyEntry(entry, 2));
    }
  }
  return options;
}

std::vector<RightsNode> RightsNodes(const Value& options) {
  std::vector<RightsNode> nodes;
  if (!options.is_array()) return nodes;
  struct Open {
    int tree_level;
    int node;
  };
  // A stack of open folders; the base entry stands for the top level 1 with no parent node.
  std::vector<Open> open = {{1, -1}};
  const xbase::Array& entries = options.array();
  for (size_t entry = 0; entry < entries.size(); ++entry) {
    const std::string* text = EntryText(entries[entry]);
    if (text == nullptr || text->size() < 2 || !std::isdigit(static_cast<unsigned char>((*text)[1]))) continue;
    const int level = (*text)[1] - '0';
    while (level < open.back().tree_level && open.size() > 1) open.pop_back();
    // A level-0 entry ends the whole build, and the entries after it make no nodes.
    if (level < open.back().tree_level) break;  // below the first level: the builder stops
    const char kind = (*text)[0];
    if (kind != 'i' && kind != 'm') continue;
    // entry keeps the entry's position in options, which moves ahead of the node index once
    // entries are skipped; a level deeper than the open folder still becomes a direct child of
    // that folder.
    nodes.push_back({entry, open.back().node, EntryRight(entries[entry]), text->substr(2), kind == 'm'});
    // Example: "m1Archivo" is node 0 with parent -1; "i2Guardar" is node 1 with parent 0;
    // "i1Salir" closes the folder and gets parent -1.
    if (kind == 'm') open.push_back({open.back().tree_level + 1, int(nodes.size()) - 1});
  }
  return nodes;
}

std::vector<bool> ChecksForRights(const std::vector<RightsNode>& nodes, const std::function<bool(int)>& holds) {
  std::vector<bool> checks(nodes.size(), false);
  for (size_t node = 0; node < nodes.size(); ++node) {
    // Folders without a right also reach this branch, so each of them writes a debug line.
    if (nodes[node].right == 0) {
      os::DebugOutput("User error: 0");
      continue;
    }
    if (holds(nodes[node].right)) CheckUpwards(nodes, checks, node);
  }
  return checks;
}

void CheckUpwards(const std::vector<RightsNode>& nodes, std::vector<bool>& checks, size_t node) {
  // Ends at parent -1 or at an index outside either vector; parents always come before their
  // children, so the walk cannot loop.
  for (int at = int(node); at >= 0 && size_t(at) < nodes.size() && size_t(at) < checks.size(); at = nodes[size_t(at)].parent) {
    checks[size_t(at)] = true;
  }
}

void CheckFromClick(const std::vector<RightsNode>& nodes, std::vector<bool>& checks, size_t node, bool checked) {
  if (node >= nodes.size()) return;
  checks.resize(nodes.size(), false);
  // Walks the ancestors of `at`, so each test costs the depth of the tree.
  auto under = [&](size_t at, size_t folder) {
    for (int up = nodes[at].parent; up >= 0; up = nodes[size_t(up)].parent) {
      if (size_t(up) == folder) return true;
    }
    return false;
  };
  checks[node] = checked;
  // In pre-order a folder's descendants follow it in one run, so the loop stops at the first node
  // outside it.
  for (size_t at = node + 1; at < nodes.size() && under(at, node); ++at) checks[at] = checked;
  if (checked) {
    CheckUpwards(nodes, checks, node);
    return;
  }
  for (int up = nodes[node].parent; up >= 0; up = nodes[size_t(up)].parent) {
    const size_t folder = size_t(up);
    // A folder with its own right keeps its check, and so does every folder above it.
    if (nodes[folder].right != 0) break;
    bool any = false;
    for (size_t at = folder + 1; at < nodes.size() && under(at, folder); ++at) any = any || checks[at];
    if (any) break;
    checks[folder] = false;
  }
}

std::vector<bool> RightsFromChecks(const std::vector<RightsNode>& nodes, const std::vector<bool>& checks,
                                   std::vector<bool> rights, int stored_level, int new_level) {
  // Demoting a supervisor clears every flag first, so only rights shown in the tree survive.
  if (stored_level == 5 && new_level < 5) rights.assign(kUserRights, false);
  rights.resize(kUserRights, false);
  for (size_t node = 0; node < nodes.size() && node < checks.size(); ++node) {
    const int right = nodes[node].right;
    // For example, a checked node with right 12 sets rights[11]; rights outside 1..kUserRights are
    // ignored, and when two nodes carry the same right, the later node decides.
    if (right >= 1 && right <= kUserRights) rights[size_t(right - 1)] = checks[node];
  }
  return rights;
}

std::vector<bool> ChecksOfEveryLeaf(const std::vector<RightsNode>& nodes) {
  std::vector<bool> checks(nodes.size(), false);
  for (size_t node = 0; node < nodes.size(); ++node) {
    if (nodes[node].right != 0) CheckUpwards(nodes, checks, node);
  }
  return checks;
}

std::vector<int> OtherUsersLevels(std::string_view except) {
  std::vector<int> levels;
  // Only `except` is trimmed of trailing blanks; both sides are compared upper-cased.
  const std::string skipped = UpperName(WithoutTrailingBlanks(except));
  for (const std::string& name : UserNames()) {
    if (UpperName(name) == skipped) continue;
    // Level 0, from an unreadable or damaged file or a stored 0, is left out of the list.
    if (const int level = LevelOfFile(UserFilePath(name)); level != 0) levels.push_back(level);
  }
  return levels;
}

int StoredLevel(std::string_view name) { return LevelOfFile(UserFilePath(name)); }

bool RemovesLastSupervisor(std::string_view name, int new_level) {
  // For example, stored level 5, new level 3 and other users at {3, 1} answer true; keeping level
  // 5 or not being a supervisor now always answers false.
  if (new_level == 5 || StoredLevel(name) != 5) return false;
  const std::vector<int> others = OtherUsersLevels(name);
  return std::find(others.begin(), others.end(), 5) == others.end();
}

}  // namespace shell
