#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

// The rights tree of the user administration, without any window: the options list built from
// the main window's rights entries (rights_entries.h), the tree it makes, and the checks and
// rights that pass between the tree and a user. Node k of the tree is entry k of the options
// list in pre-order; nothing is sorted or merged, so the rights are mapped by position.

namespace shell {

// ItemInsert(aItems, aOptions, lForce): every option in order, each followed, for every entry of
// `items` with three elements whose third element equals the option's caption (its text from the
// third character on) and that no earlier option took, by "i" + (the option's level digit + 1) +
// "Acceso Rápido" (forced) or + the item's caption (not forced), with the item's right; a
// matched "i" option becomes "m", keeping its right. The options themselves are not changed
// (the answer holds copies). `merged`, when given, receives one flag per entry of `items`.
xbase::Value ItemInsert(const xbase::Value& items, const xbase::Value& options, bool force = false,
                        std::vector<bool>* merged = nullptr);

// TreeCreate's list: the menu's entries; the tool bar's merged in, forced, then its root and
// every tool-bar entry that matched nothing as {"i2" + caption, right}; the application's merged
// in, not forced, then each of its two-element entries (its root among them).
xbase::Value RightsOptions(const xbase::Value& menu, const xbase::Value& tool_bar, const xbase::Value& from_user);

// One node of the tree that TTreeView::CreateFromArray builds from an options list.
struct RightsNode {
  size_t entry = 0;   // the entry (0-based) the node comes from
  int parent = -1;    // the parent node, -1 at the top
  int right = 0;      // the entry's right number, 0 for none
  std::string caption;  // code page 1252
  bool folder = false;
};

// The nodes, in pre-order, that the tree builder makes of `options`: an "m" entry opens a folder
// that takes the entries after it while their level is not below its nesting level; other kinds
// and malformed entries make no node.
std::vector<RightsNode> RightsNodes(const xbase::Value& options);

// The checks of a user's tree: node k checked when the user holds its entry's right, then every
// folder above a checked node checked. A node without a right (0) stays unchecked and writes
// "User error:" and the number to the debug output.
std::vector<bool> ChecksForRights(const std::vector<RightsNode>& nodes, const std::function<bool(int)>& holds);

// Checking `node` checks its folders up to the top.
void CheckUpwards(const std::vector<RightsNode>& nodes, std::vector<bool>& checks, size_t node);

// A click on the box of `node`: every box under it takes the same check (a folder grants or
// withdraws all it holds); checking also checks its folders up to the top, unchecking unchecks
// every folder above it that carries no right of its own and has nothing checked left under it.
void CheckFromClick(const std::vector<RightsNode>& nodes, std::vector<bool>& checks, size_t node, bool checked);

// The rights to save: `rights` (300 flags, right 1 first: what the user's file held, none for a
// new user) with every right that a node carries set to that node's check. Rights that no node
// carries keep their value, unless the user goes from supervisor (`stored_level` 5) to a lower
// `new_level`: then they are all withdrawn, so that what the tree does not show is not kept.
std::vector<bool> RightsFromChecks(const std::vector<RightsNode>& nodes, const std::vector<bool>& checks,
                                   std::vector<bool> rights, int stored_level, int new_level);

// The checks of a new supervisor: every node that carries a right, with its folders.
std::vector<bool> ChecksOfEveryLeaf(const std::vector<RightsNode>& nodes);

// The level of every readable user file of the users folder, except `except` (compared without
// regard to case), read without taking the files' share mode, so that the files of logged-in
// users count; damaged files do not.
std::vector<int> OtherUsersLevels(std::string_view except);

// The level stored in the user file of `name`, read the same way; 0 when it cannot be read.
int StoredLevel(std::string_view name);

// Whether saving `name` at `new_level` (0: deleting it) would leave no supervisor: its stored
// level is 5 and no other user file holds level 5.
bool RemovesLastSupervisor(std::string_view name, int new_level);

}  // namespace shell
