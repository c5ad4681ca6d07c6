// The installed printers, through a CUPS scheduler the test starts: a printer added to it shows
// within the keep to the list, and at once to a question for its name.

#include "platform/kit/print/printer_catalogue.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/cups_scheduler.h"

namespace {

class PrinterCatalogueTest : public ::testing::Test {
 protected:
  void TearDown() override { kit::SetPrinterCatalogue(nullptr); }
};

TEST_F(PrinterCatalogueTest, APrinterAddedToCupsIsListedWithinTheKeepAndNamedAtOnce) {
  testing_support::CupsScheduler scheduler;
  if (scheduler.missing()) GTEST_SKIP() << scheduler.problem();
  ASSERT_TRUE(scheduler.ok()) << scheduler.problem();
  ASSERT_EQ(scheduler.AddFileQueue("Caja", scheduler.folder() / "caja.out"), "") << scheduler.Log();
  kit::SetPrinterCatalogue(nullptr);
  const kit::PrinterCatalogue& printers = kit::Printers();
  ASSERT_EQ(printers.Names(), QStringList{QStringLiteral("Caja")});

  // Added after the list was kept: a setting that names it finds it at once ...
  ASSERT_EQ(scheduler.AddFileQueue("Bodega", scheduler.folder() / "bodega.out"), "") << scheduler.Log();
  EXPECT_TRUE(kit::ListsPrinter(QStringLiteral("Bodega")));
  EXPECT_TRUE(kit::SelectPrinterName(QStringLiteral("Bodega")));
  EXPECT_EQ(kit::SelectedPrinterName(), QStringLiteral("Bodega"));
  EXPECT_FALSE(kit::ListsPrinter(QStringLiteral("NoExiste")));

  // ... and a list asked for later shows it within the keep, without any question by name.
  ASSERT_EQ(scheduler.AddFileQueue("Oficina", scheduler.folder() / "oficina.out"), "") << scheduler.Log();
  const auto added = std::chrono::steady_clock::now();
  while (!printers.Names().contains(QStringLiteral("Oficina")) &&
         std::chrono::steady_clock::now() - added < std::chrono::milliseconds(kit::kPrinterListKeepMs + 2000)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(printers.Names().contains(QStringLiteral("Oficina")));
  EXPECT_EQ(printers.Names().size(), 3);
}

}  // namespace
