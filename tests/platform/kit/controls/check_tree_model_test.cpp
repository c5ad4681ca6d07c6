/*
 * Checks the checkable tree model under Qt's model tester, which in Fatal mode stops the test at
 * the first inconsistency after any change. Items are added under a parent, or at the top when the
 * parent is null, and the third argument comes back through Qt::UserRole. Only checks set through
 * setData emit itemCheckToggled.
 */
#include "platform/kit/controls/check_tree_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "support/qt_application.h"

namespace kit {
namespace {

TEST(CheckTreeModelTest, PassesTheModelTesterWhileItemsAreAddedCheckedAndCleared) {
  testing_support::QtApplication app;
  CheckTreeModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  CheckTreeNode* sales = model.AddItem(nullptr, QStringLiteral("Ventas"), 2);
  model.AddItem(sales, QStringLiteral("Facturas"));
  CheckTreeNode* notes = model.AddItem(sales, QStringLiteral("Notas"));
  model.AddItem(nullptr, QStringLiteral("Compras"));

  EXPECT_EQ(model.rowCount(), 2);
  QModelIndex notes_index = model.IndexOf(notes);
  // Notas is the second child of Ventas, so its row is 1.
  EXPECT_EQ(notes_index.row(), 1);
  EXPECT_EQ(model.parent(notes_index), model.IndexOf(sales));
  EXPECT_EQ(model.data(model.IndexOf(sales), Qt::UserRole).toInt(), 2);

  QSignalSpy toggled(&model, &CheckTreeModel::itemCheckToggled);
  EXPECT_TRUE(model.setData(notes_index, Qt::Checked, Qt::CheckStateRole));  // as the user's click
  EXPECT_TRUE(notes->checked);
  EXPECT_EQ(toggled.count(), 1);
  model.SetChecked(notes, false);  // from code: not reported
  EXPECT_EQ(toggled.count(), 1);
  EXPECT_EQ(model.data(notes_index, Qt::CheckStateRole).toInt(), Qt::Unchecked);

  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace kit
