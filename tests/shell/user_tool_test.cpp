/*
 * Runs the built user tool as a child process through the shell and checks its exit codes, its
 * messages and the user files it leaves in the folder named by a temporary home's INI. Run writes
 * the input to a file, redirects the input and both outputs through files in the home, and reads
 * them back. Read resets the settings and opens the user in this process from the Cuentas folder.
 * A last test starts the main program without display variables and checks that it answers its
 * options without creating its home.
 */
#include "shell/user_tool.h"

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/os/env.h"
#include "shell/vuser.h"
#include "support/temp_folder.h"
#include "user_files.h"

namespace {

using user_files::ReadBytes;
using user_files::WriteBytes;
using xbase::Value;

// exit_code stays -1 when the tool did not exit normally.
struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the built tool with `args`, `input` on its standard input (a pipe, not a terminal). The
// tool of the test build hashes new passwords with the fewest rounds a reader accepts.
class UserToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(home_.File("FondoFijoV.Ini"), "[DIR]\r\nUsuarios=Cuentas\\\r\n");
  }
  void TearDown() override { ResetAppData(); }

  Outcome Run(const std::string& args, const std::string& input) {
    WriteBytes(home_.File("in.txt"), input);
    // Paths are single-quoted for the shell, and the rounds variable applies only to the tool's
    // command.
    const std::string command = std::string("FONDOFIJO_TEST_PASSWORD_ROUNDS=1000 '") + FONDO_USER_TOOL + "' " + args +
                                " < '" + home_.File("in.txt") +
                                "' > '" + home_.File("out.txt") + "' 2> '" + home_.File("err.txt") + "'";
    const int status = std::system(command.c_str());
    Outcome outcome;
    // WIFEXITED and WEXITSTATUS unpack the status that system returns; a tool that did not exit
    // normally, such as one killed by a signal, gives -1.
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadBytes(home_.File("out.txt"));
    outcome.err = ReadBytes(home_.File("err.txt"));
    return outcome;
  }
  std::string Folder() const { return "--carpeta '" + home_.path().string() + "'"; }

  // The user as this process reads it from the folder the INI names.
  std::shared_ptr<VUser> Read(const std::string& name) {
    // Before each read, the settings are reset and DIR_Usuarios is pointed at Cuentas, the folder
    // the INI gives the tool.
    ResetAppData();
    AppData().AddData("DIR_Usuarios", Value::Text(home_.path().string() + "/Cuentas/"));
    auto user = std::make_shared<VUser>();
    user->New();
    user->Open(name);
    // The file is closed after opening, so a later tool run is not refused as in use, while the
    // checks still read what Open loaded.
    user->Close();
    return user;
  }

  testing_support::TempFolder home_;
};

TEST_F(UserToolTest, HelpAndBadUsage) {
  const Outcome help = Run("--help", "");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Uso: fondofijo-usuario"), std::string::npos) << help.out;
  // Every one of these argument lists must exit with 2, and none may create SUPERVISOR.AcV.
  for (const std::string args : {"--nivel 7", "--nivel", "--desconocida", "--usuario", "--restablecer --nivel 2",
                                 "--restablecer=si", "SUPERVISOR"}) {
    const Outcome outcome = Run(Folder() + " " + args, "Clave\n");
    EXPECT_EQ(outcome.exit_code, 2) << args << ": " << outcome.err;
  }
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "Cuentas" / "SUPERVISOR.AcV"));
}

TEST_F(UserToolTest, CreatesTheSupervisorAndResetsAPasswordKeepingLevelAndRights) {
  // With no --usuario, the tool creates SUPERVISOR, which reads back at version 4.0 and level 5
  // with rights 1 and 300 on.
  const Outcome created = Run(Folder(), "Secreta\n");
  ASSERT_EQ(created.exit_code, 0) << created.err;
  auto supervisor = Read("SUPERVISOR");
  EXPECT_EQ(supervisor->status(), 0);
  EXPECT_EQ(supervisor->version(), "4.0");
  EXPECT_EQ(supervisor->level(), 5);
  EXPECT_TRUE(supervisor->ItemEnabled(Value::Integer(1)));
  EXPECT_TRUE(supervisor->ItemEnabled(Value::Integer(300)));
  EXPECT_TRUE(supervisor->PassWOk("Secreta"));
  // Both find calls must return npos, so their size_t sum equals 2 * npos; the password appears in
  // neither output.
  EXPECT_EQ(created.out.find("Secreta") + created.err.find("Secreta"), 2 * std::string::npos);

  ASSERT_EQ(Run(Folder() + " --usuario Caja --nivel 2", "Uno\n").exit_code, 0);
  // The user given as Caja is read back as CAJA, and the later reset as caja and read as Caja
  // reach the same file.
  auto cashier = Read("CAJA");
  EXPECT_EQ(cashier->level(), 2);
  for (int right : {1, 3, 132, 133, 300}) EXPECT_FALSE(cashier->ItemEnabled(Value::Integer(right))) << right;
  // Right 8 is turned on here before the reset, so the test can show that the reset keeps rights
  // as well as the level.
  cashier->ItemSet(Value::Integer(8), true);
  ASSERT_TRUE(cashier->Save(std::nullopt, true));

  const Outcome reset = Run(Folder() + " --usuario caja --restablecer", "Dos\n");
  ASSERT_EQ(reset.exit_code, 0) << reset.err;
  cashier = Read("Caja");
  EXPECT_EQ(cashier->level(), 2);
  EXPECT_FALSE(cashier->ItemEnabled(Value::Integer(7)));
  EXPECT_TRUE(cashier->ItemEnabled(Value::Integer(8)));
  EXPECT_TRUE(cashier->PassWOk("Dos"));
  EXPECT_FALSE(cashier->PassWOk("Uno"));
}

TEST_F(UserToolTest, RefusalsChangeNothing) {
  ASSERT_EQ(Run(Folder(), "Secreta\n").exit_code, 0);
  const std::string file = (home_.path() / "Cuentas" / "SUPERVISOR.AcV").string();
  const std::string before = ReadBytes(file);
  struct Case {
    const char* args;
    const char* input;
    const char* says;
  };
  // Each case must exit 1 with its message: the supervisor already exists, the input is empty, the
  // password is an empty line or 13 characters against the 1 to 12 range, the user is unknown, or
  // the name contains a slash.
  const Case cases[] = {
      {"", "Otra\n", "ya existe"},
      {"--restablecer", "", "ninguna clave"},
      {"--restablecer", "\n", "de 1 a 12"},
      {"--restablecer", "1234567890123\n", "de 1 a 12"},
      {"--usuario NADIE --restablecer", "Otra\n", "no existe"},
      {"--usuario 'a/b'", "Otra\n", "no es v\xC3\xA1lido"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Run(Folder() + " " + c.args, c.input);
    EXPECT_EQ(outcome.exit_code, 1) << c.args;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.args << ": " << outcome.err;
  }
  {
    // The supervisor file is held open exclusively only within this block, and the reset is
    // expected to be refused as in use.
    std::unique_ptr<os::File> held;
    ASSERT_TRUE(os::Env::Default()
                    ->OpenFile(file, {os::Access::kRead, os::Share::kExclusive, os::Create::kOpenExisting}, held)
                    .ok());
    const Outcome outcome = Run(Folder() + " --restablecer", "Otra\n");
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_NE(outcome.err.find("El usuario est\xC3\xA1 siendo usado en una terminal."), std::string::npos) << outcome.err;
  }
  // After all the refusals, the supervisor file keeps its bytes and no file exists for NADIE.
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "Cuentas" / "NADIE.AcV"));
}

// The program answers its command line without a display and never starts for an argument.
TEST(ProgramCommandLine, HelpVersionAndUnknownOptionsNeedNoDisplay) {
  testing_support::TempFolder folder;
  struct Case {
    const char* args;
    int exit_code;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"--help", 0, "Uso: fondofijo", ""},
      {"-h", 0, "FONDOFIJO_DEBUG=1", ""},
      {"--version", 0, "Fondo Fijo ", ""},
      {"--otra", 2, "", "opci\xC3\xB3n desconocida: --otra"},
      {"archivo.txt", 2, "", "argumento no esperado: archivo.txt"},
      {"--help --version", 2, "", "una sola opci\xC3\xB3n"},
  };
  for (const Case& c : cases) {
    // The display variables are removed so the program has no display, and the home variable
    // points at a folder that must never be created.
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM FONDOFIJO_HOME='") +
                                folder.File("home") + "' '" + FONDO_APP + "' " + c.args + " > '" + folder.File("out") +
                                "' 2> '" + folder.File("err") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.args;
    const std::string out = ReadBytes(folder.File("out"));
    const std::string err = ReadBytes(folder.File("err"));
    EXPECT_NE(out.find(c.out), std::string::npos) << c.args << ": " << out;
    // An empty expected text always matches with find, so in that case the stream must be empty
    // instead.
    if (*c.out == '\0') {
      EXPECT_EQ(out, "") << c.args;
    }
    EXPECT_NE(err.find(c.err), std::string::npos) << c.args << ": " << err;
    if (*c.err == '\0') {
      EXPECT_EQ(err, "") << c.args;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder.File("home"))) << "no argument starts the program";
}

}  // namespace
