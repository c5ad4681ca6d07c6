#pragma once

// What a user does in a window's dialog, control by control, the controls found by their names.

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace funds_testing {

// The control named `name` in the window; a missing one fails the test.
template <typename T>
T* Named(QWidget* window, const char* name) {
  T* found = window->findChild<T*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Selects everything in the edit and types `keys`, as a user replaces a value.
inline void TypeInto(QWidget* window, const char* name, const QString& keys) {
  auto* edit = Named<QLineEdit>(window, name);
  if (edit == nullptr) return;
  edit->setFocus(Qt::TabFocusReason);
  edit->selectAll();
  QTest::keyClicks(edit, keys);
}

inline void ClickNamed(QWidget* window, const char* name) {
  if (auto* button = Named<QAbstractButton>(window, name)) button->click();
}

}  // namespace funds_testing
