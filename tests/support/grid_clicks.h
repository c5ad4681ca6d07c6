#pragma once

#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace testing_support {

// The column of the view whose title reads `title`, or -1.
inline int ColumnTitled(QTableView* view, const QString& title) {
  QAbstractItemModel* model = view->model();
  for (int column = 0; column < model->columnCount(); ++column) {
    if (model->headerData(column, Qt::Horizontal).toString().trimmed() == title) return column;
  }
  return -1;
}

// The texts the view shows in the column titled `title`, top to bottom, without surrounding
// blanks.
inline std::vector<std::string> ColumnTexts(QTableView* view, const QString& title) {
  std::vector<std::string> texts;
  const int column = ColumnTitled(view, title);
  EXPECT_GE(column, 0) << title.toStdString();
  if (column < 0) return texts;
  for (int row = 0; row < view->model()->rowCount(); ++row) {
    texts.push_back(view->model()->index(row, column).data().toString().trimmed().toStdString());
  }
  return texts;
}

// Clicks the title of that column, as the user does to sort by it.
inline void ClickColumnTitle(QTableView* view, const QString& title) {
  const int column = ColumnTitled(view, title);
  ASSERT_GE(column, 0) << title.toStdString();
  QHeaderView* header = view->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                           header->height() / 2));
  QApplication::processEvents();
}

}  // namespace testing_support
