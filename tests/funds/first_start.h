#pragma once

// The program's first start on an empty home folder, as main() runs it: the settings prepared,
// the shipped dictionary beside the program, and a user who answers the start's boxes (the
// installation's end, the first supervisor, the log-in) until the main window is up. Restart
// runs the program again on the same home folder.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "funds/fondofijo.h"
#include "funds/startup.h"
#include "funds/tfondofijomain.h"
#include "funds/voucher_print.h"
#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/print/print_classes.h"
#include "reports/tprinter.h"
#include "shell/user_password.h"
#include "shell/vuser.h"
#include "shell/vacercade.h"
#include "support/modal_boxes.h"
#include "support/temp_folder.h"

namespace funds_testing {

// Readies this process for a start of the program in `home`, as the program's own start does: the
// current folder, the application and the settings anew, the system's functions and print
// classes, the product's settings and identity, and the folder of the shipped files.
inline void PrepareProgramStart(const std::filesystem::path& home) {
  std::filesystem::current_path(home);
  kit::ResetApplication();
  ResetAppData();
  funds::RegisterSystemFunctions();
  InstallPrintClasses();
  funds::PrepareSettings();
  funds::SetApplicationIdentity();
  funds::SetShippedFolder(FONDO_SOURCE_DIR "/share");
}

class FirstStart {
 public:
  static constexpr const char* kPassword = "Clave123";

  FirstStart() : previous_(std::filesystem::current_path()) { Begin(); }
  ~FirstStart() { End(); }
  FirstStart(const FirstStart&) = delete;
  FirstStart& operator=(const FirstStart&) = delete;

  // The main window once it is up with its menus and a user logged in, the splash closed; null
  // before. From then on the start's boxes are the caller's.
  std::shared_ptr<TFondoFijoMain> MainWindowUp() {
    const xbase::Value splash = OptionalSetting("oAcerca");
    if (splash.is_object()) {
      auto* window = dynamic_cast<vAcercade*>(&splash.object());
      if (window != nullptr && window->widget() != nullptr && window->widget()->isVisible()) {
        testing_support::PressEsc(window->widget());
      }
    }
    auto main = std::dynamic_pointer_cast<TFondoFijoMain>(kit::XForm::MainForm());
    if (!main || QApplication::activeModalWidget() != nullptr || !OptionalSetting("TAppUser").is_object()) return {};
    if (main->menu_bar_object() == nullptr || main->menu_bar_object()->items().empty()) return {};
    up_ = true;
    return main;
  }

  // The end of the program: every table closed and the settings gone, as for a new run; the
  // home folder stays until this object goes.
  void End() {
    if (ended_) return;
    ended_ = true;
    start_.reset();
    // The process of the run ends: its user is no longer logged in.
    EndUserLocks();
    kit::XForm::SetMainForm(nullptr);
    VDATASOURCECLOSEALL();
    kit::ResetApplication();
    ResetAppData();
    kit::ResetPrinter();
    shell::ResetPasswordIterations();
    QLocale::setDefault(locale_);
    std::filesystem::current_path(previous_);
  }

  // Starts the program again on the same home folder, as the next run of main does: the
  // settings prepared afresh, the boxes answered from the start again. `between` runs after the
  // end of the last run (a new application object is made there).
  void Restart(const std::function<void()>& between = {}) {
    End();
    if (between) between();
    ended_ = false;
    up_ = false;
    steps_.clear();
    Begin();
  }

  // What the user does at the start: in the first-user dialog, "&Salir" instead of saving
  // SUPERVISOR; in the log-in, the user chosen (the first listed when empty) and the password.
  bool quit_first_user = false;
  std::string log_in_user;
  std::string log_in_password = kPassword;
  // Runs with the text of every other box of the start, before the box is answered.
  std::function<void(const std::string& text)> before_answer;
  // Answers the start's yes/no questions (and must close the box); unset, Esc answers them.
  std::function<void(QWidget* box)> answer_question;

  const std::filesystem::path& home() const { return home_.path(); }
  // The boxes answered, in order: "primer usuario", "acceso", or another box's text.
  const std::vector<std::string>& steps() const { return steps_; }
  // While the first-user dialog was up: whether a button of the installation window was
  // enabled, and whether the dialog's owner was that window.
  bool install_live() const { return install_live_; }
  bool install_owns_dialog() const { return install_owns_dialog_; }

 private:
  void Begin() {
    shell::SetPasswordIterations(shell::kMinPasswordIterations);
    PrepareProgramStart(home_.path());
    std::filesystem::create_directories(home_.path() / "Drivers");
    if (!std::filesystem::exists(home_.path() / "Drivers" / "Instalar.Velko")) {
      std::filesystem::copy_file(FONDO_SOURCE_DIR "/share/Instalar.Velko", home_.path() / "Drivers" / "Instalar.Velko");
    }
    start_ = std::make_unique<testing_support::BoxDriver>(
        [this](QWidget* box) { Answer(box); },
        [this](QWidget* box) { return up_ || box->windowTitle() == QStringLiteral("Instalación de Datos"); });
  }

  void Answer(QWidget* box) {
    if (box->windowTitle() == QStringLiteral("Primer Usuario del Sistema")) {
      steps_.push_back("primer usuario");
      // The installation window behind it takes no clicks, and the dialog belongs to it.
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() != QStringLiteral("Instalación de Datos") || !window->isVisible()) continue;
        for (auto* button : window->findChildren<QPushButton*>()) {
          if (button->window() == window) install_live_ = install_live_ || button->isEnabled();
        }
        install_owns_dialog_ = box->parentWidget() != nullptr && box->parentWidget()->window() == window;
      }
      if (quit_first_user) return testing_support::Click(box, QStringLiteral("&Salir"));
      const QList<QLineEdit*> edits = box->findChildren<QLineEdit*>();
      for (int index : {1, 2}) edits[index]->insert(QLatin1String(kPassword));  // typed
      return testing_support::Click(box, QStringLiteral("&Guardar"));
    }
    if (auto* names = box->findChild<QComboBox*>()) {
      steps_.push_back("acceso");
      if (!log_in_user.empty()) {
        const int index = names->findText(QString::fromStdString(log_in_user));
        names->setCurrentIndex(index);
        emit names->activated(index);
      }
      box->findChild<QLineEdit*>()->insert(QString::fromStdString(log_in_password));
      return testing_support::Click(box, QStringLiteral("&Ingresar"));
    }
    QString text;
    for (auto* label : box->findChildren<QLabel*>()) text += label->text();
    steps_.push_back(kit::ToCp1252(text.trimmed()));
    if (before_answer) before_answer(steps_.back());
    if (answer_question && testing_support::Button(box, QStringLiteral("&Si")) != nullptr) return answer_question(box);
    if (testing_support::Button(box, QStringLiteral("&Aceptar")) != nullptr) {
      return testing_support::Click(box, QStringLiteral("&Aceptar"));
    }
    testing_support::PressEsc(box);
  }

  testing_support::TempFolder home_;
  std::filesystem::path previous_;
  QLocale locale_;
  std::vector<std::string> steps_;
  bool up_ = false;
  bool ended_ = false;
  bool install_live_ = false;
  bool install_owns_dialog_ = false;
  std::unique_ptr<testing_support::BoxDriver> start_;
};

}  // namespace funds_testing
