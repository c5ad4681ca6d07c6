/*
 * Checks that a mouse click on XHyperLink raises OnClick with the link object as its first
 * argument. The link widget is underlined, shows a pointing-hand cursor and never takes the
 * keyboard focus.
 */
#include "platform/kit/controls/x_hyperlink.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/forms/x_form.h"
#include "support/qt_application.h"

namespace kit {
namespace {

TEST(XHyperLinkTest, AClickRaisesOnClickWithTheLinkAsSender) {
  testing_support::QtApplication app;
  auto form = std::make_shared<XForm>();
  form->New();
  auto link = CreateControl<XHyperLink>(*form);
  link->SetBounds(0, 0, 150, 16);
  link->SetText(QStringLiteral("https://fondofijo.example"));
  link->SetAddress(QStringLiteral("https://fondofijo.example"));
  // The pointer stays null if OnClick is never raised, so the comparison below fails rather than
  // crashes.
  const xbase::Object* sender = nullptr;
  link->SetEvent("OnClick", Handler::Block(xbase::Value::FromBlock(
                                xbase::MakeNativeBlock([&](std::span<const xbase::Value> args) {
                                  sender = &args[0].object();
                                  return xbase::Value();
                                }))));
  QTest::mouseClick(link->widget(), Qt::LeftButton);
  EXPECT_EQ(sender, link.get());
  EXPECT_TRUE(link->widget()->font().underline());
  EXPECT_EQ(link->widget()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(link->widget()->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace kit
