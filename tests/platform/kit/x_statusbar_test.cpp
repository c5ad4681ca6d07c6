#include "platform/kit/x_statusbar.h"

#include <vector>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/kit/x_form.h"
#include "platform/kit/x_imagelist.h"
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
  bar->SetPanelImage(text, 1);
  bar->SetPanelAlignment(text, Qt::AlignCenter);
  bar->SetPanelRaised(text, true);
  QLabel* label = bar->panels()[text].label;
  EXPECT_EQ(label->alignment(), Qt::AlignCenter);
  EXPECT_EQ(label->frameShadow(), QFrame::Raised);
  // The picture sits in the left margin, left of the text.
  EXPECT_GT(label->contentsMargins().left(), 19);
  EXPECT_EQ(label->grab().toImage().pixelColor(3 + 9, label->height() / 2), QColor(Qt::red));

  std::vector<int> clicked;
  bar->SetPanelClick(text, Handler::Block(xbase::Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const xbase::Value> args) {
    EXPECT_EQ(&args[0].object(), bar.get());
    clicked.push_back(static_cast<int>(args[1].number()));
    return xbase::Value();
  }))));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(label, &press);
  QApplication::sendEvent(label, &release);
  EXPECT_EQ(clicked, std::vector<int>{text + 1});

  EXPECT_EQ(bar->clock_timer()->interval(), XStatusBar::kClockIntervalMs);
  EXPECT_EQ(bar->panels()[date].text.size(), 10);  // dd/mm/yyyy
  bar->SetPanelText(date, QStringLiteral("01-ene-2027"));
  bar->StopPanelClock(date);
  bar->AddPanel(10, 0, false, XStatusBar::PanelKind::kTime);  // refreshes every clock panel
  EXPECT_EQ(bar->panels()[date].text, QStringLiteral("01-ene-2027"));
  form->Close(true);
}

}  // namespace
}  // namespace kit
