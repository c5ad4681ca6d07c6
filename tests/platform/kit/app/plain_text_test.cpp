#include "platform/kit/app/plain_text.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_balloon.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/forms/x_statusbar.h"
#include "support/qt_application.h"

namespace kit {
namespace {

// A concept typed with markup shows the markup as typed, never bold text or an image.
const QString kMarked = QStringLiteral("Concepto <b>X</b> <img src=\"file:///etc/passwd\">");

TEST(PlainTextTest, EveryLabelTheKitMakesShowsItsTextAsItIs) {
  testing_support::QtApplication app;
  auto form = std::make_shared<XForm>();
  form->New();
  auto label = CreateControl<XLabel>(*form);
  label->SetText(kMarked);
  auto bar = CreateControl<XStatusBar>(*form);
  const int panel = bar->AddPanel(200);
  bar->SetPanelText(panel, kMarked);
  auto balloon = std::make_shared<XBalloon>();
  balloon->Show(form->widget(), kMarked, QPoint(10, 10));

  QList<QLabel*> labels = form->widget()->findChildren<QLabel*>();
  labels.push_back(balloon->window());
  ASSERT_GE(labels.size(), 3);
  for (QLabel* shown : labels) {
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
  }
  EXPECT_EQ(qobject_cast<QLabel*>(label->widget())->text(), kMarked);
  balloon->Destroy();

  // Tool tips: plain texts stay as they are; one that looks like markup is escaped.
  EXPECT_EQ(PlainToolTip(QStringLiteral("Falta el importe")), QStringLiteral("Falta el importe"));
  const QString tip = PlainToolTip(kMarked);
  EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
  EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;")));
}

}  // namespace
}  // namespace kit
