/*
 * Checks how the rights tree is built and ticked. Menu, tool bar and application entries are
 * merged by RightsOptions into one option list, and ItemInsert can fold items under options that
 * share their caption. RightsNodes turns that list into pre-order nodes, each with a parent index.
 * Tick vectors over those nodes are derived from held rights, spread by clicks, and turned back by
 * RightsFromChecks into a fixed-size vector of rights. The last test covers the guard against
 * lowering the only supervisor stored in the users folder.
 */
#include "shell/rights_tree.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/debug_output.h"
#include "shell/rights_entries.h"
#include "shell/user_file.h"
#include "shell/vuser.h"
#include "support/temp_folder.h"
#include "user_files.h"

namespace {

using xbase::Value;

// Wraps the given entries, in order, into one array Value, the shape in which every entry list
// here is passed.
Value EntryList(std::initializer_list<Value> entries) {
  Value list = Value::NewArray();
  for (const Value& entry : entries) list.array().push_back(entry);
  return list;
}

// A button-style entry: RightsEntry's item at level 2, plus its caption again as a third element.
// ItemInsert and RightsOptions treat these three-element entries differently from plain ones.
Value ButtonEntry(const std::string& caption, int right) {
  Value entry = RightsEntry('i', 2, caption, right);
  entry.array().push_back(Value::Text(caption));
  return entry;
}

// Renders each entry as its first element's text (kind letter, level and caption run together), a
// bar, then the right as an integer. For example, RightsEntry('i', 3, "Ventas", 12) reads
// i3Ventas|12.
std::vector<std::string> OptionTexts(const Value& options) {
  std::vector<std::string> texts;
  for (const Value& entry : options.array()) {
    texts.push_back(entry.array()[0].text() + "|" + std::to_string(int(entry.array()[1].number())));
  }
  return texts;
}

Value ProductMenuEntries() { return user_files::ProductEntries().menu; }
Value ProductToolBarEntries() { return user_files::ProductEntries().tool_bar; }
Value ProductUserEntries() { return user_files::ProductEntries().from_user; }

TEST(RightsTreeTest, TheProductsEntriesMakeTheTreeInPreOrder) {
  const Value options = shell::RightsOptions(ProductMenuEntries(), ProductToolBarEntries(), ProductUserEntries());
  const std::vector<shell::RightsNode> nodes = shell::RightsNodes(options);
  // The product's entries must yield exactly these fourteen nodes. Folders carry right 0 and roots
  // have parent -1. Fondo Fijo's parent 3 is Reportes, and the leaf at 5 hangs from Fondo Fijo at
  // 4.
  const struct {
    const char* caption;
    bool folder;
    int right;
    int parent;
  } expected[] = {
      {"Accesos", true, 0, -1},          {"Cat\xE1logo", true, 0, 0}, {"Diario", true, 0, 0},
      {"Reportes", true, 0, 0},          {"Fondo Fijo", true, 0, 3},  {"Acceso R\xE1pido", false, 47, 4},
      {"Botones", true, 0, -1},          {"Herramientas del Sistema", false, 3, 6},
      {"Otros Controles", true, 0, -1},  {"Par\xE1metros", false, 131, 8},
      {"Instalaci\xF3n de Datos", false, 132, 8}, {"Normalizaci\xF3n de Datos", false, 133, 8},
      {"Edici\xF3n Directa en Cat\xE1logos (Supervisor)", false, 229, 8},
      {"Elegir Impresora en la Vista Previa", false, 230, 8},
  };
  ASSERT_EQ(nodes.size(), std::size(expected));
  for (size_t k = 0; k < nodes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(nodes[k].entry, k) << "node k is entry k";
    EXPECT_EQ(nodes[k].caption, expected[k].caption);
    EXPECT_EQ(nodes[k].folder, expected[k].folder);
    EXPECT_EQ(nodes[k].right, expected[k].right);
    EXPECT_EQ(nodes[k].parent, expected[k].parent);
  }
}

TEST(RightsTreeTest, ItemInsertMergesByCaptionForcedOrNotAndLeavesTheOptionsAlone) {
  const Value options = EntryList({RightsEntry('m', 1, "Accesos", 0), RightsEntry('i', 3, "Ventas", 12),
                              RightsEntry('i', 3, "Compras", 13)});
  const Value items = EntryList({RightsEntry('m', 1, "Botones", 0), ButtonEntry("Ventas", 40), ButtonEntry("Caja", 41),
                            ButtonEntry("Ventas", 42)});
  std::vector<bool> merged;
  // With forcing on, each button whose caption matches an option is inserted right after that
  // option, one level deeper (level 3 becomes i4), under the caption Acceso Rápido, in item order.
  // The merged vector records, per item, whether it found a match, so the Botones root and Caja
  // stay false.
  const Value forced = shell::ItemInsert(items, options, true, &merged);
  EXPECT_EQ(OptionTexts(forced), (std::vector<std::string>{"m1Accesos|0", "m3Ventas|12", "i4Acceso R\xE1pido|40",
                                                      "i4Acceso R\xE1pido|42", "i3Compras|13"}));
  EXPECT_EQ(merged, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(options.array()[1].array()[0].text(), "i3Ventas") << "the caller's option keeps its kind";

  // Without forcing, the same matches keep their own caption; the merged vector is optional and is
  // left out here.
  const Value plain = shell::ItemInsert(items, options, false);
  EXPECT_EQ(OptionTexts(plain),
            (std::vector<std::string>{"m1Accesos|0", "m3Ventas|12", "i4Ventas|40", "i4Ventas|42", "i3Compras|13"}));

  // Through TreeCreate's steps: the tool bar's unmatched button under its root, the
  // application's two-element entries under theirs, its unmatched three-element entries dropped.
  const Value from_user = EntryList({RightsEntry('m', 1, "Otros Controles", 0), RightsEntry('i', 2, "Timbres", 90),
                                ButtonEntry("Nada", 91), ButtonEntry("Compras", 92)});
  // The result shows three steps. The tool bar's Ventas buttons go in forced. Its unmatched Caja
  // goes under its Botones root at level 2. The application's three-element Compras matches the
  // option Compras, which becomes a folder (m3) with the button beneath it under its own caption.
  // Timbres, a two-element entry, stays under Otros Controles, while the unmatched Nada is gone.
  const Value all = shell::RightsOptions(options, items, from_user);
  EXPECT_EQ(OptionTexts(all), (std::vector<std::string>{"m1Accesos|0", "m3Ventas|12", "i4Acceso R\xE1pido|40",
                                                    "i4Acceso R\xE1pido|42", "m3Compras|13", "i4Compras|92",
                                                    "m1Botones|0", "i2Caja|41", "m1Otros Controles|0",
                                                    "i2Timbres|90"}));
}

TEST(RightsTreeTest, ChecksFollowTheRightsUpwardsAndALoweredSupervisorLosesWhatNoNodeCarries) {
  testing_support::TempFolder folder;
  const std::string log = (folder.path() / "debug.txt").string();
  os::SetDebugFile(log);
  const std::vector<shell::RightsNode> nodes =
      shell::RightsNodes(shell::RightsOptions(ProductMenuEntries(), ProductToolBarEntries(), ProductUserEntries()));
  // Only rights 47 and 132 are held, so their leaves 5 and 10 are ticked together with every
  // folder above them: nodes 0, 3, 4 and 8. The debug file points at a temporary log only around
  // this call, and afterwards the log must contain the User error: 0 line.
  const std::vector<bool> checks = shell::ChecksForRights(nodes, [](int right) { return right == 47 || right == 132; });
  os::SetDebugFile("");
  EXPECT_EQ(checks, (std::vector<bool>{true, false, false, true, true, true, false, false, true, false, true, false,
                                       false, false}));
  EXPECT_NE(user_files::ReadBytes(log).find("User error: 0"), std::string::npos);

  std::vector<bool> partial(nodes.size(), false);
  // CheckUpwards ticks a node and its ancestors only. Node 7 brings its root Botones at 6, and
  // node 9 brings Otros Controles at 8; nothing below or beside them changes.
  shell::CheckUpwards(nodes, partial, 7);
  shell::CheckUpwards(nodes, partial, 9);
  EXPECT_EQ(partial, (std::vector<bool>{false, false, false, false, false, false, true, true, true, true, false, false,
                                        false, false}));
  // A new supervisor: every node that carries a right, and its folders; the empty folders not.
  EXPECT_EQ(shell::ChecksOfEveryLeaf(nodes), (std::vector<bool>{true, false, false, true, true, true, true, true, true,
                                                                true, true, true, true, true}));

  // Saving `partial` (3 and 131 ticked) over a file that held 47, 229 and 200 (no node carries
  // 200): the carried rights follow the ticks; 200 stays unless a supervisor goes below.
  std::vector<bool> stored(shell::kUserRights, false);
  // Right r is stored at index r - 1, so these mark rights 47, 229 and 200 as held.
  stored[46] = stored[228] = stored[199] = true;
  const struct {
    const char* what;
    std::vector<bool> rights;
    int stored_level, new_level;
    bool keeps_200;
  } cases[] = {
      {"General that stays General", stored, 1, 1, true},
      {"Gerencia lowered to General", stored, 2, 1, true},
      {"Supervisor that stays Supervisor", stored, 5, 5, true},
      {"Supervisor lowered to Propietario", stored, 5, 4, false},
      {"Supervisor lowered to General", stored, 5, 1, false},
      {"a new user", {}, 0, 5, false},
  };
  // In every case the nodes carrying 47 and 229 are unticked, so both rights go, while the ticked
  // 3 and 131 come in. Right 200 survives only unless a user stored at level 5 is saved below 5. A
  // new user, given an empty rights vector, has nothing to keep but still gets kUserRights
  // entries.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<bool> saved = shell::RightsFromChecks(nodes, partial, c.rights, c.stored_level, c.new_level);
    ASSERT_EQ(saved.size(), size_t(shell::kUserRights));
    std::vector<int> granted;
    // Turns the saved vector back into 1-based right numbers for the comparison.
    for (int right = 1; right <= shell::kUserRights; ++right) {
      if (saved[size_t(right - 1)]) granted.push_back(right);
    }
    EXPECT_EQ(granted, c.keeps_200 ? (std::vector<int>{3, 131, 200}) : (std::vector<int>{3, 131}));
  }
}

TEST(RightsTreeTest, AClickOnAFolderGrantsOrWithdrawsAllUnderItAndAnEmptiedFolderUnticks) {
  // Accesos(0) > Catálogo(1) > Conceptos(2); Reportes(3) > Fondo Fijo(4) > Conceptos(5),
  // Movimientos(6); Diario(7, a right of its own) > Acceso Rápido(8).
  const Value options = EntryList({RightsEntry('m', 1, "Accesos", 0), RightsEntry('m', 2, "Cat\xE1logo", 0),
                                   RightsEntry('i', 3, "Conceptos", 48), RightsEntry('m', 2, "Reportes", 0),
                                   RightsEntry('m', 4, "Fondo Fijo", 0), RightsEntry('i', 5, "Conceptos", 50),
                                   RightsEntry('i', 5, "Movimientos", 51), RightsEntry('m', 2, "Diario", 49),
                                   RightsEntry('i', 3, "Acceso R\xE1pido", 47)});
  // RightsNodes must give one node per entry, nine here, numbered as in the comment above.
  const std::vector<shell::RightsNode> nodes = shell::RightsNodes(options);
  ASSERT_EQ(nodes.size(), 9u);
  const struct {
    const char* what;
    std::vector<bool> before;
    size_t node;
    bool checked;
    std::vector<bool> after;
  } cases[] = {
      {"ticking a folder ticks all under it and above it", std::vector<bool>(9, false), 3, true,
       {true, false, false, true, true, true, true, false, false}},
      {"ticking a leaf ticks its folders", std::vector<bool>(9, false), 6, true,
       {true, false, false, true, true, false, true, false, false}},
      {"unticking a folder unticks all under it; Accesos keeps what is left",
       {true, true, true, true, true, true, true, false, false}, 3, false,
       {true, true, true, false, false, false, false, false, false}},
      {"unticking the last leaf unticks the folders left empty", {true, false, false, true, true, false, true, false, false},
       6, false, std::vector<bool>(9, false)},
      {"a folder with a right of its own stays", {true, false, false, false, false, false, false, true, true}, 8, false,
       {true, false, false, false, false, false, false, true, false}},
  };
  // CheckFromClick changes the tick vector in place. A folder click sets every node beneath it to
  // the clicked state, and ticking also ticks the ancestors. Unticking clears ancestors left
  // without a ticked child, so Accesos stays while Catálogo's branch is ticked. Diario, which
  // holds right 49, stays ticked after its only leaf is cleared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<bool> checks = c.before;
    shell::CheckFromClick(nodes, checks, c.node, c.checked);
    EXPECT_EQ(checks, c.after);
  }
}

TEST(RightsTreeTest, TheLastSupervisorCountsHeldFilesAndNotDamagedOnes) {
  user_files::UsersFolder users;
  using user_files::FileBytes;
  // JEFE is the only supervisor that counts, since ROTO's level 9 does not, so lowering JEFE to 4
  // or to 0 removes the last one.
  user_files::WriteBytes(users.File("JEFE"), FileBytes("3.1", "a", 5));
  user_files::WriteBytes(users.File("CAJA"), FileBytes("3.1", "a", 1));
  user_files::WriteBytes(users.File("ROTO"), FileBytes("3.1", "a", 9));
  // The name is matched without regard to case: jefe finds JEFE's file.
  EXPECT_TRUE(shell::RemovesLastSupervisor("jefe", 4));
  EXPECT_TRUE(shell::RemovesLastSupervisor("JEFE", 0));
  // Keeping level 5, or changing a user who was not a supervisor, removes no supervisor.
  EXPECT_FALSE(shell::RemovesLastSupervisor("JEFE", 5));
  EXPECT_FALSE(shell::RemovesLastSupervisor("CAJA", 0));
  user_files::WriteBytes(users.File("OTRO"), FileBytes("3.1", "a", 5));
  // OTRO, a second level-5 user, is held open by a child process during the check. It still counts
  // as a supervisor, and StoredLevel can still read its level.
  user_files::HeldInChild held(users.File("OTRO").string());
  ASSERT_TRUE(held.held());
  EXPECT_FALSE(shell::RemovesLastSupervisor("JEFE", 1)) << "a held supervisor counts";
  EXPECT_EQ(shell::StoredLevel("OTRO"), 5);
}

}  // namespace
