#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/kit/forms/x_form.h"
#include "support/cut_texts.h"

namespace testing_support {

// Adds the display texts of every cell below `parent` of `model`, row by row, children after their row.
template <typename Add>
void AddModelTexts(const QAbstractItemModel& model, const QModelIndex& parent, Add& add) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    for (int column = 0; column < model.columnCount(parent); ++column) {
      add(model.index(row, column, parent).data(Qt::DisplayRole).toString());
    }
    const QModelIndex first = model.index(row, 0, parent);
    if (model.hasChildren(first)) AddModelTexts(model, first, add);
  }
}

// The texts a user reads in `window`, in the order of its children: the visible labels, buttons,
// check boxes, group titles, edits, combo boxes and the cells of list, tree and table views, with
// the mnemonic "&" taken out and empty texts left out. The window's own title is not among them.
inline QStringList ShownTexts(QWidget* window) {
  QStringList texts;
  auto add = [&](QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    if (!text.trimmed().isEmpty()) texts << text;
  };
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(window)) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      add(label->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      add(button->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      add(group->title());
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
      add(line->displayText());
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(widget)) {
      add(date->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      if (!combo->isEditable()) add(combo->currentText());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
      add(plain->toPlainText());
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
      add(rich->toPlainText());
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
      if (view->model() != nullptr) AddModelTexts(*view->model(), QModelIndex(), add);
    }
  }
  return texts;
}

// Whether some text shown in `window` holds `part`.
inline bool ShowsText(QWidget* window, const QString& part) {
  for (const QString& text : ShownTexts(window)) {
    if (text.contains(part)) return true;
  }
  return false;
}

// The visible entries of `menu` as the user reads them ("&" taken out), separators left out.
inline QStringList MenuEntries(const QMenu& menu) {
  QStringList entries;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator() || !action->isVisible()) continue;
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    entries << text;
  }
  return entries;
}

// How many different colours `image` holds, counting up to `enough`: a picture of a window that
// drew its controls holds many, a blank or unpainted one a single colour.
inline int ColourCount(const QImage& image, int enough = 16) {
  QSet<QRgb> seen;
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      seen.insert(line[x]);
      if (seen.size() >= enough) return enough;
    }
  }
  return int(seen.size());
}

// Checks a shown `window` as a user looks at it: visible, titled `title`, each of `expected` held
// by a text it shows, no text cut, a painted picture; the picture is saved as
// <build>/screenshots/<name> for a person to look at.
inline void ExpectSeenAsShown(QWidget* window, const char* name, const QString& title, const QStringList& expected) {
  SCOPED_TRACE(name);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), title);
  for (const QString& text : expected) {
    EXPECT_TRUE(ShowsText(window, text))
        << text.toStdString() << " not among " << ShownTexts(window).join(QStringLiteral(" | ")).toStdString();
  }
  EXPECT_EQ(CutTexts(window), std::vector<std::string>());
  const QImage picture = window->grab().toImage();
  EXPECT_GE(ColourCount(picture), 16);
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(picture.save(QString::fromStdString((folder / name).string()), "PNG"));
}

// Shows `form`, checks it as ExpectSeenAsShown does, then `more` of it, and closes it.
inline void ShowAndCheck(kit::XForm& form, const char* name, const QString& title, const QStringList& expected,
                         const std::function<void(QWidget*)>& more = {}) {
  form.Show();
  QApplication::processEvents();
  ExpectSeenAsShown(form.widget(), name, title, expected);
  if (more) more(form.widget());
  form.Close(true);
}

}  // namespace testing_support
