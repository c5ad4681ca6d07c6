/*
 * Builds check trees from arrays of entries and tests the tree_forms functions and TTreeView. An
 * entry's first element is a text whose first letter is its kind ("m" opens a branch, "i" is a
 * leaf, others are skipped), followed by a level digit and the caption; later elements give an
 * image and a cargo. CreateTreeFromArray fills a kit::CheckTreeModel, TreeItemsText writes the
 * tree back in that form, and the check functions read or set the checked states in tree order.
 * The TTreeView test adds keyboard shortcuts and the check-state event on top of the same trees.
 */
#include "screen/controls/ttreeview.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTreeView>

#include <gtest/gtest.h>

#include "screen/controls/tree_forms.h"
#include "screen/forms/tform.h"
#include "support/qt_application.h"

namespace {

// Element 3 onwards, when given, are the image number and the cargo.
xbase::Value Entry(const char* head, std::vector<xbase::Value> rest = {}) {
  xbase::Value entry = xbase::Value::NewArray();
  entry.array().push_back(xbase::Value::Text(head));
  entry.array().push_back(xbase::Value());  // element 2 is not read
  for (xbase::Value& value : rest) entry.array().push_back(value);
  return entry;
}

// The rights tree of a user, in the array form.
xbase::Array RightsArray() {
  // Eight entries make items; "x1Ignorada" is skipped, and in tree order "Alta" is the 4th item
  // and "Salir" the 8th.
  return {
      Entry("m1Cat\xE1logos"  /* code page 1252 */, {xbase::Value::Integer(3), xbase::Value::Text("CAT")}),
      Entry("i2Conceptos"),
      Entry("m2Fondos"),
      Entry("i3Alta"),
      Entry("i3Baja"),
      Entry("i2Usuarios"),
      Entry("x1Ignorada"),
      Entry("m1Reportes"),
      Entry("i1Salir"),
  };
}

TEST(TreeFormsTest, ArrayFormBuildsBranchesOnlyWhereAnMEntryOpensThem) {
  kit::CheckTreeModel model;
  xbase::Array entries = {Entry("m1A"), Entry("i2B"), Entry("m1C")};
  // Positions count from 1, so after three entries the next is 4.
  EXPECT_EQ(CreateTreeFromArray(model, entries, nullptr), 4u);  // one past the last entry
  ASSERT_EQ(model.root().children.size(), 2u);
  EXPECT_EQ(model.root().children[0]->children.size(), 1u);
  // C opens a branch but nothing follows it, so it has no children.
  EXPECT_TRUE(model.root().children[1]->children.empty());
  // The empty branch is written as a leaf.
  EXPECT_EQ(TreeItemsText(model.root()), QStringLiteral("m1A\r\ni2B\r\ni1C\r\n"));
}

TEST(TreeFormsTest, DeeperLevelsAndImagesCargosAndSkippedEntries) {
  kit::CheckTreeModel model;
  xbase::Array entries = RightsArray();
  entries.push_back(xbase::Value::Integer(5));  // not an entry at all
  entries.push_back(Entry("i"));                // no level
  // The integer and the levelless "i" are skipped along with "x1Ignorada".
  CreateTreeFromArray(model, entries, nullptr);

  EXPECT_EQ(TreeItemsText(model.root()),
            QString::fromUtf8("m1Catálogos\r\ni2Conceptos\r\nm2Fondos\r\ni3Alta\r\ni3Baja\r\ni2Usuarios\r\n"
                              "i1Reportes\r\ni1Salir\r\n"));
  const kit::CheckTreeNode& catalogues = *model.root().children[0];
  EXPECT_EQ(catalogues.image, 3);
  EXPECT_EQ(catalogues.cargo.text(), "CAT");
  // Entries without a third element carry an empty cargo.
  EXPECT_TRUE(catalogues.children[0]->cargo.is_nil());
  // A level deeper than the current depth does not nest an "i" entry by itself.
  kit::CheckTreeModel flat;
  xbase::Array jumpy = {Entry("i3Uno"), Entry("i1Dos")};
  CreateTreeFromArray(flat, jumpy, nullptr);
  // With no open branch at level 2, "i3Uno" lands at level 1.
  EXPECT_EQ(TreeItemsText(flat.root()), QStringLiteral("i1Uno\r\ni1Dos\r\n"));
}

TEST(TreeFormsTest, CheckStatesAsTextListAndBack) {
  kit::CheckTreeModel model;
  xbase::Array entries = RightsArray();
  CreateTreeFromArray(model, entries, nullptr);
  std::vector<std::string> changed;
  // Names match without regard to case, so "ALTA" finds "Alta" and "salir" finds "Salir"; the
  // callback runs for the node whose state changed.
  SetCheckedByName(model, model.root(), QStringLiteral("ALTA"), true,
                   [&](kit::CheckTreeNode& node) { changed.push_back(node.caption.toStdString()); });
  SetCheckedByName(model, model.root(), QStringLiteral("salir"), true);
  EXPECT_EQ(changed, std::vector<std::string>{"Alta"});
  // One digit per item in tree order: Alta and Salir, the 4th and 8th, are checked.
  EXPECT_EQ(CheckedText(model.root()), QStringLiteral("00010001"));
  // A separator follows every item, including the last.
  EXPECT_EQ(CheckedText(model.root(), QStringLiteral(",")), QStringLiteral("0,0,0,1,0,0,0,1,"));
  EXPECT_EQ(CheckedList(model.root()), (std::vector<bool>{false, false, false, true, false, false, false, true}));

  kit::CheckTreeModel copy;
  CreateTreeFromArray(copy, entries, nullptr);
  int events = 0;
  // The list is read from position 1; the callback runs for each of the 8 items the list reaches,
  // not only the two that change.
  size_t next = SetCheckedFromList(copy, copy.root(), CheckedList(model.root()), 1, [&](kit::CheckTreeNode&) { ++events; });
  // 8 items read from position 1 leave 9 as the next position.
  EXPECT_EQ(next, 9u);
  EXPECT_EQ(events, 8);
  EXPECT_EQ(CheckedText(copy.root()), QStringLiteral("00010001"));

  // A shorter list leaves the items past its end as they were.
  SetCheckedFromList(copy, copy.root(), {true, true}, 1);
  // The two-item list sets Catálogos and Conceptos, and the rest keep "010001".
  EXPECT_EQ(CheckedText(copy.root()), QStringLiteral("11010001"));

  SetAllChecked(copy, *copy.root().children[0], true);  // a branch and its descendants only
  // Catálogos and its five descendants become checked; Reportes stays unchecked and Salir keeps
  // its earlier check.
  EXPECT_EQ(CheckedText(copy.root()), QStringLiteral("11111101"));
}

TEST(TTreeViewTest, CtrlTChecksAndCtrlNUnchecksEveryItemWithoutEvents) {
  testing_support::QtApplication app;
  auto form = std::make_shared<TForm>();
  form->New();
  auto tree = kit::CreateControl<TTreeView>(*form);
  tree->CreateFromArray(RightsArray());
  int events = 0;
  tree->SetEvent("OnCheckStateChanged", kit::Handler::Block(xbase::Value::FromBlock(xbase::MakeNativeBlock(
                                            [&](std::span<const xbase::Value>) {
                                              ++events;
                                              return xbase::Value();
                                            }))));

  // The event carries the control character of Ctrl+T as its text, as a real key press would.
  QKeyEvent ctrl_t(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier, QStringLiteral("\x14"));
  QApplication::sendEvent(tree->widget(), &ctrl_t);
  EXPECT_EQ(tree->Checked2Array(), std::vector<bool>(8, true));
  QKeyEvent ctrl_n(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
  QApplication::sendEvent(tree->widget(), &ctrl_n);
  EXPECT_EQ(tree->Checked2Array(), std::vector<bool>(8, false));
  // The bulk shortcuts change every item without raising OnCheckStateChanged.
  EXPECT_EQ(events, 0);

  // Checking one item by name does raise the event, once.
  tree->ItemCheckedbyName(QStringLiteral("conceptos"));
  EXPECT_EQ(events, 1);
  // Only the second item, Conceptos, is checked; the null first argument starts from the whole
  // tree.
  EXPECT_EQ(tree->Checked2Str(nullptr, QStringLiteral(";")), QStringLiteral("0;1;0;0;0;0;0;0;"));
}

}  // namespace
