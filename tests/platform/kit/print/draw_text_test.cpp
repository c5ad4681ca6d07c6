/*
 * Checks LayoutTextBlock, which breaks a text into lines for a rectangle, a font and kDt flags,
 * and reports each line's text and width plus the block's height. The single test lays the same
 * text out with different widths, fonts and flags, then repeats the first layout. Any measurement
 * carried from one call to the next would show up as changed lines or widths.
 */
#include "platform/kit/print/draw_text.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "platform/kit/print/x_recorded_page.h"
#include "support/qt_application.h"

namespace {

// Keeps only the lines' text, so whole layouts compare in one assertion.
QStringList Lines(const kit::TextBlock& block) {
  QStringList lines;
  for (const kit::TextBlock::Line& line : block.lines) lines.append(line.text);
  return lines;
}

// Builds a DejaVu Sans font at a fractional point size, bold only when asked.
QFont Sans(double points, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// A text laid out once more right after another layout (a rectangle's text is measured and then
// drawn) keeps the lines and widths of its own width, font and flags.
TEST(DrawTextTest, EachLayoutKeepsItsOwnWidthFontAndFlags) {
  testing_support::QtApplication app;
  const QFont regular = Sans(10), bold = Sans(10, true);
  const QString text = QStringLiteral("uno dos tres cuatro cinco seis   ");
  const unsigned wrap = kit::kDtWordBreak | kit::kDtNoPrefix;
  const QRect wide(0, 0, 100000, 1000);
  const QRect narrow(0, 0, 600, 1000);

  // With word break the trailing blanks are dropped, so the wide layout is a single line without
  // them.
  const kit::TextBlock first = kit::LayoutTextBlock(regular, wide, text, wrap);
  ASSERT_EQ(Lines(first), QStringList{QStringLiteral("uno dos tres cuatro cinco seis")});
  // kDtCalcRect only measures, so it must give the same lines, width and height.
  const kit::TextBlock again = kit::LayoutTextBlock(regular, wide, text, wrap | kit::kDtCalcRect);
  EXPECT_EQ(Lines(again), Lines(first));
  EXPECT_EQ(again.lines.front().width, first.lines.front().width);
  EXPECT_EQ(again.height, first.height);

  const kit::TextBlock wrapped = kit::LayoutTextBlock(regular, narrow, text, wrap);
  EXPECT_GT(wrapped.lines.size(), 1u);
  EXPECT_EQ(Lines(wrapped).join(QLatin1Char(' ')), QStringLiteral("uno dos tres cuatro cinco seis"));
  for (const kit::TextBlock::Line& line : wrapped.lines) EXPECT_LE(line.width, narrow.width()) << line.text.toStdString();

  const kit::TextBlock heavier = kit::LayoutTextBlock(bold, wide, text, wrap);
  ASSERT_EQ(heavier.lines.size(), 1u);
  EXPECT_GT(heavier.lines.front().width, first.lines.front().width);

  // On one line the blanks stay (no word break drops them), and the width counts them.
  const kit::TextBlock single = kit::LayoutTextBlock(regular, narrow, text, kit::kDtSingleLine | kit::kDtNoPrefix);
  ASSERT_EQ(Lines(single), QStringList{text});
  EXPECT_GT(single.lines.front().width, first.lines.front().width);

  // Repeating the first layout after the bold and single-line ones must give back its lines and
  // width.
  const kit::TextBlock back = kit::LayoutTextBlock(regular, wide, text, wrap);
  EXPECT_EQ(Lines(back), Lines(first));
  EXPECT_EQ(back.lines.front().width, first.lines.front().width);
  // An empty text yields no lines at all.
  EXPECT_TRUE(kit::LayoutTextBlock(regular, wide, QString(), wrap).lines.empty());
}

}  // namespace
