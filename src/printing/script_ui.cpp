/*
 * Two ScriptUi implementations: ScreenUi converts each code-page 1252 text to a Qt string and
 * forwards it to the screens' wait window, message boxes and a memo on the main form, while
 * SilentUi ignores everything. ScreenScriptUi hands out one function-local static;
 * NewSilentScriptUi makes a new one per call, owned by the caller.
 */
#include "printing/script_ui.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QWidget>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "screen/dialogs/vmessage.h"
#include "screen/dialogs/vwait.h"

namespace {

class ScreenUi final : public ScriptUi {
 public:
  void WaitOn(std::string_view title, std::string_view text) override {
    (void)WAITON(kit::FromCp1252(title), kit::FromCp1252(text));
  }
  void WaitOff() override { WAITOFF(); }
  void Info(std::string_view text, std::string_view title) override {
    (void)VMSGINFO(kit::FromCp1252(text), kit::FromCp1252(title));
  }
  void Stop(std::string_view text) override { (void)VMSGSTOP(kit::FromCp1252(text)); }
  void ShowProgram(std::string_view text) override {
    const std::shared_ptr<kit::XForm> main_form = kit::XForm::MainForm();
    QWidget* parent = main_form ? main_form->container_widget() : nullptr;
    // Without a main form or its container widget nothing is shown.
    if (parent == nullptr) return;
    auto* memo = new QPlainTextEdit(parent);  // owned by the main form's window
    memo->setReadOnly(true);
    memo->setFont(QFont(QStringLiteral("Courier New")));
    memo->setGeometry(6, 110, 782, 350);
    memo->setPlainText(kit::FromCp1252(text));
    memo->show();
  }
};

// Stop is not overridden, so it reaches the base class's Info and shows nothing too.
class SilentUi final : public ScriptUi {
 public:
  void WaitOn(std::string_view, std::string_view) override {}
  void WaitOff() override {}
  void Info(std::string_view, std::string_view) override {}
  void ShowProgram(std::string_view) override {}
};

}  // namespace

ScriptUi& ScreenScriptUi() {
  static ScreenUi ui;
  return ui;
}

std::unique_ptr<ScriptUi> NewSilentScriptUi() { return std::make_unique<SilentUi>(); }
