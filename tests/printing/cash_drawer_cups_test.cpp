// The cash drawer through a real CUPS scheduler the test starts: the codes of CAJON_Abrir reach
// the queue's device as one raw job, byte for byte.

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_printer.h"
#include "platform/xbase/call_by_name.h"
#include "print_docs_support.h"
#include "printing/vprintdocs.h"
#include "printing_test_support.h"
#include "support/cups_scheduler.h"
#include "support/file_bytes.h"

namespace {

using xbase::Value;

class CashDrawerSchedulerTest : public printing_test::DocumentTest {
 protected:
  void SetUp() override { document_->set_ui(&ui_); }

  printing_test::RecordingUi ui_;
};

TEST_F(CashDrawerSchedulerTest, TheDrawerCodesReachTheQueueDeviceAsOneRawJob) {
  testing_support::CupsScheduler scheduler;
  if (scheduler.missing()) GTEST_SKIP() << scheduler.problem();
  ASSERT_TRUE(scheduler.ok()) << scheduler.problem();
  const std::filesystem::path device = scheduler.folder() / "cajon.out";
  ASSERT_EQ(scheduler.AddFileQueue("Cajon", device), "") << scheduler.Log();
  // The document's printer and the global one are the queue of the same name.
  testing_support::FilePrintersInPlace cajon(std::make_unique<testing_support::FilePrinters>(
      folder_.path(), QStringList{QStringLiteral("Cajon")}, QStringLiteral("Cajon")));
  kit::ResetPrinter();
  Eval("oSelf:SetPrinter(\"Cajon\")");
  const std::string codes("\x1B\x70\x00\x19\xFA", 5);  // 27 112 0 25 250

  AppData().AddData("CAJON_Abrir", Value::Text("27;112;0;25;250"));
  ASSERT_TRUE(document_->Begin());
  EXPECT_FALSE(Eval("oSelf:CashDrawer()").logical());
  ASSERT_TRUE(scheduler.WaitForJobs("Cajon", 1)) << scheduler.Log();
  EXPECT_EQ(testing_support::ReadWholeFile(device.string()), codes);
  // A code out of range sends nothing: no second job, the device untouched.
  AppData().AddData("CAJON_Abrir", Value::Text("27;300"));
  EXPECT_FALSE(Eval("oSelf:CashDrawer()").logical());
  document_->End();
  EXPECT_EQ(scheduler.Jobs("Cajon"), 1);
  EXPECT_EQ(testing_support::ReadWholeFile(device.string()), codes);
  EXPECT_TRUE(ui_.shown.empty()) << ui_.shown.front();

  // ABRIRCAJON sends the same codes to the global printer's queue, as a job of its own.
  RegisterCashDrawerFunction();
  AppData().AddData("CAJON_Abrir", Value::Text("27;112;0;25;250"));
  std::filesystem::remove(device);
  ASSERT_EQ(kit::Printer()->printer_name(), QStringLiteral("Cajon"));
  xbase::CallFunction("ABRIRCAJON");
  ASSERT_TRUE(scheduler.WaitForJobs("Cajon", 2)) << scheduler.Log();
  EXPECT_EQ(testing_support::ReadWholeFile(device.string()), codes);

  // The scheduler ends with the test.
  const pid_t pid = scheduler.pid();
  scheduler.Stop();
  EXPECT_FALSE(scheduler.Listening());
  EXPECT_NE(kill(pid, 0), 0);
}

}  // namespace
