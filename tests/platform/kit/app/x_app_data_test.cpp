/*
 * Checks the single application-wide settings object. Initialize makes it once through a factory
 * and answers that object afterwards, and members are added under case-insensitive names. Release
 * raises OnClose and clears the current instance, and an OnClose handler that raises is logged
 * without stopping the release. SetUp and TearDown both call Release so no test sees another
 * test's instance.
 */
#include "platform/kit/app/x_app_data.h"

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

using xbase::Value;

class XAppDataTest : public ::testing::Test {
 protected:
  void SetUp() override { XAppData::Release(); }
  void TearDown() override { XAppData::Release(); }

  static std::shared_ptr<XAppData> Make() { return std::make_shared<XAppData>(); }
};

// Runs the step and returns the general code of the xbase::Error it raises, or kNone when it
// finishes; other exceptions pass through.
xbase::ErrorCode CodeOfFailure(const std::function<void()>& step) {
  try {
    step();
  } catch (const xbase::Error& error) {
    return error.object().general_code;
  }
  return xbase::ErrorCode::kNone;
}

TEST_F(XAppDataTest, FirstInstanceBecomesCurrentAndLaterCreationsAnswerIt) {
  EXPECT_EQ(XAppData::Current(), nullptr);
  int made = 0;
  auto make = [&] {
    ++made;
    return Make();
  };
  std::shared_ptr<XAppData> first = XAppData::Initialize(make);
  std::shared_ptr<XAppData> second = XAppData::Initialize(make);
  EXPECT_EQ(first, second);
  EXPECT_EQ(XAppData::Current(), first);
  // The second Initialize returns the current instance without calling the factory again.
  EXPECT_EQ(made, 1);
}

TEST_F(XAppDataTest, AddedMembersIgnoreCaseAndBelongToOneObject) {
  std::shared_ptr<XAppData> settings = XAppData::Initialize(Make);
  settings->AddData("DIR_Datos", Value::Text("D:\\Datos\\"));
  EXPECT_EQ(settings->Get("DIR_DATOS").text(), "D:\\Datos\\");
  EXPECT_EQ(settings->Get("dir_datos").text(), "D:\\Datos\\");

  // Adding again under another spelling assigns the one member, whatever the new type.
  settings->AddData("dir_DATOS", Value::Logical(true));
  EXPECT_TRUE(settings->Get("DIR_Datos").logical());
  EXPECT_EQ(settings->MemberNames().size(), 1u);

  // A separately built instance does not share the members of the current one.
  XAppData other;
  EXPECT_FALSE(other.HasMember("DIR_Datos"));
}

TEST_F(XAppDataTest, MembersNeverAddedCannotBeReadOrWritten) {
  std::shared_ptr<XAppData> settings = XAppData::Initialize(Make);
  EXPECT_FALSE(settings->HasMember("lMissing"));
  // Get and Set on a name never added both raise kNoVarMethod; Set does not create the member.
  EXPECT_EQ(CodeOfFailure([&] { settings->Get("lMissing"); }), xbase::ErrorCode::kNoVarMethod);
  EXPECT_EQ(CodeOfFailure([&] { settings->Set("lMissing", Value::Logical(true)); }), xbase::ErrorCode::kNoVarMethod);
}

TEST_F(XAppDataTest, ReleaseRaisesOnCloseWithTheObjectAndStartsAnew) {
  std::shared_ptr<XAppData> settings = XAppData::Initialize(Make);
  settings->AddData("cName", Value::Text("uno"));
  const XAppData* sender = nullptr;
  // Starts non-null, so reading nullptr afterwards proves the handler ran and saw no current
  // instance.
  std::shared_ptr<XAppData> current_during_close = Make();
  settings->SetOnClose(Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const Value> args) {
    // The first argument the handler receives is the sender.
    sender = static_cast<const XAppData*>(&args[0].object());
    current_during_close = XAppData::Current();
    return Value();
  }))));
  XAppData::Release();
  EXPECT_EQ(sender, settings.get());
  EXPECT_EQ(current_during_close, nullptr);
  EXPECT_EQ(XAppData::Current(), nullptr);
  // The next Initialize makes a fresh object with none of the old members.
  EXPECT_FALSE(XAppData::Initialize(Make)->HasMember("cName"));
}

TEST_F(XAppDataTest, OnCloseThatRaisesIsLoggedAndStillReleases) {
  testing_support::TempFolder folder;
  const std::string saved_debug_file = os::DebugFile();
  os::SetDebugFile(folder.File("debug.txt"));
  std::shared_ptr<XAppData> settings = XAppData::Initialize(Make);
  settings->SetOnClose(Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([](std::span<const Value>) -> Value {
    xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "OnClose");
  }))));
  // Drops the test's reference so only the current-instance slot holds the object when Release
  // runs.
  settings.reset();
  XAppData::Release();
  os::SetDebugFile(saved_debug_file);
  EXPECT_EQ(XAppData::Current(), nullptr);
  std::ifstream log(folder.File("debug.txt"));
  std::string line;
  // The first line of the log must carry the message of the error the handler raised.
  std::getline(log, line);
  EXPECT_NE(line.find("Argument error"), std::string::npos) << line;
  XAppData::Release();  // nothing left: does nothing
}

}  // namespace
}  // namespace kit
