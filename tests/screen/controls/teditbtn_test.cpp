/*
 * Tests an edit with a button placed between two plain edits. The fixture opens and activates the
 * form and focuses the button edit, so each test types straight into it. Tests cover F3 handing
 * the typed text to OnBtnClickF3, F2 and the embedded QAction raising OnBtnClick, and handler
 * errors reaching the kit's error handler. They also check that TEdit's arrow movement and focus
 * colour hold for this control.
 */
#include "screen/controls/teditbtn.h"

#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/error_handler.h"
#include "platform/xbase/error.h"
#include "screen/controls/tedit.h"
#include "screen/forms/tform.h"
#include "support/native_block.h"
#include "support/qt_application.h"

namespace {

using testing_support::Block;

// An edit with a button between two text edits.
class LookupForm : public TForm {
 public:
  void CreateForm() override {
    SetClientSize(300, 110);
    before = kit::CreateControl<TEdit>(*this);
    before->SetBounds(8, 8, 200, 24);
    code = kit::CreateControl<TEditBtn>(*this);
    code->SetBounds(8, 40, 200, 24);
    after = kit::CreateControl<TEdit>(*this);
    after->SetBounds(8, 72, 200, 24);
  }
  std::shared_ptr<TEdit> before, after;
  std::shared_ptr<TEditBtn> code;
};

class TEditBtnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_shared<LookupForm>();
    form_->New();
    form_->Show();
    QApplication::setActiveWindow(form_->widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_->widget()));
    form_->code->widget()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->code->widget()->hasFocus(); }));
  }
  void TearDown() override {
    form_->Close(true);
    ResetAppData();
  }
  TEditBtn& code() { return *form_->code; }
  std::string Shown() { return code().text().toStdString(); }

  testing_support::QtApplication app_;
  std::shared_ptr<LookupForm> form_;
};

TEST_F(TEditBtnTest, F3HandsTheTypedValueToOnBtnClickF3AndTakesAnyAnswerButNothing) {
  std::vector<std::string> received;
  xbase::Value answer = xbase::Value::Text("0042");
  // args[1] carries the text shown when F3 is pressed; the handler's answer replaces it, so "42"
  // becomes "0042".
  code().SetEvent("OnBtnClickF3", kit::Handler::Block(Block([&](std::span<const xbase::Value> args) {
                    received.push_back(args[1].text());
                    return answer;
                  })));
  QTest::keyClicks(code().widget(), QStringLiteral("42"));
  QTest::keyClick(code().widget(), Qt::Key_F3);
  EXPECT_EQ(received, std::vector<std::string>{"42"});
  EXPECT_EQ(Shown(), "0042");
  EXPECT_TRUE(code().widget()->hasFocus());  // F3 is consumed: no focus move, nothing typed

  // An empty Value answer leaves "0042" shown, and the handler still receives the shown text.
  answer = xbase::Value();
  QTest::keyClick(code().widget(), Qt::Key_F3);
  EXPECT_EQ(received.back(), "0042");
  EXPECT_EQ(Shown(), "0042");
}

TEST_F(TEditBtnTest, F2AndTheButtonRaiseOnBtnClick) {
  int clicks = 0;
  code().SetEvent("OnBtnClick", kit::Handler::Block(Block([&](std::span<const xbase::Value>) {
                    ++clicks;
                    return xbase::Value();
                  })));
  QTest::keyClick(code().widget(), Qt::Key_F2);
  EXPECT_EQ(clicks, 1);
  // The button is found as a QAction child named "EditButton"; triggering it must raise the same
  // event as F2.
  auto* button = code().widget()->findChild<QAction*>(QStringLiteral("EditButton"));
  ASSERT_NE(button, nullptr);
  button->trigger();
  EXPECT_EQ(clicks, 2);
}

TEST_F(TEditBtnTest, HandlerErrorsReachTheKitsErrorHandlerAndTheValueStays) {
  std::vector<std::string> errors;
  // The test handler records each description and rethrows; the shown text staying "7" confirms
  // the failed handler changed nothing.
  const kit::ErrorHandler previous = kit::SetErrorHandler(
      [&](const xbase::ErrorRef& error) { errors.push_back(error->description); throw xbase::Error(error); });
  code().SetEvent("OnBtnClickF3", kit::Handler::Block(Block([](std::span<const xbase::Value>) -> xbase::Value {
                    xbase::Raise(xbase::ErrorCode::kArgument, "BUSQUEDA");
                  })));
  QTest::keyClicks(code().widget(), QStringLiteral("7"));
  QTest::keyClick(code().widget(), Qt::Key_F3);
  // The previous handler is put back before any expectation, so later tests run with it.
  kit::SetErrorHandler(previous);
  EXPECT_EQ(errors, std::vector<std::string>{"BUSQUEDA"});
  EXPECT_EQ(Shown(), "7");
}

TEST_F(TEditBtnTest, WhatTEditAddsHoldsForTheEditWithAButton) {
  QTest::keyClick(code().widget(), Qt::Key_Down);
  EXPECT_TRUE(form_->after->widget()->hasFocus());
  QTest::keyClick(form_->after->widget(), Qt::Key_Up);
  EXPECT_TRUE(code().widget()->hasFocus());
  // The focused button edit takes the same (135, 206, 250) background as a plain TEdit.
  EXPECT_EQ(code().widget()->palette().color(QPalette::Base), QColor(135, 206, 250));
}

}  // namespace
