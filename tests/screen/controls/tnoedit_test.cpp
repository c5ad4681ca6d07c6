/*
 * Checks that a TNoEdit shows values as label text: black and without a frame by default, with the
 * text colour and border settable by name, and each kind of value formatted for display. The
 * control sits on a small ShowForm that is built but never shown, since only the label's
 * properties and text are read.
 */
#include "screen/controls/tnoedit.h"

#include <memory>

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "screen/controls/edit_rules.h"
#include "screen/forms/tform.h"
#include "support/qt_application.h"

namespace {

class ShowForm : public TForm {
 public:
  void CreateForm() override {
    SetClientSize(200, 40);
    total = kit::CreateControl<TNoEdit>(*this);
    total->SetBounds(8, 8, 150, 24);
  }
  std::shared_ptr<TNoEdit> total;
};

TEST(TNoEditTest, ShowsValuesInItsColourWithoutABorderUnlessAsked) {
  testing_support::QtApplication app;
  auto form = std::make_shared<ShowForm>();
  form->New();
  auto* label = qobject_cast<QLabel*>(form->total->widget());
  EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));

  // The colour is given as one number built by edit_rules::Rgb and comes back as the label's text
  // colour.
  form->total->Set("nClrText", xbase::Value::Number(edit_rules::Rgb(200, 0, 0)));
  form->total->Set("nBorderStyle", xbase::Value::Integer(1));
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(200, 0, 0));
  EXPECT_NE(label->frameShape(), QFrame::NoFrame);

  // A text keeps its trailing spaces, a number with 2 decimals shows as "12.50", a date as
  // day/month/year, and an empty value as empty text.
  const xbase::Value values[] = {xbase::Value::Text("Caja  "), xbase::Value::Number(12.5, 2),
                                 xbase::Value::FromDate(xbase::MakeDate(2026, 1, 15)), xbase::Value()};
  const char* shown[] = {"Caja  ", "12.50", "15/01/2026", ""};
  for (size_t i = 0; i < std::size(values); ++i) {
    // SetValue takes its argument as a span of one value.
    form->total->Send("SetValue", {&values[i], 1});
    EXPECT_EQ(label->text().toStdString(), shown[i]);
  }
  form->Close(true);
}

}  // namespace
