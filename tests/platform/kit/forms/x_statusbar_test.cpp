/*
 * Checks the kit's status bar on a live form. Panels added with AddPanel carry text, a picture
 * from the bar's image list, an alignment and a raised frame, all through the label each panel
 * owns, and a click on that label reaches a handler block. Date and time panels are refreshed from
 * a clock timer unless a panel's clock is stopped. FitPanelWidths trims panels that overflow the
 * bar, widest first, never below their minimums. Each test builds a form with New, adds the bar
 * and its panels, shows the form and closes it at the end.
 */
#include "platform/kit/forms/x_statusbar.h"

#include <vector>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/kit/forms/x_form.h"
#include "platform/kit/forms/x_imagelist.h"
#include "support/qt_application.h"

namespace kit {
namespace {

TEST(XStatusBarTest, PanelsShowPicturesAlignTextAnswerClicksAndKeepAStoppedClock) {
  testing_support::QtApplication app;
  auto form = std::make_shared<XForm>();
  form->New();
  auto bar = CreateControl<XStatusBar>(*form);
  QPixmap red(19, 19);
  red.fill(Qt::red);
  bar->SetImageSize(19, 19);
  bar->image_list().Add(QStringLiteral("rojo"), QIcon(red));
  const int text = bar->AddPanel(120);
  const int date = bar->AddPanel(95, 0, false, XStatusBar::PanelKind::kDate);
  form->Show();

  bar->SetPanelText(text, QStringLiteral("Empresa"));
  // Picture index 1 names the first image added, "rojo", which the red pixel check below confirms.
  bar->SetPanelImage(text, 1);
  bar->SetPanelAlignment(text, Qt::AlignCenter);
  bar->SetPanelRaised(text, true);
  QLabel* label = bar->panels()[text].label;
  EXPECT_EQ(label->alignment(), Qt::AlignCenter);
  EXPECT_EQ(label->frameShadow(), QFrame::Raised);
  // The picture sits in the left margin, left of the text.
  EXPECT_GT(label->contentsMargins().left(), 19);
  // The sample point lies inside the 19-pixel picture's area at mid-height, so only a drawn red
  // image can put a red pixel there.
  EXPECT_EQ(label->grab().toImage().pixelColor(3 + 9, label->height() / 2), QColor(Qt::red));

  std::vector<int> clicked;
  // The handler receives the bar itself and a panel number one higher than AddPanel's index, hence
  // text + 1 in the check below.
  bar->SetPanelClick(text, Handler::Block(xbase::Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const xbase::Value> args) {
    EXPECT_EQ(&args[0].object(), bar.get());
    clicked.push_back(static_cast<int>(args[1].number()));
    return xbase::Value();
  }))));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // A press and a release at the same point inside the label make one click, and the handler must
  // run exactly once.
  QApplication::sendEvent(label, &press);
  QApplication::sendEvent(label, &release);
  EXPECT_EQ(clicked, std::vector<int>{text + 1});

  EXPECT_EQ(bar->clock_timer()->interval(), XStatusBar::kClockIntervalMs);
  EXPECT_EQ(bar->panels()[date].text.size(), 10);  // dd/mm/yyyy
  bar->SetPanelText(date, QStringLiteral("01-ene-2027"));
  bar->StopPanelClock(date);
  // Adding a clock panel refreshes every clock panel, yet the stopped date panel must keep the
  // text set by hand.
  bar->AddPanel(10, 0, false, XStatusBar::PanelKind::kTime);  // refreshes every clock panel
  EXPECT_EQ(bar->panels()[date].text, QStringLiteral("01-ene-2027"));
  form->Close(true);
}

// The excess comes off the widest panel first and is then shared among equals. With 1220 wanted
// and 900 available, 320 must go: the 485 panel drops 110 to meet the 375 one, and the remaining
// 210 splits as 105 each, giving 270 and 270. At 901 the odd pixel of 209 stays with the first of
// the two, giving 271.
TEST(XStatusBarTest, PanelsWiderThanTheBarGiveUpTheExcessWidestFirst) {
  struct Case {
    std::vector<int> widths, minimums;
    int bar;
    std::vector<int> fitted;
  };
  const Case cases[] = {
      {{375, 135, 185, 225}, {60, 60, 60, 60}, 920, {375, 135, 185, 225}},  // they fit
      {{375, 135, 185, 225}, {60, 60, 60, 60}, 890, {345, 135, 185, 225}},
      {{375, 135, 485, 225}, {60, 60, 60, 60}, 900, {270, 135, 270, 225}},
      {{375, 135, 485, 225}, {60, 60, 60, 60}, 901, {271, 135, 270, 225}},
      {{300, 100}, {250, 60}, 200, {250, 60}},  // at their minimums the rest stays clipped
  };
  for (const Case& c : cases) EXPECT_EQ(FitPanelWidths(c.widths, c.minimums, c.bar), c.fitted) << c.bar;

  // The last panel, its text aligned right, shows whole in a bar narrower than the panels.
  testing_support::QtApplication app;
  auto form = std::make_shared<XForm>();
  form->New();
  form->SetClientSize(900, 200);
  auto bar = CreateControl<XStatusBar>(*form);
  for (int width : {375, 135, 185, 225}) bar->AddPanel(width);
  bar->SetPanelText(3, QStringLiteral("Registro: 2/28  "));
  bar->SetPanelAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
  form->Show();
  QApplication::processEvents();
  const QLabel* last = bar->panels()[3].label;
  EXPECT_EQ(last->geometry().right(), bar->widget()->width() - 1);
  EXPECT_EQ(last->width(), 225);
  // 545 is the sum of the other three widths, so the first label takes the whole shortfall while
  // the others keep their widths.
  EXPECT_EQ(bar->panels()[0].label->width(), bar->widget()->width() - 545);
  EXPECT_EQ(bar->panels()[0].width, 375);  // the panel keeps its width
  form->Close(true);
}

}  // namespace
}  // namespace kit
