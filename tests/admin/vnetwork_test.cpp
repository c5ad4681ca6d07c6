/*
 * Exercises VNETDBF, which opens a table from the data folder into a registry of network tables
 * that NetTable looks up by alias and CloseNetTables empties, together with APLIFILTRO and
 * OtherUsersLoggedIn. The fixture creates a one-field Movs.dbf in a fresh home folder. It installs
 * a retry-pause hook that counts pauses and can drop an exclusive holder after a chosen number of
 * them. It routes opens through an environment that counts table opens, so each test can check how
 * many attempts and pauses a call made. TearDown clears the hook and the registry, so no table
 * stays open into the next test.
 */
#include "admin/vnetwork.h"

#include <memory>

#include <gtest/gtest.h>

#include "admin_test_support.h"
#include "platform/dbf/table.h"
#include "support/qt_application.h"

namespace admin {
namespace {

using admin_testing::Boxes;

// Counts the opens of table files.
class CountingEnv : public os::EnvWrapper {
 public:
  CountingEnv() : os::EnvWrapper(os::Env::Default()) {}
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    // Only paths ending in ".dbf" are counted, and the match is case-sensitive, so index or other
    // files opened by the same call leave table_opens unchanged.
    if (path.ends_with(".dbf")) ++table_opens;
    // Every open, counted or not, is passed on unchanged, so counting never alters what VNETDBF
    // sees.
    return target()->OpenFile(path, options, file);
  }
  int table_opens = 0;
};

class VNetDbfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The single six-wide character field FOLIO is the name the first test reads back through the
    // registry.
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), home_.Data() + "Movs.dbf",
                                   {{"FOLIO", dbf::FieldType::kCharacter, 6, 0}})
                    .ok());
    // The hook runs in place of the delay between open attempts. When pauses_ reaches
    // release_after_ the exclusive holder is closed, so the next attempt can succeed. At -1 it
    // never fires, because pauses_ only climbs from 0.
    SetRetryPause([this] {
      ++pauses_;
      if (pauses_ == release_after_) holder_.reset();
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it is cleared before the fixture goes away.
    SetRetryPause(nullptr);
    CloseNetTables();
  }
  void HoldExclusively() {
    // This open goes through the default environment and is not counted; until holder_ is reset,
    // every open VNETDBF tries is refused.
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), home_.Data() + "Movs.dbf", {dbf::OpenMode::kExclusive, false},
                                 holder_)
                    .ok());
  }

  testing_support::QtApplication app_;
  admin_testing::Home home_;
  CountingEnv env_;
  std::unique_ptr<dbf::Table> holder_;
  int pauses_ = 0;
  int release_after_ = -1;
};

TEST_F(VNetDbfTest, OpensUnderTheAliasBeforeTheFirstPoint) {
  Boxes boxes;
  // The file Movs.dbf.old does not exist, so the call fails and shows one box naming the file as
  // given.
  EXPECT_TRUE(VNETDBF(home_.Data(), "Movs.dbf.old", true, 2, {}, false, true, false, {}, &env_) == false);
  // The alias is the part of the name before the first point, and lookups ignore case: opened as
  // "MOVS.DBF", the table is found as "movs".
  ASSERT_TRUE(VNETDBF(home_.Data(), "MOVS.DBF", true, 2, {}, false, true, false, {}, &env_));
  ASSERT_NE(NetTable("movs"), nullptr);
  EXPECT_EQ(NetTable("MOVS")->table().fields()[0].name, "FOLIO");
  // A fifth argument supplies the alias, so the same file is registered a second time under
  // "Otro".
  ASSERT_TRUE(VNETDBF(home_.Data(), "movs", true, 2, "Otro", false, true, false, {}, &env_));
  EXPECT_NE(NetTable("OTRO"), nullptr);
  CloseNetTables();
  EXPECT_EQ(NetTable("MOVS"), nullptr);
  ASSERT_EQ(boxes.said.size(), 1u);
  EXPECT_EQ(boxes.said[0], "Base de Datos Movs.dbf.old Inexistente.");
  // None of these calls paused, so a missing file is not retried.
  EXPECT_EQ(pauses_, 0);
}

TEST_F(VNetDbfTest, ExclusiveHolderGetsFourTriesThenTheNotice) {
  HoldExclusively();
  Boxes boxes;
  // With the table held and 2 as the fourth argument, the call makes four opens with a pause after
  // each, then shows one notice and registers nothing.
  EXPECT_FALSE(VNETDBF(home_.Data(), "Movs", true, 2, {}, false, true, false, {}, &env_));
  EXPECT_EQ(env_.table_opens, 4);
  EXPECT_EQ(pauses_, 4);
  ASSERT_EQ(boxes.said.size(), 1u);
  EXPECT_EQ(boxes.said[0], "No se puede usar el Archivo de Datos:\nMovs\nIntentelo mas Tarde.");
  EXPECT_EQ(NetTable("Movs"), nullptr);
}

TEST_F(VNetDbfTest, ZeroSecondsWaitsSilentlyUntilTheTableIsFree) {
  HoldExclusively();
  // The seventh pause frees the table, so the eighth open succeeds, giving 8 counted opens.
  release_after_ = 7;
  Boxes boxes;
  // With 0 as the fourth argument the call keeps retrying and shows no box while waiting.
  EXPECT_TRUE(VNETDBF(home_.Data(), "Movs", false, 0, {}, false, true, false, {}, &env_));
  EXPECT_EQ(env_.table_opens, 8);
  EXPECT_TRUE(boxes.said.empty());
  ASSERT_NE(NetTable("Movs"), nullptr);
  // With false as the third argument the table is opened unshared, as shared() reports.
  EXPECT_FALSE(NetTable("Movs")->table().shared());
}

TEST_F(VNetDbfTest, MissingIndexGivesTheReindexHintAndLeavesTheTableOpen) {
  Boxes boxes;
  // The ninth argument names index files; Movs has none, so the call returns false, yet the table
  // stays registered.
  EXPECT_FALSE(VNETDBF(home_.Data(), "Movs", true, 2, {}, false, true, false, {"Movs"}, &env_));
  EXPECT_NE(NetTable("Movs"), nullptr);
  ASSERT_EQ(boxes.said.size(), 1u);
  EXPECT_EQ(boxes.said[0],
            "Archivo Indice Movs Inexistente.\nUtilice la Opci\xF3n Reindexar del Men\xFA UTILERIAS");
}

TEST_F(VNetDbfTest, DamagedTableIsRefusedAtOnceWithTheReason) {
  // The file holds plain text rather than a table header.
  admin_testing::WriteFile(home_.Data() + "Roto.dbf", "no es una tabla");
  Boxes boxes;
  EXPECT_FALSE(VNETDBF(home_.Data(), "Roto", true, 2, {}, false, true, false, {}, &env_));
  // A damaged file is refused without any pause, and its reason follows the usual notice after a
  // newline.
  EXPECT_EQ(pauses_, 0);
  ASSERT_EQ(boxes.said.size(), 1u);
  EXPECT_EQ(boxes.said[0], "No se puede usar el Archivo de Datos:\nRoto\nIntentelo mas Tarde.\nda\xF1" "ada");
}

TEST(AplifiltroTest, JoinsTwoFiltersKeepingEachWhole) {
  struct Case {
    const char* first;
    const char* second;
    const char* joined;
  };
  // An empty side yields the other unchanged. When both are given, each is wrapped in parentheses
  // and joined with .and., so in the last case "A = 1 .or. A = 2" stays one operand.
  const Case cases[] = {{"", "", ""},
                        {"A > 1", "", "A > 1"},
                        {"", "B", "B"},
                        {"A = 1 .or. A = 2", "B", "(A = 1 .or. A = 2) .and. (B)"}};
  for (const Case& c : cases) EXPECT_EQ(APLIFILTRO(c.first, c.second), c.joined) << c.first << " / " << c.second;
}

TEST(OtherUsersTest, ThisStationsOwnMarkIsNotAnotherUser) {
  admin_testing::Home home;
  struct Case {
    int logged;
    bool own_mark;
    bool others;
  };
  // The cases agree with another user being counted only when logged_in minus one for this
  // station's own mark is above zero: 1 with the mark gives false, and 2 with the mark gives true.
  const Case cases[] = {{0, false, false}, {1, false, true}, {1, true, false}, {2, true, true}};
  for (const Case& c : cases) {
    // Stand().logged_in is the count of logged-in stations the function reads.
    admin_testing::Stand().logged_in = c.logged;
    auto user = std::make_shared<xbase::Object>();
    // The lOpen logical on the user object is this station's own mark.
    user->AddData("lOpen", xbase::Value::Logical(c.own_mark));
    AppData().Set("TAppUser", xbase::Value::FromObject(user));
    EXPECT_EQ(OtherUsersLoggedIn(), c.others) << c.logged << " " << c.own_mark;
  }
}

}  // namespace
}  // namespace admin
