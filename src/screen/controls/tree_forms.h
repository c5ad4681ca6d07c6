#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QString>

#include "platform/kit/controls/check_tree_model.h"
#include "platform/xbase/value.h"

// The array and text forms of a check-box tree, and its check-state lists. Each operation works
// on the items under `parent` (the model's root for the whole tree), depth first, parents
// before their children.
//
// Array form: a list of entries, each a list whose element 1 is a kind letter, a level digit
// and the caption ("m1Ventas"); kind "m" opens a branch that takes the entries after it, "i" is
// a leaf, other kinds are skipped. Element 3 is the item's image number and element 4 its
// Cargo, both optional. Entries that are not lists, or whose element 1 is not such a text, are
// skipped.
//
// Text form: one line per item: "m" for an item with children or "i" without, its level in
// decimal, the caption and CR LF.

// Builds items under `under` (the root for nullptr) from `entries`, starting at entry `first`
// (1-based) at depth `tree_level`. An entry whose level is lower than `tree_level` closes the
// branch. Answers the position of the last entry that belongs to the branch built, or one past
// the last entry when the array ended.
size_t CreateTreeFromArray(kit::CheckTreeModel& model, const xbase::Array& entries, kit::CheckTreeNode* under,
                           size_t first = 1, int tree_level = 1);

// The text form of the items under `parent`, written at `level` (their children at level + 1).
QString TreeItemsText(const kit::CheckTreeNode& parent, int level = 1);

// "1" for each checked and "0" for each unchecked item, each followed by `separator`.
QString CheckedText(const kit::CheckTreeNode& parent, const QString& separator = QString());

// The check states of all items under `parent`, from CheckedText with ";" split at ";".
std::vector<bool> CheckedList(const kit::CheckTreeNode& parent);

// Called for an item whose check state an operation below has set.
using CheckChanged = std::function<void(kit::CheckTreeNode&)>;

// Sets every item under `parent`, at any depth, to `checked`; reports nothing.
void SetAllChecked(kit::CheckTreeModel& model, kit::CheckTreeNode& parent, bool checked);

// Sets every item under `parent` whose caption equals `caption` without regard to case.
void SetCheckedByName(kit::CheckTreeModel& model, kit::CheckTreeNode& parent, const QString& caption, bool checked,
                      const CheckChanged& changed = {});

// Sets the items under `parent` from `states`, starting with element `position` (1-based) and
// advancing one element per item; items past the end of `states` keep their state. Answers the
// position after the last element used.
size_t SetCheckedFromList(kit::CheckTreeModel& model, kit::CheckTreeNode& parent, const std::vector<bool>& states,
                          size_t position = 1, const CheckChanged& changed = {});
