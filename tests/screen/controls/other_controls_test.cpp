/*
 * Tests pure helpers for status bar widths, progress text and auto-hide widths, the error
 * reporting of TExStruct, and several form controls on real, shown forms. Helper tests run tables
 * of cases with worked numbers. Widget tests create a TForm, add a control through
 * kit::CreateControl, drive it by direct calls and close the form at the end. ExStructTest swaps
 * in a collecting error handler for each test and restores the previous one afterwards.
 */
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/kit/app/error_handler.h"
#include "screen/controls/progress_text.h"
#include "screen/controls/tprogressbar.h"
#include "screen/forms/auto_hide.h"
#include "screen/forms/status_share.h"
#include "screen/forms/texplorerbar.h"
#include "screen/forms/texstruct.h"
#include "screen/forms/tform.h"
#include "screen/forms/tgroupbox.h"
#include "screen/forms/timagelist.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "support/qt_application.h"

namespace {

TEST(StatusShareTest, AutomaticPanelsShareWhatTheFixedOnesLeave) {
  struct Case {
    int parent_width;
    std::vector<StatusPanelWidth> panels;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // (600 - 150) / 2 - 10 = 215
      {600, {{100, 0, false}, {50, 0, false}, {40, 40, true}, {40, 40, true}}, {100, 50, 215, 215}},
      // (170 - 150) / 2 - 10 = 0: the minimum 40 is not smaller, widths stay
      {170, {{100, 0, false}, {50, 0, false}, {40, 40, true}, {40, 40, true}}, {100, 50, 40, 40}},
      // a minimum equal to the share keeps the width (strictly smaller only)
      {340, {{100, 0, false}, {60, 230, true}}, {100, 60}},
      {340, {{100, 0, false}, {60, 229, true}}, {100, 230}},
      // no automatic panel: nothing changes
      {800, {{100, 0, false}, {50, 0, false}}, {100, 50}},
  };
  for (const Case& test : cases) {
    // Each panel's result is its width unless it is automatic and its minimum is strictly below
    // the share. The share is the width left by the fixed panels, split evenly among the automatic
    // ones, minus 10.
    EXPECT_EQ(ShareStatusWidths(test.parent_width, test.panels), test.expected) << test.parent_width;
  }
}

TEST(ProgressTextTest, PercentageOrPlaceholders) {
  using xbase::Value;
  struct Case {
    const char* text;
    Value value;
    Value maximum;
    const char* expected;
  };
  // "%" gives value over maximum times 100, truncated: 119/120 is 99.17 and shows as "99 %". A
  // zero maximum gives "0 %". A nil value or a non-numeric maximum gives "100%" with no blank. %V
  // and %T are replaced at every occurrence.
  const Case cases[] = {
      {"%", Value::Integer(30), Value::Integer(120), "25 %"},
      {"%", Value::Integer(119), Value::Integer(120), "99 %"},
      {"%", Value::Integer(5), Value::Integer(0), "0 %"},
      {"%", Value(), Value::Integer(120), "100%"},
      {"%", Value::Integer(5), Value::Text("x"), "100%"},
      {"Registro %V de %T", Value::Integer(30), Value::Integer(120), "Registro 30 de 120"},
      {"%V/%T (%V)", Value::Integer(7), Value::Integer(9), "7/9 (7)"},
      {"", Value::Integer(7), Value::Integer(9), ""},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(ProgressText(QString::fromUtf8(test.text), test.value, test.maximum), QString::fromUtf8(test.expected))
        << test.text;
  }
}

TEST(AutoHideTest, BarShrinksWhenTheMouseLeavesRightAndWidensOverTheStrip) {
  struct Case {
    int width;
    QPoint mouse;
    std::optional<int> expected;
  };
  const int height = 300;
  // A 200-wide bar shrinks to 8 once the mouse is past x = 200, with y from 0 to 300 inclusive. An
  // 8-wide strip widens to 200 while x is from 0 to 8 and y lies within the height. Every other
  // case gives no change.
  const Case cases[] = {
      {200, {201, 10}, 8},    {200, {200, 10}, {}},  {200, {250, -1}, {}}, {200, {250, 301}, {}},
      {200, {250, 300}, 8},   {8, {0, 0}, 200},      {8, {8, 150}, 200},   {8, {9, 150}, {}},
      {8, {-1, 150}, {}},     {8, {4, 400}, {}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(AutoHideWidth(test.width, height, test.mouse), test.expected)
        << test.width << " " << test.mouse.x() << "," << test.mouse.y();
  }
}

class ExStructTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Errors are collected instead of raised, and TearDown restores whatever handler was set
    // before.
    previous_ = kit::SetErrorHandler([this](const xbase::ErrorRef& error) { errors_.push_back(error); });
  }
  void TearDown() override { kit::SetErrorHandler(previous_); }
  std::vector<xbase::ErrorRef> errors_;

 private:
  kit::ErrorHandler previous_;
};

TEST_F(ExStructTest, SetBlankGivesEachTypeItsBlankAndReportsUnknownTypes) {
  TExStruct record;
  // Members are looked up without regard to case, as the "CNOMBRE" and "nimporte" reads show.
  // SetBlank empties each known type. The unknown type Z keeps its value of 4 and reports one
  // error that names the member, the type, the value and the value's type.
  record.AddMember("cNombre", 'C', 30, xbase::Value::Text("Papelería"));
  record.AddMember("nImporte", 'N', 12, xbase::Value::Number(15.5, 2));
  record.AddMember("dFecha", 'D', 8, xbase::Value::FromDate(xbase::Date{2460000}));
  record.AddMember("lActivo", 'L', 1, xbase::Value::Logical(true));
  record.AddMember("xRaro", 'Z', 0, xbase::Value::Integer(4));

  record.SetBlank();

  EXPECT_EQ(record.Get("CNOMBRE").text(), "");
  EXPECT_EQ(record.Get("nimporte").number(), 0);
  EXPECT_TRUE(record.Get("dFecha").date().empty());
  EXPECT_FALSE(record.Get("lActivo").logical());
  EXPECT_EQ(record.Get("xRaro").number(), 4);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0]->subsystem, "TSTRUC");
  EXPECT_EQ(errors_[0]->description, "Data type error xRaro (Z)");
  EXPECT_EQ(errors_[0]->operation, "4 (N)");
}

TEST_F(ExStructTest, DelMemberRemovesByNameOrPositionAndReportsMisses) {
  TExStruct record;
  for (const char* name : {"uno", "dos", "tres"}) record.AddMember(name, 'C', 10);

  // DelMember returns the position, counted from 1, that the member had before removal. Position
  // then gives 0 for the name, because it is gone.
  EXPECT_EQ(record.DelMember(xbase::Value::Text("DOS")), 2u);
  EXPECT_EQ(record.Position("dos"), 0u);
  EXPECT_EQ(record.DelMember(xbase::Value::Integer(2)), 2u);  // "tres" is second now
  ASSERT_EQ(record.members().size(), 1u);
  EXPECT_EQ(record.members()[0].name, "uno");

  // A position or a name that is not there returns 0, reports one error each and leaves the
  // members as they were.
  EXPECT_EQ(record.DelMember(xbase::Value::Integer(5)), 0u);
  EXPECT_EQ(record.DelMember(xbase::Value::Text("nada")), 0u);
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[0]->subsystem, "TEXSTRUC");
  EXPECT_EQ(errors_[0]->description, "Structure Member does not exist");
  EXPECT_EQ(errors_[1]->operation, "nada");
  EXPECT_EQ(record.members().size(), 1u);
}

TEST_F(ExStructTest, DefaultHandlerRaisesTheError) {
  // With no handler set, the error is thrown as xbase::Error.
  kit::SetErrorHandler(nullptr);
  TExStruct record;
  EXPECT_THROW(record.DelMember(xbase::Value::Text("nada")), xbase::Error);
}

class ControlsWidgetTest : public ::testing::Test {
 protected:
  std::shared_ptr<TForm> ShownForm(int width, int height) {
    auto form = std::make_shared<TForm>();
    form->New();
    form->SetClientSize(width, height);
    form->Show();
    return form;
  }
  testing_support::QtApplication app_;
};

TEST_F(ControlsWidgetTest, StatusBarSharesTheFormsWidthAndStartsItsClock) {
  auto form = ShownForm(600, 200);
  // Two fixed panels of 100 and 50 are followed by two automatic panels with a minimum of 40. The
  // clock stays idle until the first Resize.
  auto bar = kit::CreateControl<TStatusBar>(*form);
  bar->AddPanel(100);
  bar->AddPanel(50, 0, false, kit::XStatusBar::PanelKind::kDate);
  bar->AddPanel(40, 40, true);
  bar->AddPanel(40, 40, true);
  ASSERT_NE(bar->clock_timer(), nullptr);
  EXPECT_FALSE(bar->clock_timer()->isActive());

  form->SetClientSize(600, 220);
  bar->Resize();
  // At width 600 the two automatic panels get (600 - 150) / 2 - 10 = 215 each, so the last one
  // starts at 365. The bar also sits on the form's bottom edge.
  EXPECT_EQ(bar->panels()[2].width, 215);
  EXPECT_EQ(bar->panels()[3].label->geometry(), QRect(100 + 50 + 215, 0, 215, bar->widget()->height()));
  EXPECT_TRUE(bar->clock_timer()->isActive());
  EXPECT_EQ(bar->widget()->geometry().bottom(), form->widget()->rect().bottom());
  form->Close(true);
}

TEST_F(ControlsWidgetTest, ProgressBarPaintsItsText) {
  auto form = ShownForm(300, 60);
  auto progress = kit::CreateControl<TProgressBar>(*form);
  progress->SetBounds(10, 10, 280, 24);
  progress->SetRange(120);
  progress->SetValue(30);
  EXPECT_EQ(progress->PaintedText(), QStringLiteral("25 %"));
  progress->SetTextColor(Qt::red);
  // Only the middle third of the bar is searched for a clearly red pixel, where the centred text
  // should be drawn.
  QImage image = progress->widget()->grab().toImage();
  bool has_text_pixel = false;
  for (int y = 0; y < image.height() && !has_text_pixel; ++y) {
    for (int x = image.width() / 3; x < image.width() * 2 / 3 && !has_text_pixel; ++x) {
      QColor pixel = image.pixelColor(x, y);
      has_text_pixel = pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100;
    }
  }
  EXPECT_TRUE(has_text_pixel);
  form->Close(true);
}

TEST_F(ControlsWidgetTest, TabControlKnowsItsMainPageAndImageListItsNames) {
  auto form = ShownForm(300, 200);
  auto tabs = kit::CreateControl<TTabCtrl>(*form);
  kit::CreateControl<TTabItem>(*tabs)->SetText(QStringLiteral("General"));
  kit::CreateControl<TTabItem>(*tabs)->SetText(QStringLiteral("Papelera"));
  EXPECT_TRUE(tabs->IsMainPage());
  tabs->SetCurrentIndex(1);
  EXPECT_FALSE(tabs->IsMainPage());

  TImageList images;
  // Image names are counted from 1, so 2 gives the second name and 3, past the end, gives an empty
  // string.
  images.Add(QStringLiteral("bCheckOk"), QIcon());
  images.Add(QStringLiteral("bCheckX"), QIcon());
  EXPECT_EQ(images.GetImageName(2), QStringLiteral("bCheckX"));
  EXPECT_EQ(images.GetImageName(3), QString());
  form->Close(true);
}

TEST_F(ControlsWidgetTest, GroupBoxShowsItsBalloonWhileTheMouseIsOver) {
  auto form = ShownForm(300, 200);
  auto box = kit::CreateControl<TGroupBox>(*form);
  box->SetBounds(10, 10, 200, 100);
  box->Set("cTooltip", xbase::Value::Text("Datos del fondo"));

  // Moving inside the box creates one balloon and keeps reusing it, and oTooltip mirrors that
  // balloon. Leaving the box drops both.
  box->WMMouseMove(QPoint(20, 30));
  ASSERT_NE(box->tooltip(), nullptr);
  TBalloon* first = box->tooltip();
  box->WMMouseMove(QPoint(40, 30));
  EXPECT_EQ(box->tooltip(), first);  // one balloon while the mouse stays
  EXPECT_EQ(first->window()->text(), QStringLiteral("Datos del fondo"));
  EXPECT_TRUE(box->Get("oTooltip").is_object());

  box->WMMouseLeave();
  EXPECT_EQ(box->tooltip(), nullptr);
  EXPECT_TRUE(box->Get("oTooltip").is_nil());
  form->Close(true);
}

TEST_F(ControlsWidgetTest, ExplorerBarHidesItselfOnlyWhileItsFormIsActive) {
  auto form = ShownForm(600, 400);
  auto bar = kit::CreateControl<TExplorerBar>(*form);
  auto list = std::make_shared<kit::XOptionList>();
  list->Create(*bar, QStringLiteral("Acciones"));
  ASSERT_NE(bar->time_hide(), nullptr);
  EXPECT_FALSE(bar->auto_hide());
  EXPECT_EQ(bar->time_hide()->interval(), 200);
  bar->Set("lAutoHide", xbase::Value::Logical(true));
  EXPECT_TRUE(bar->time_hide()->isActive());

  QWidget* window = bar->widget();
  auto global = [window](int x, int y) { return window->mapToGlobal(QPoint(x, y)); };
  // TimeHide changes nothing while the form is not active. Once the form is active, a mouse at x
  // 450, right of the 200-wide bar, shrinks it to 8, and a mouse at x 4 over the strip widens it
  // back to 200.
  bar->TimeHide(global(450, 50));  // the form is not active yet
  EXPECT_EQ(window->width(), 200);

  QApplication::setActiveWindow(form->widget());
  ASSERT_TRUE(form->widget()->isActiveWindow());
  bar->TimeHide(global(450, 50));
  EXPECT_EQ(window->width(), 8);
  bar->TimeHide(global(4, 50));
  EXPECT_EQ(window->width(), 200);
  // Turning auto-hide off stops the 200 ms timer.
  bar->Set("lAutoHide", xbase::Value::Logical(false));
  EXPECT_FALSE(bar->time_hide()->isActive());
  form->Close(true);
}

}  // namespace
