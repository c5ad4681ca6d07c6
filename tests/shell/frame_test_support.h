#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "platform/kit/app/x_application.h"
#include "platform/xbase/registry.h"
#include "shell/app_velkosoftware.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace frame_testing {

// Every step the frames of these tests take, INITSYSTEM's included, in order.
inline std::vector<std::string>& Steps() {
  static std::vector<std::string> steps;
  return steps;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An empty home folder made the current folder, fresh settings with the product's folders and
// a fresh Application, and an INITSYSTEM that records its call; all undone at the end.
class FrameHome {
 public:
  FrameHome() : saved_folder_(std::filesystem::current_path()) {
    ResetAppData();
    std::filesystem::current_path(home_.path());
    kit::ResetApplication();
    Steps().clear();
    xbase::RegisterFunction("INITSYSTEM", 2, xbase::Safety::kFullOnly, [](xbase::Call& call) {
      Steps().push_back("INITSYSTEM(" + call.arg(0).text() + ")");
    });
    std::filesystem::create_directories(home_.path() / "Datos");
    std::filesystem::create_directories(home_.path() / "Temp");
    VAppData& settings = AppData();
    settings.Set("RDD", xbase::Value::Text("DBFCDX"));
    settings.Set("cFileIni", xbase::Value::Text("FondoFijoV.Ini"));
    settings.Set("cFHelp", xbase::Value::Text("FondoFijo"));
    settings.AddData("DIR_Datos", xbase::Value::Text("Datos\\"));
    settings.AddData("DIR_Sistema", xbase::Value::Text(""));
    settings.AddData("DIR_Temp", xbase::Value::Text("Temp\\"));
  }
  ~FrameHome() {
    VDATASOURCECLOSEALL();
    kit::XForm::SetMainForm(nullptr);
    kit::ResetApplication();
    ResetAppData();
    std::error_code error;
    std::filesystem::current_path(saved_folder_, error);
  }
  FrameHome(const FrameHome&) = delete;
  FrameHome& operator=(const FrameHome&) = delete;

  const std::filesystem::path& path() const { return home_.path(); }

 private:
  testing_support::QtApplication app_;
  std::filesystem::path saved_folder_;
  testing_support::TempFolder home_;
};

// A frame that records its hooks and the subsystem steps in Steps(); the answers of the login
// and the lock are the test's (or, with `real_login`, the frame's own). With `real_splash` the
// splash is the frame's own.
class RecordingFrame : public App_VelkoSoftware {
 public:
  bool login_ok = true;
  bool lock_ok = true;
  bool real_splash = false;
  // The frame's own log-in and lock instead of the answers above.
  bool real_login = false;
  std::function<void(RecordingFrame&)> bar_menu;
  std::function<void(RecordingFrame&)> button_bar;
  std::function<void(RecordingFrame&)> use_databases;

  void FormInitialize() override { Steps().push_back("FormInitialize"); }
  void UseDataBases() override {
    const xbase::Value source = AppData().Get("oDataSource");
    Steps().push_back(std::string("UseDataBases") + (source.is_object() ? "(datos)" : "") +
                      (status_bar() != nullptr && status_bar()->panels().size() == 8 ? "(paneles)" : ""));
    if (use_databases) use_databases(*this);
  }
  void BarMenu() override {
    Steps().push_back("BarMenu");
    if (bar_menu) bar_menu(*this);
  }
  void ButtonBar() override {
    Steps().push_back("ButtonBar");
    if (button_bar) button_bar(*this);
  }
  void UpdateCheck() override { Steps().push_back("UpdateCheck"); }

 protected:
  void OpenSplash() override {
    Steps().push_back("OpenSplash");
    if (real_splash) App_VelkoSoftware::OpenSplash();
  }
  void HoldSplash() override {
    Steps().push_back("HoldSplash");
    if (real_splash) App_VelkoSoftware::HoldSplash();
  }
  void ReleaseSplash() override {
    Steps().push_back("ReleaseSplash");
    if (real_splash) App_VelkoSoftware::ReleaseSplash();
  }
  bool LogIn() override {
    Steps().push_back("LogIn");
    return real_login ? App_VelkoSoftware::LogIn() : login_ok;
  }
  bool LockUser() override {
    Steps().push_back("LockUser");
    return real_login ? App_VelkoSoftware::LockUser() : lock_ok;
  }
};

}  // namespace frame_testing
