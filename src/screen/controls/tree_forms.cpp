/*
 * Converts check-box trees between the array form, the text form and check-state lists. ReadEntry
 * parses one array entry, and CreateTreeFromArray turns the entries into model items, recursing
 * once per branch. The writers and setters walk the nodes depth first, parents before children.
 * CheckedList splits CheckedText's output, so its order matches the walk SetCheckedFromList makes.
 */
#include "screen/controls/tree_forms.h"

#include <QStringList>

#include "platform/kit/app/qt_text.h"

namespace {

// One parsed array entry; valid stays false for an entry that is skipped.
struct Entry {
  bool valid = false;
  char kind = 0;
  int level = 0;
  QString caption;
  int image = 0;
  xbase::Value cargo;
};

Entry ReadEntry(const xbase::Value& value) {
  Entry entry;
  if (!value.is_array() || value.array().empty() || !value.array()[0].is_text()) return entry;
  const xbase::Array& fields = value.array();
  const std::string& head = fields[0].text();
  // The head needs a kind letter and a single level digit, so levels run 0 to 9. For example,
  // "i2Total" gives kind 'i', level 2 and caption "Total".
  if (head.size() < 2 || head[1] < '0' || head[1] > '9') return entry;
  entry.valid = true;
  entry.kind = head[0];
  entry.level = head[1] - '0';
  entry.caption = kit::FromCp1252(std::string_view(head).substr(2));
  // Element 2 is not read. A non-numeric image leaves 0, and a missing cargo leaves an empty
  // Value.
  if (fields.size() >= 3 && fields[2].is_number()) entry.image = static_cast<int>(fields[2].number());
  if (fields.size() >= 4) entry.cargo = fields[3];
  return entry;
}

void AppendCheckedText(const kit::CheckTreeNode& parent, const QString& separator, QString& text) {
  for (const auto& child : parent.children) {
    // Each child writes its digit and separator before its own children's.
    text += child->checked ? QLatin1Char('1') : QLatin1Char('0');
    text += separator;
    AppendCheckedText(*child, separator, text);
  }
}

}  // namespace

size_t CreateTreeFromArray(kit::CheckTreeModel& model, const xbase::Array& entries, kit::CheckTreeNode* under,
                           size_t first, int tree_level) {
  size_t position = first;
  // position is 1-based; a first of 0, or one past the end, skips the loop and answers size + 1.
  while (position >= 1 && position <= entries.size()) {
    Entry entry = ReadEntry(entries[position - 1]);
    if (!entry.valid) {
      ++position;
      continue;
    }
    // For example, when the entry at position 5 has level 1 inside a level-2 branch, this answers
    // 4; the caller's ++ then brings it back to 5 at its own level.
    if (entry.level < tree_level) return position - 1;  // the caller reads this entry again
    if (entry.kind == 'i') {
      model.AddItem(under, entry.caption, entry.image, entry.cargo);
    } else if (entry.kind == 'm') {
      kit::CheckTreeNode* branch = model.AddItem(under, entry.caption, entry.image, entry.cargo);
      // The recursion answers the branch's last entry, so the ++ below steps past it. When it
      // answers size + 1, the outer loop also ends.
      position = CreateTreeFromArray(model, entries, branch, position + 1, tree_level + 1);
    }
    ++position;
  }
  // Reached only when the array is exhausted; size + 1 fails every caller's loop condition in
  // turn.
  return entries.size() + 1;
}

QString TreeItemsText(const kit::CheckTreeNode& parent, int level) {
  QString text;
  for (const auto& child : parent.children) {
    // The kind comes from whether the node has children now, so a branch built with no children is
    // written as 'i'.
    text += child->children.empty() ? QLatin1Char('i') : QLatin1Char('m');
    text += QString::number(level) + child->caption + QStringLiteral("\r\n");
    text += TreeItemsText(*child, level + 1);
  }
  return text;
}

QString CheckedText(const kit::CheckTreeNode& parent, const QString& separator) {
  QString text;
  AppendCheckedText(parent, separator, text);
  return text;
}

std::vector<bool> CheckedList(const kit::CheckTreeNode& parent) {
  QStringList pieces = CheckedText(parent, QStringLiteral(";")).split(QLatin1Char(';'));
  // The trailing separator leaves one empty last piece, which is dropped; an empty tree yields an
  // empty list.
  if (!pieces.isEmpty() && pieces.last().isEmpty()) pieces.removeLast();
  std::vector<bool> states;
  // Only "1" counts as checked.
  for (const QString& piece : pieces) states.push_back(piece == QLatin1String("1"));
  return states;
}

void SetAllChecked(kit::CheckTreeModel& model, kit::CheckTreeNode& parent, bool checked) {
  for (const auto& child : parent.children) {
    model.SetChecked(child.get(), checked);
    SetAllChecked(model, *child, checked);
  }
}

void SetCheckedByName(kit::CheckTreeModel& model, kit::CheckTreeNode& parent, const QString& caption, bool checked,
                      const CheckChanged& changed) {
  for (const auto& child : parent.children) {
    // The search goes on after a match and into the matched item's children, so every equal
    // caption at any depth is set and reported.
    if (child->caption.compare(caption, Qt::CaseInsensitive) == 0) {
      model.SetChecked(child.get(), checked);
      if (changed) changed(*child);
    }
    SetCheckedByName(model, *child, caption, checked, changed);
  }
}

size_t SetCheckedFromList(kit::CheckTreeModel& model, kit::CheckTreeNode& parent, const std::vector<bool>& states,
                          size_t position, const CheckChanged& changed) {
  for (const auto& child : parent.children) {
    // An out-of-range position sets nothing but still advances, so each item consumes one element
    // whether or not it is used.
    if (position >= 1 && position <= states.size()) {
      model.SetChecked(child.get(), states[position - 1]);
      if (changed) changed(*child);
    }
    ++position;
    // The child's subtree takes the next elements. Starting at 1, a parent with two leaves uses 1,
    // its leaves use 2 and 3, and the call answers 4.
    position = SetCheckedFromList(model, *child, states, position, changed);
  }
  return position;
}
