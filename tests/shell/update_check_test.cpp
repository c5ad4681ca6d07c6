// The start's update check against a loopback server: which descriptors announce an update, and
// every way the check fails without a message or a stale answer.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/x_application.h"
#include "shell/update_check.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "frame_test_support.h"

namespace {

using xbase::Value;

// Serves a descriptor from a loopback FTP server and writes the account that the check reads from
// the home's INI. SetUp fails at once when the server has no port, and it begins with a reader
// account using the server's password.
class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(server_.port(), 0) << server_.errors();
    kit::Application().Set("cVersion", Value::Text("1.1.0.0"));
    // The register name carries trailing spaces, while cUpdateFile is expected without them.
    AppData().Set("cAppRegister", Value::Text("FondoFijoV  "));
    AppData().Set("DIR_Sistema", Value::Text("Sistema\\"));
    std::filesystem::create_directories(home_.path() / "Sistema");
    Account("lector", server_.password(), "");
  }
  void Account(const std::string& user, const std::string& password, const std::string& tls,
               const std::string& server = "") {
    // Each call rewrites the whole INI, so only the latest account, TLS choice and server are in
    // effect; an empty server falls back to the loopback address.
    frame_testing::WriteFile(home_.path() / "FondoFijoV.Ini",
                             "[Actualizar]\r\nServidor=" + (server.empty() ? server_.address() : server) +
                                 "\r\nUsuario=" + user + "\r\nClave=" + password + "\r\n" +
                                 (tls.empty() ? "" : "TLS=" + tls + "\r\n"));
  }
  void Descriptor(const std::string& bytes) {
    frame_testing::WriteFile(root_ / "UpdateV" / "FondoFijoV.udv", bytes);
  }
  bool Check() {
    AppData().Set("lUpdateVS", Value::Logical(true));  // a stale answer must not survive
    CheckForUpdate();
    const Value flag = AppData().Get("lUpdateVS");
    // Only a logical true counts as an update, so a missing flag or one of another type reads as
    // no update.
    return flag.is_logical() && flag.logical();
  }
  std::filesystem::path Local() const { return home_.path() / "Sistema" / "FondoFijoV.udv"; }

  frame_testing::FrameHome home_;
  testing_support::TempFolder server_folder_;
  // root_ is built from server_folder_, and server_ from root_, which relies on this declaration
  // order.
  std::filesystem::path root_ = server_folder_.path() / "servidor";
  testing_support::LoopbackFtpServer server_{root_};
};

TEST_F(UpdateCheckTest, AnnouncedVersionsAgainstTheRunningOne) {
  struct Case {
    const char* version;
    bool update;
  } cases[] = {
      {"1.1.0.1", true},  {"1.2", true},       {"1.1.0.0", false}, {"1.1", false},
      {"1.0.10.0", false}, {"1.0.0.2", false}, {"", false},        {"1.1.0.0.1", false},
      {"versión 2", false}, {"1..2", false},
  };
  for (const Case& c : cases) {
    Descriptor(std::string("[Update]\r\nversion=") + c.version + "\r\nAlert=Nueva\r\ncatalogos=1\r\n");
    EXPECT_EQ(Check(), c.update) << c.version;
    EXPECT_EQ(AppData().Get("cUpdateFile").text(), "FondoFijoV.udv");
  }
  EXPECT_TRUE(std::filesystem::exists(Local()));

  struct Compare {
    const char* a;
    const char* b;
    int answer;
  } compares[] = {{"1.0.10.0", "1.1.0.0", -1}, {"1.0.0.2", "1.0.0.1", 1}, {"2", "2.0.0.0", 0}, {"10.0", "9.9.9.9", 1}};
  for (const Compare& c : compares) EXPECT_EQ(CompareVersions(c.a, c.b), c.answer) << c.a << " " << c.b;
  // A non-numeric part makes CompareVersions return 0, which EXPECT_FALSE reads as false.
  EXPECT_FALSE(CompareVersions("1.x", "1"));
}

TEST_F(UpdateCheckTest, FailuresLeaveNoUpdateAndTheEarlierCopyWhole) {
  const std::string old_copy = "[Update]\r\nversion=9.9.9.9\r\n";  // an old copy announcing much
  frame_testing::WriteFile(Local(), old_copy);
  EXPECT_FALSE(Check()) << "no descriptor on the server";
  EXPECT_TRUE(std::filesystem::exists(Local()));

  // About 70 KiB of comment pushes the descriptor past the limit, and the earlier local copy must
  // keep its size.
  Descriptor("[Update]\r\nversion=2.0.0.0\r\n;" + std::string(70 * 1024, 'x') + "\r\n");
  EXPECT_FALSE(Check()) << "a descriptor past 64 KiB";
  EXPECT_EQ(std::filesystem::file_size(Local()), old_copy.size());

  Descriptor("[Update]\r\nversion=2.0.0.0\r\n" + std::string(1000, ';') + "\r\n");
  // With the cortado account the transfer is cut midway; afterwards Sistema must hold only the one
  // local file, with no partial copy beside it.
  Account("cortado", server_.password(), "");
  EXPECT_FALSE(Check()) << "a transfer cut midway";
  EXPECT_EQ(std::filesystem::file_size(Local()), old_copy.size());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Local().parent_path()), {}), 1);

  Account("lector", "equivocada", "");
  EXPECT_FALSE(Check()) << "a wrong password";
  Account("lector", server_.password(), "Exigir");
  EXPECT_FALSE(Check()) << "TLS required from a server without it";
  Account("lector", server_.password(), "No");
  EXPECT_TRUE(Check());

  frame_testing::WriteFile(home_.path() / "FondoFijoV.Ini", "[Actualizar]\r\nUsuario=lector\r\n");
  EXPECT_FALSE(Check()) << "no server named";

  // Switched off: no connection at all, and the flag as it was.
  Account("usuario", server_.password(), "");
  // With the check switched off, the flag keeps the true that Check set and the server log shows
  // no login for usuario; once the check is back on, the same account does log in.
  AppData().AddData("CONFIG_VerificaActualizar", Value::Logical(false));
  EXPECT_TRUE(Check());
  EXPECT_EQ(server_.Log().find("LOGIN usuario"), std::string::npos);
  AppData().Set("CONFIG_VerificaActualizar", Value::Logical(true));
  EXPECT_TRUE(Check());
  EXPECT_NE(server_.Log().find("LOGIN usuario"), std::string::npos);

  const std::string address = server_.address();
  server_.Stop();
  Account("lector", "x", "", address);
  // With the server stopped, the failure must arrive within a second rather than waiting out a
  // connection.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Check()) << "the server stopped";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
