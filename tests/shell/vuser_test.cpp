/*
 * Checks VUser, the per-user access file in the users folder. The tests cover its saved layout
 * (header, version, password record, level, rights, and optional branch and seller fields), older
 * versions read by their own password rules and upgraded to 4.0, and damaged files and bad names
 * refused with fixed status codes. They also cover level tests, the rights range, locks seen
 * across processes through VUSERLOGGED, and Save under a killed process or a full disk via a
 * replaced os::Env. The fixture lowers the password rounds to the minimum and restores the default
 * afterwards.
 */
#include "shell/vuser.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "helpers/vblockcipher.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vencrypt.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "shell/user_password.h"
#include "support/killing_env.h"
#include "user_files.h"

namespace {

using user_files::FileBytes;
using user_files::ReadBytes;
using user_files::Word;
using user_files::WriteBytes;
using xbase::Value;

class VUserTest : public ::testing::Test {
 protected:
  // Records written here take the fewest rounds a reader accepts; one test checks the default.
  void SetUp() override { shell::SetPasswordIterations(shell::kMinPasswordIterations); }
  // Restoring the default keeps the lowered count from reaching tests outside this fixture.
  void TearDown() override { shell::ResetPasswordIterations(); }
  // A caller may pass its own Env, so a test can swap in one that fails writes or kills the
  // process.
  std::shared_ptr<VUser> NewUser(os::Env* env = os::Env::Default()) {
    auto user = std::make_shared<VUser>(env);
    user->New();
    return user;
  }
  std::shared_ptr<VUser> Opened(const std::string& name) {
    auto user = NewUser();
    user->Open(name);
    return user;
  }
  // Whether nothing holds the file: an exclusive open of it succeeds.
  bool Free(const std::string& name) {
    std::unique_ptr<os::File> file;
    return os::Env::Default()
        ->OpenFile(folder_.File(name).string(), {os::Access::kRead, os::Share::kExclusive, os::Create::kOpenExisting}, file)
        .ok();
  }
  // File(name) gives the user's file in this folder, named with the ".AcV" ending.
  user_files::UsersFolder folder_;
};

TEST_F(VUserTest, SavedFileHasTheLayoutAndReadsBackWithBothOptionalFields) {
  // The full count makes the record begin with the 600000-round prefix checked below.
  shell::SetPasswordIterations(shell::kPasswordIterations);
  // Both flags on make Save write the branch and seller fields after the rights.
  AppData().Set("lMultiAlmacenes", Value::Logical(true));
  AppData().Set("lUsuarioVendedor", Value::Logical(true));
  auto user = NewUser();
  user->Reset("Ana Mar\xED" "a");  // code page 1252; the file name on disk is UTF-8
  user->Set("cPassWord", Value::Text("Clave \xD1" "1  "));
  user->Set("nLevel", Value::Integer(4));
  user->ItemSet(Value::Integer(2), false);
  // Rights are stored one byte per item, item n at byte n-1: item 2 goes to byte 1 and item 300 to
  // byte 299.
  user->ItemSet(Value::Integer(300), false);
  user->Set("cAlmacen", Value::Text("CENTRO"));
  user->Set("cVendedor", Value::Text("V0715"));
  ASSERT_TRUE(user->Save());
  EXPECT_EQ(user->status(), 0);
  // The temporary file used while saving is gone once Save succeeds.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Ana María.AcV.tmp"));

  const std::string bytes = ReadBytes(folder_.File("Ana María"));
  ASSERT_GT(bytes.size(), 80u);
  // CRLF at bytes 31-32, a 44-character title at 33-76 whose last three characters are the
  // version, and 0x1A at byte 77.
  EXPECT_EQ(bytes.substr(31, 2), "\r\n");
  EXPECT_EQ(bytes.substr(33, 44), "Archivo de Control de Acceso de Usuarios 4.0");
  EXPECT_EQ(bytes[77], '\x1A');
  // Bytes 78-79 hold the password record's length, low byte first.
  const size_t p = uint8_t(bytes[78]) | (uint8_t(bytes[79]) << 8);
  const std::string record = bytes.substr(80, p);
  EXPECT_EQ(record.rfind("PBKDF2-SHA256:600000:", 0), 0u) << record;
  // The record's last character names its mode, as the unknown-mode case in the damaged-files test
  // shows.
  EXPECT_EQ(record.substr(record.size() - 2), ":C");
  EXPECT_EQ(record.find("Clave"), std::string::npos);
  std::string rights(300, '\1');
  rights[1] = rights[299] = '\0';
  // After the record come the level, the rights count and bytes, then each optional field as a
  // length word plus text with a trailing comma: 7 for "CENTRO," and 6 for "V0715,".
  EXPECT_EQ(bytes.substr(80 + p), Word(4) + Word(300) + rights + Word(7) + "CENTRO," + Word(6) + "V0715,");

  // A name that differs only in case opens the same file.
  auto read = Opened("ana mar\xED" "a");
  ASSERT_TRUE(read->is_open());
  // The values read stay on the object after Close.
  read->Close();
  EXPECT_EQ(read->level(), 4);
  EXPECT_EQ(read->version(), "4.0");
  EXPECT_TRUE(read->Get("lPassWord").logical());
  EXPECT_TRUE(read->ItemEnabled(Value::Integer(1)));
  EXPECT_FALSE(read->ItemEnabled(Value::Integer(2)));
  EXPECT_FALSE(read->ItemEnabled(Value::Integer(300)));
  EXPECT_EQ(read->Get("cAlmacen").text(), "CENTRO");
  // Only the first three characters of the seller field are kept on reading.
  EXPECT_EQ(read->Get("cVendedor").text(), "V07");
  EXPECT_EQ(read->Get("cPassWord").text(), "") << "the stored form stays inside the object";
  // The password was saved in trimmed mode, so the trailing spaces of the saved text are not
  // needed.
  EXPECT_TRUE(read->PassWOk("Clave \xD1" "1"));
  // The rules for a typed password on a record of the fewest rounds: each look at the record of
  // the full count costs seconds under the sanitizers.
  const std::optional<shell::PasswordRecord> quick = shell::ParsePasswordRecord(
      shell::MakePasswordRecord("Clave \xD1" "1  ", shell::PasswordMode::kTrimmed, shell::kMinPasswordIterations)
          .value_or(""));
  ASSERT_TRUE(quick.has_value());
  EXPECT_TRUE(shell::PasswordRecordMatches(*quick, "Clave \xD1" "1"));
  // Trimmed mode ignores any number of trailing spaces, but a change of case is refused, and so is
  // an empty password.
  EXPECT_TRUE(shell::PasswordRecordMatches(*quick, "Clave \xD1" "1     "));
  EXPECT_FALSE(shell::PasswordRecordMatches(*quick, "clave \xF1" "1"));
  EXPECT_FALSE(shell::PasswordRecordMatches(*quick, ""));
}

// Files of the older versions, built byte by byte: each verifies by its own rule, and after a
// log-in carries "4.0" with every other byte as it was and the same password.
TEST_F(VUserTest, OlderVersionsVerifyByTheirRulesAndUpgradeKeepingEverythingElse) {
  const std::string key(kDefaultUserFileKey);
  struct Case {
    std::string version;
    std::string stored;
    std::vector<std::string> accepted;
    std::vector<std::string> refused;
  };
  // Version 3.1 stores clear text and compares without case but with trailing spaces. Version 3.3
  // stores a stream cipher that matches exactly, trailing spaces aside. Version 2.0 stores a block
  // cipher, where one extra space passes but a shorter password does not.
  const Case cases[] = {
      {"3.1", "Clave1", {"Clave1", "CLAVE1", "clave1"}, {"Clave1 ", "Clave2", ""}},
      {"3.3", KeyStreamCipher("Clave1", key), {"Clave1", "Clave1  "}, {"clave1", "CLAVE1", "Clave2"}},
      {"2.0", BlockEncipher("Clave1", key), {"Clave1", "Clave1 "}, {"clave1", "Clave"}},
  };
  // Five right bytes: 1, 0, 2, 1, 1 (a byte other than 1 grants nothing; rights past five neither).
  const std::string rights = std::string("\1\0\2\1\1", 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Each file has level 3 and the five right bytes above.
    const std::string original = FileBytes(c.version, c.stored, 3, rights);
    WriteBytes(folder_.File("VIEJO"), original);
    auto user = Opened("VIEJO");
    ASSERT_TRUE(user->is_open()) << user->status();
    EXPECT_EQ(user->Get("cVersion").text(), c.version);
    // A 3.1 file reports no password flag; the ciphered versions do.
    EXPECT_EQ(user->Get("lPassWord").logical(), c.version != "3.1");
    for (int right : {1, 4, 5}) EXPECT_TRUE(user->ItemEnabled(Value::Integer(right))) << right;
    for (int right : {2, 3, 6, 300}) EXPECT_FALSE(user->ItemEnabled(Value::Integer(right))) << right;
    for (const std::string& typed : c.accepted) EXPECT_TRUE(user->PassWOk(typed)) << typed;
    for (const std::string& typed : c.refused) EXPECT_FALSE(user->PassWOk(typed)) << typed;

    user->Close();
    // Upgrading needs a typed password that the file accepted, which is used to build the 4.0
    // record.
    ASSERT_TRUE(user->SaveUpgraded(c.accepted.front()));
    const std::string upgraded = ReadBytes(folder_.File("VIEJO"));
    // Only the version (bytes 74-76) and the record change; the first 74 bytes and everything
    // after the record stay byte for byte.
    EXPECT_EQ(upgraded.substr(0, 74), original.substr(0, 74));
    EXPECT_EQ(upgraded.substr(74, 4), "4.0\x1A");
    const size_t p = uint8_t(upgraded[78]) | (uint8_t(upgraded[79]) << 8);
    // The old record ran from byte 80 for stored.size() bytes, so the tail after it must equal the
    // tail after the new record.
    EXPECT_EQ(upgraded.substr(80 + p), original.substr(80 + c.stored.size()));

    auto again = Opened("VIEJO");
    ASSERT_TRUE(again->is_open());
    EXPECT_EQ(again->Get("cVersion").text(), "4.0");
    EXPECT_EQ(again->level(), 3);
    // After the upgrade each version keeps its own rules, for example 3.1 still accepts the
    // password in any case.
    for (const std::string& typed : c.accepted) EXPECT_TRUE(again->PassWOk(typed)) << typed;
    for (const std::string& typed : c.refused) EXPECT_FALSE(again->PassWOk(typed)) << typed;
  }
}

TEST_F(VUserTest, SaveKeepingThePasswordTurnsAnOlderFormIntoARecord) {
  const std::string key(kDefaultUserFileKey);
  WriteBytes(folder_.File("TRES"), FileBytes("3.3", KeyStreamCipher("Uno Dos", key), 2));
  WriteBytes(folder_.File("UNO"), FileBytes("3.1", "Uno Dos", 2));
  for (const std::string name : {"TRES", "UNO"}) {
    auto user = Opened(name);
    user->Close();
    user->Set("nLevel", Value::Integer(5));
    // std::nullopt keeps the file name, and true keeps the stored password while rewriting the
    // file as 4.0 with the new level.
    ASSERT_TRUE(user->Save(std::nullopt, true)) << name;
    auto read = Opened(name);
    EXPECT_EQ(read->Get("cVersion").text(), "4.0");
    EXPECT_EQ(read->level(), 5);
    EXPECT_TRUE(read->PassWOk("Uno Dos")) << name;
    // Only the file that came from 3.1 still accepts the upper-case form.
    EXPECT_EQ(read->PassWOk("UNO DOS"), name == "UNO") << name;
  }
}

TEST_F(VUserTest, DamagedFilesAreRefusedWithoutRightsAndLeftFree) {
  const std::string record = *shell::MakePasswordRecord("Buena", shell::PasswordMode::kTrimmed, 1000);
  const std::string good = FileBytes("4.0", record, 2);
  std::string bad_level = good;
  // The byte right after the record is the level's low byte; 6 is above the highest level, 5.
  bad_level[80 + record.size()] = 6;
  struct Case {
    const char* what;
    std::string bytes;
    bool multi_branch = false;
  };
  const Case cases[] = {
      {"short header", good.substr(0, 60)},
      {"password length negative", FileBytes("3.3", "", 2).replace(78, 2, Word(-2))},
      {"password past the end", FileBytes("3.3", "abc", 2).replace(78, 2, Word(5000))},
      {"level 0", FileBytes("3.3", "abc", 0)},
      {"level 6", bad_level},
      {"no level", user_files::Header("3.3") + Word(3) + "abc"},
      {"rights count negative", FileBytes("3.3", "abc", 2, "").replace(85, 2, Word(-1))},
      {"rights cut short", good.substr(0, good.size() - 10)},
      {"branch missing in multi-branch mode", good, true},
      {"record malformed", FileBytes("4.0", "PBKDF2-SHA256:1000:abc", 2)},
      {"record too few rounds", FileBytes("4.0", std::string(record).replace(14, 4, "999"), 2)},
      {"record of an unknown mode", FileBytes("4.0", record.substr(0, record.size() - 1) + "X", 2)},
      {"clear text in a 4.0 file", FileBytes("4.0", "Buena", 2)},
  };
  WriteBytes(folder_.File("BUENO"), good);
  ASSERT_TRUE(Opened("BUENO")->PassWOk("Buena"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppData().Set("lMultiAlmacenes", Value::Logical(c.multi_branch));
    WriteBytes(folder_.File("MALO"), c.bytes);
    auto user = Opened("MALO");
    EXPECT_FALSE(user->is_open());
    // Every kind of damage gives the same status, 1392, and no rights or password are granted.
    EXPECT_EQ(user->status(), 1392);
    EXPECT_FALSE(user->ItemEnabled(Value::Integer(1)));
    EXPECT_FALSE(user->PassWOk("Buena"));
    EXPECT_FALSE(user->PassWOk("abc"));
    // A refused file must not stay open: an exclusive open of it still succeeds.
    EXPECT_TRUE(Free("MALO"));
  }
}

TEST_F(VUserTest, MissingFilesAndNamesThatCannotBeFilesAreRefused) {
  auto user = Opened("NADIE");
  EXPECT_FALSE(user->is_open());
  // A missing file gives status 2, and an empty password is still refused.
  EXPECT_EQ(user->status(), 2);
  EXPECT_FALSE(user->PassWOk(""));
  // Names with path parts, reserved characters, a leading dot or space, a trailing dot, a tab or
  // more than 100 characters give status 123 on both Open and Save.
  for (const std::string& name : std::vector<std::string>{"", "a/b", "a\\b", "..", ".oculto", "fin.", " ANA", "a:b", "a*", "a?", "a\"b",
                                 "a<b", "a>b", "a|b", "tab\tX", std::string(101, 'A')}) {
    auto refused = NewUser();
    refused->Open(name);
    EXPECT_EQ(refused->status(), 123) << name;
    refused->Set("cPassWord", Value::Text("x"));
    EXPECT_FALSE(refused->Save(name)) << name;
    EXPECT_EQ(refused->status(), 123) << name;
  }
  // No refused Save leaves anything in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
  auto longest = NewUser();
  // 100 characters is the longest name accepted; the 101-character name above was refused.
  longest->Reset(std::string(100, 'A'));
  EXPECT_TRUE(longest->Save());
}

TEST_F(VUserTest, EachLevelTestAnswersForItsOwnLevelOnly) {
  const char* tests[] = {"UsrGeneral", "UsrGerente", "UsrAdministrador", "UsrPropietario", "UsrSupervisor"};
  auto user = NewUser();
  for (int level = 1; level <= 5; ++level) {
    user->Set("nLevel", Value::Integer(level));
    for (int test = 0; test < 5; ++test) {
      // Each test answers true only at its own level: level 1 for UsrGeneral up to level 5 for
      // UsrSupervisor.
      EXPECT_EQ(user->Send(tests[test], {}).logical(), test + 1 == level) << tests[test] << " at level " << level;
    }
  }
}

TEST_F(VUserTest, RightsOutsideTheRangeAreLoggedAndNeverGranted) {
  const std::string log = (folder_.root() / "debug.txt").string();
  os::SetDebugFile(log);
  auto user = NewUser();
  // Item 0, item 301 and a nil value are outside 1..300; reading them grants nothing, and each one
  // writes a debug line.
  for (const Value& item : {Value::Integer(0), Value::Integer(301), Value()}) {
    EXPECT_FALSE(user->ItemEnabled(item));
    user->ItemSet(item, true);
  }
  // A new user starts with item 300 enabled, even after the out-of-range sets; OptionsDisable
  // turns it off.
  EXPECT_TRUE(user->ItemEnabled(Value::Integer(300)));
  user->OptionsDisable();
  EXPECT_FALSE(user->ItemEnabled(Value::Integer(300)));
  os::SetDebugFile("");
  const std::string lines = ReadBytes(log);
  EXPECT_NE(lines.find("fuera del rango 0"), std::string::npos) << lines;
  EXPECT_NE(lines.find("fuera del rango 301"), std::string::npos) << lines;
}

TEST_F(VUserTest, LockHoldsTheFileForTheProcessAndOthersSeeTheUserLoggedIn) {
  for (const std::string name : {"UNO", "DOS", "TRES"}) {
    auto user = NewUser();
    user->Reset(name);
    user->Set("cPassWord", Value::Text("x"));
    ASSERT_TRUE(user->Save());
  }
  EXPECT_EQ(VUSERLOGGED(), 0);
  auto logged = NewUser();
  logged->Reset("uno");
  // Lock holds the file for this process, and the lock stays after Close.
  logged->Lock();
  ASSERT_EQ(logged->status(), 0);
  logged->Close();
  EXPECT_EQ(VUSERLOGGED(), 1) << "the caller's own user counts";

  // Another process: its exclusive Open gets 32, its Save is refused, and once it logs in
  // another user both are counted.
  const int child = testing_support::RunInChild([] {
    auto other = std::make_shared<VUser>();
    other->New();
    other->Open("UNO");
    // The parent's lock makes the child's exclusive Open fail with status 32.
    if (other->status() != 32 || other->is_open()) return 1;
    other->Set("cPassWord", Value::Text("y"));
    if (other->Save("UNO") || other->status() != 32) return 2;
    other->Reset("DOS");
    other->Lock();
    if (other->status() != 0) return 3;
    // The child sees two logged-in users: the parent's UNO and its own DOS.
    return VUSERLOGGED() == 2 ? 0 : 4;
  });
  EXPECT_EQ(child, 0);
  Value listed = Value::NewArray();
  listed.array().push_back(Value::Text(folder_.File("UNO").string()));
  listed.array().push_back(Value::Text(folder_.File("TRES").string()));
  // With a list, only the listed files are counted: UNO is still locked by this process, and the
  // child's DOS lock ended when the child exited.
  EXPECT_EQ(VUSERLOGGED(listed), 1);
}

// A Save killed at any step leaves the old file or the new one, never a mix.
TEST_F(VUserTest, SaveKilledAtAnyStepLeavesAWholeFile) {
  auto first = NewUser();
  first->Reset("CAJERO");
  first->Set("cPassWord", Value::Text("Vieja"));
  ASSERT_TRUE(first->Save());
  // Each round kills the child at a later step; the loop ends at the first Save that completes.
  for (int kill_at = 1;; ++kill_at) {
    SCOPED_TRACE(kill_at);
    const int result = testing_support::RunInChild([kill_at] {
      testing_support::KillingEnv env(os::Env::Default(), kill_at);
      VUser user(&env);
      user.Reset("CAJERO");
      user.Set("cPassWord", Value::Text("Nueva"));
      user.Set("nLevel", Value::Integer(3));
      return user.Save() ? 0 : 1;
    });
    auto read = Opened("CAJERO");
    ASSERT_TRUE(read->is_open()) << read->status();
    // Level 3 shows which file survived: the new file must carry the new password and the old one
    // the old password.
    if (read->level() == 3) {
      EXPECT_TRUE(read->PassWOk("Nueva"));
    } else {
      EXPECT_TRUE(read->PassWOk("Vieja"));
    }
    if (result == 0) {
      EXPECT_EQ(read->level(), 3);
      break;
    }
    // The bound ends the loop if Save never completes in a child.
    ASSERT_LT(kill_at, 20);
  }
}

// Files opened read-write get a WriteAt that always fails with a no-space error (code 28); opens
// and reads pass through to the default Env.
class FullDiskEnv : public os::EnvWrapper {
 public:
  FullDiskEnv() : EnvWrapper(os::Env::Default()) {}
  class FullFile : public os::FileWrapper {
   public:
    using FileWrapper::FileWrapper;
    os::Status WriteAt(uint64_t, std::span<const std::byte>) override {
      return os::Status::Error(os::ErrorKind::kNoSpace, 28, path(), "write");
    }
  };
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options, std::unique_ptr<os::File>& file) override {
    os::Status status = target()->OpenFile(path, options, file);
    if (status.ok() && options.access == os::Access::kReadWrite) file = std::make_unique<FullFile>(std::move(file));
    return status;
  }
};

TEST_F(VUserTest, SaveOnAFullDiskFailsAndKeepsTheOldFile) {
  auto first = NewUser();
  first->Reset("CAJERO");
  first->Set("cPassWord", Value::Text("Vieja"));
  ASSERT_TRUE(first->Save());
  const std::string before = ReadBytes(folder_.File("CAJERO"));
  FullDiskEnv env;
  VUser user(&env);
  user.Reset("CAJERO");
  user.Set("cPassWord", Value::Text("Nueva"));
  EXPECT_FALSE(user.Save());
  // A full disk gives status 112, the old bytes stay unchanged, and no temporary file is left
  // behind.
  EXPECT_EQ(user.status(), 112);
  EXPECT_EQ(ReadBytes(folder_.File("CAJERO")), before);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "CAJERO.AcV.tmp"));
}

TEST_F(VUserTest, ScriptsReachTheClassAndTheCountByName) {
  // Registering adds VUSER and VUSERLOGGED to the full registry that scripts are compiled against.
  RegisterUserFunctions();
  auto user = NewUser();
  user->Reset("X");
  user->Set("cPassWord", Value::Text("x"));
  ASSERT_TRUE(user->Save());
  const xbase::CompileOptions full{&xbase::FullRegistry(), nullptr};
  EXPECT_EQ(xbase::EvaluateText("VUSERLOGGED()", full).number(), 0);
  EXPECT_TRUE(xbase::EvaluateText("VUSER():UsrGeneral()", full).logical());
  // Without the full registry the name is unknown, so evaluation throws.
  EXPECT_ANY_THROW(xbase::EvaluateText("VUSERLOGGED()"));
}

}  // namespace
