/*
 * Tests the barcode control and its printing. They cover the named members and their defaults, how
 * New and the setters size the control from the module count, re-encoding when the type changes,
 * and the debug messages Code 128 gives for bad input. They also check that bars drawn on a
 * QPainter, a recorded canvas page or the screen read back with ZXing. Each test gets a fresh form
 * holding one panel. DebugLines sends the debug output to a file in the temporary folder for the
 * length of one action and answers what was written.
 */
#include "printing/tbarcode.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_canvas.h"
#include "platform/kit/print/x_printer.h"
#include "platform/kit/print/x_recorded_page.h"
#include "platform/os/debug_output.h"
#include "printing/barcode_encoder.h"
#include "printing/barcode_readers.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

class TBarcodeTest : public ::testing::Test {
 protected:
  // Every test starts from a 640x400 form with a 470x120 panel at (10,10), so a barcode made by
  // NewBarcode on panel_ starts at 470x120.
  void SetUp() override {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    form_->SetClientSize(640, 400);
    panel_ = kit::CreateControl<kit::XPanel>(*form_);
    panel_->SetBounds(10, 10, 470, 120);
  }
  void TearDown() override {
    // The debug file is reset here as well, so a test that fails inside DebugLines does not leave
    // later output going into this test's temporary folder.
    form_->Close(true);
    os::SetDebugFile("");
  }

  // "New" goes through the named-message dispatch with the parent's self value as its only
  // argument, as the tests expect a caller outside C++ to do.
  std::shared_ptr<TBarcode> NewBarcode(kit::XControl& parent) {
    auto barcode = std::make_shared<TBarcode>();
    barcode->Send("New", std::vector<Value>{parent.SelfValue()});
    return barcode;
  }

  // The answer of the call is dropped; tests that need it call barcode.Send directly.
  static void Send(TBarcode& barcode, const char* method, std::vector<Value> args = {}) { barcode.Send(method, args); }

  // The lines the debug output received while `action` ran.
  template <class Action>
  std::string DebugLines(Action action) {
    // The old log is removed first, so the text returned holds only the lines written while
    // `action` ran, and an action that writes nothing answers an empty string.
    const std::filesystem::path log = folder_.path() / "debug.txt";
    std::filesystem::remove(log);
    os::SetDebugFile(log.string());
    action();
    os::SetDebugFile("");
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::shared_ptr<kit::XForm> form_;
  std::shared_ptr<kit::XPanel> panel_;
};

TEST_F(TBarcodeTest, MembersAndMethodsAreBoundByName) {
  // The control's own ten members must be the last names, in this order, after whatever members it
  // inherits.
  const std::vector<std::string> members = std::make_shared<TBarcode>()->MemberNames();
  const std::vector<std::string> own = {"nDC",         "cCodigo1",     "cText",  "nMargin",
                                        "nRight",      "nBottom",      "lHorizontal", "lTransparent",
                                        "nAncho_Linea", "nType"};
  // This is checked first so that `members.end() - own.size()` cannot step before begin().
  ASSERT_GE(members.size(), own.size());
  EXPECT_EQ(std::vector<std::string>(members.end() - long(own.size()), members.end()), own);
  for (const char* method : {"InitCode39", "InitCode128", "InitEAN13", "InitUPC", "InitE13BL", "InitCodabar",
                             "InitSub5", "InitIndustrial25", "InitInterleave25", "InitMatrix25", "New", "Destroy",
                             "SetValue", "SetMargin", "SetLinWidth", "SetType", "SetHorizontal", "SetVertical",
                             "Paint", "Print", "ReSize", "WMPaint"}) {
    // All 22 method names must resolve through the class's method table, which is what name-based
    // Send relies on.
    EXPECT_TRUE(TBarcode::Class()->FindMethod(method) != nullptr) << method;
  }
  auto barcode = std::make_shared<TBarcode>();
  // Defaults before New: type 1 (Code 39, per the test below), line width 1, horizontal, opaque,
  // no right edge yet, and nDC 0.
  EXPECT_EQ(barcode->Get("nType").number(), 1);
  EXPECT_EQ(barcode->Get("nAncho_Linea").number(), 1);
  EXPECT_TRUE(barcode->Get("lHorizontal").logical());
  EXPECT_FALSE(barcode->Get("lTransparent").logical());
  EXPECT_TRUE(barcode->Get("nRight").is_nil());
  EXPECT_EQ(barcode->Get("nDC").number(), 0);
}

TEST_F(TBarcodeTest, NewTakesTheParentsSizeAndResizeFollowsTheCode) {
  auto barcode = NewBarcode(*panel_);
  // New fills the parent: the geometry and nRight/nBottom take the panel's 470x120.
  EXPECT_EQ(barcode->widget()->geometry(), QRect(0, 0, 470, 120));
  EXPECT_EQ(barcode->Get("nRight").number(), 470);
  EXPECT_EQ(barcode->Get("nBottom").number(), 120);

  // "ABC" in Code 39 is 80 modules.
  Send(*barcode, "SetValue", {Value::Text("ABC")});
  // SetValue stores the encoded modules as text in cCodigo1, one character per module.
  ASSERT_EQ(barcode->Get("cCodigo1").text().size(), 80u);
  struct Step {
    const char* method;
    Value argument;
    QRect geometry;  // length = modules x width (at least 1) + 2 x margin + 2
    int right, bottom;
  };
  // For example, SetMargin 5 with width 2 gives 80x2 + 2x5 + 2 = 172, and the control moves to
  // (5,5). nRight and nBottom become 172-5 = 167 and 120-5 = 115, and later width changes leave
  // them alone. Widths 0 and -1 count as 1, giving 80 + 10 + 2 = 92. SetVertical puts the length
  // 252 into the height without narrowing the width.
  const Step steps[] = {
      {"SetLinWidth", Value::Integer(1), QRect(0, 0, 82, 120), 470, 120},
      {"SetLinWidth", Value::Integer(2), QRect(0, 0, 162, 120), 470, 120},
      {"SetMargin", Value::Integer(5), QRect(5, 5, 172, 120), 167, 115},
      {"SetLinWidth", Value::Integer(0), QRect(5, 5, 92, 120), 167, 115},
      {"SetLinWidth", Value::Integer(-1), QRect(5, 5, 92, 120), 167, 115},
      {"SetLinWidth", Value::Integer(3), QRect(5, 5, 252, 120), 167, 115},
      {"SetVertical", Value(), QRect(5, 5, 252, 252), 167, 115},
      {"SetHorizontal", Value(), QRect(5, 5, 252, 252), 167, 115},
      {"SetMargin", Value::Integer(0), QRect(0, 0, 242, 252), 242, 252},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.method);
    // A step with a nil argument, such as the two orientation setters, is sent with no arguments
    // at all.
    Send(*barcode, step.method, step.argument.is_nil() ? std::vector<Value>{} : std::vector<Value>{step.argument});
    EXPECT_EQ(barcode->widget()->geometry(), step.geometry);
    EXPECT_EQ(barcode->Get("nRight").number(), step.right);
    EXPECT_EQ(barcode->Get("nBottom").number(), step.bottom);
  }
  // An empty value: no modules, and the control shrinks to its margins.
  Send(*barcode, "SetValue", {Value::Text("")});
  EXPECT_EQ(barcode->Get("cCodigo1").text(), "");
  // Zero modules and a margin of 0: 0 + 0 + 2 = 2.
  EXPECT_EQ(barcode->widget()->width(), 2);
}

TEST_F(TBarcodeTest, TypeChangesEncodeTheValueAgain) {
  auto barcode = NewBarcode(*panel_);
  Send(*barcode, "SetValue", {Value::Text("590123412345")});
  const std::string code39 = barcode->Get("cCodigo1").text();
  // Under the default type the 12 digits are encoded as Code 39, matching the encoder called
  // directly.
  EXPECT_EQ(code39, printing::BarcodeModules(printing::kCode39, "590123412345"));
  Send(*barcode, "SetType", {Value::Integer(8)});
  EXPECT_EQ(barcode->Get("cCodigo1").text(), printing::BarcodeModules(printing::kEan13, "590123412345"));
  // EAN-13 is 95 modules; with width 1 and no margin the control is 95 + 2 wide.
  EXPECT_EQ(barcode->widget()->width(), 95 + 2);
  // The Init* methods answer their module text when sent by name, so they can be compared with the
  // encoder's helpers.
  EXPECT_EQ(barcode->Send("InitE13BL", std::vector<Value>{Value::Integer(12)}).text(), printing::EanGuardModules(12));
  EXPECT_EQ(barcode->Send("InitUPC", std::vector<Value>{Value::Integer(7)}).text().size(), 67u);
  // InitCode39 with a false argument answers the same modules SetValue stored under Code 39.
  EXPECT_EQ(barcode->Send("InitCode39", std::vector<Value>{Value::Logical(false)}).text(), code39);
  // A number is encoded by its text form, except in Code 128.
  Send(*barcode, "SetValue", {Value::Integer(590123412345)});
  EXPECT_EQ(barcode->Get("cCodigo1").text(), printing::BarcodeModules(printing::kEan13, "590123412345"));
}

TEST_F(TBarcodeTest, Code128WantsATextAndAKnownMode) {
  auto barcode = NewBarcode(*panel_);
  Send(*barcode, "SetType", {Value::Integer(3)});
  // Under type 3 (Code 128) a numeric value logs exactly one line and stores no modules.
  std::string seen = DebugLines([&] { Send(*barcode, "SetValue", {Value::Integer(123)}); });
  EXPECT_EQ(seen, "Barcode Code 128 requires a character value.\n");
  EXPECT_EQ(barcode->Get("cCodigo1").text(), "");

  Send(*barcode, "SetValue", {Value::Text("Abc")});
  const std::string automatic = printing::Code128Modules("Abc", 0);
  EXPECT_EQ(barcode->Get("cCodigo1").text(), automatic);
  Value answer;
  // An unknown mode logs one line and answers the automatic encoding, the same as mode 0.
  seen = DebugLines([&] { answer = barcode->Send("InitCode128", std::vector<Value>{Value::Text("X")}); });
  EXPECT_EQ(seen, "Code 128 modes are A,B o C. Character values.\n");
  EXPECT_EQ(answer.text(), automatic);
  // A lower-case "a" is taken as mode 'A' without any message.
  seen = DebugLines([&] { answer = barcode->Send("InitCode128", std::vector<Value>{Value::Text("a")}); });
  EXPECT_EQ(seen, "");
  EXPECT_EQ(answer.text(), printing::Code128Modules("Abc", 'A'));
}

// A document draws through a hidden control at 300 dpi in tenths of a millimetre.
TEST_F(TBarcodeTest, PrintDrawsFromAHiddenControlInTheCanvasUnits) {
  auto label = kit::CreateControl<kit::XPanel>(*panel_);
  label->SetBounds(0, 0, 50, 20);
  label->widget()->hide();
  auto barcode = NewBarcode(*label);
  Send(*barcode, "SetLinWidth", {Value::Integer(2)});
  Send(*barcode, "SetType", {Value::Integer(8)});
  Send(*barcode, "SetValue", {Value::Text("400638133393")});

  // 300 dpi over 254 tenths of a millimetre per inch is about 1.181 pixels per unit. The painter
  // is scaled by it so that Print's arguments are in tenths of a millimetre.
  constexpr double kPixelsPerUnit = 300 / 254.0;
  for (bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
    Send(*barcode, horizontal ? "SetHorizontal" : "SetVertical");
    // The page is 400 units square, int(472.4) = 472 pixels.
    QImage page(int(400 * kPixelsPerUnit), int(400 * kPixelsPerUnit), QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.scale(kPixelsPerUnit, kPixelsPerUnit);
    // Print gets the box (60,60)-(250,250) and a line width of 2; 95 modules x 2 = 190 units ends
    // at 250.
    barcode->Print(60, 60, 250, 250, 2, painter);
    painter.end();
    EXPECT_EQ(printing_testing::ReadWithZxing(page, ZXing::BarcodeFormat::EAN13), "4006381333931");
    // Nothing beyond the bars: the last module of 95 ends at 60 + 190 units.
    const int outside = int(std::ceil(250 * kPixelsPerUnit)) + 1;
    for (int along = 0; along < page.width(); ++along) {
      const QPoint beyond = horizontal ? QPoint(outside, along) : QPoint(along, outside);
      ASSERT_GT(qGray(page.pixel(beyond)), 128) << along;
    }
  }
  // By name without a canvas, Print draws on the global Printer's page; between pages it says so
  // and draws nothing.
  const std::vector<Value> corners{Value::Integer(0), Value::Integer(0), Value::Integer(10), Value::Integer(10),
                                   Value::Integer(2)};
  // Sent by name with five arguments and no canvas, Print answers false and logs that there is no
  // page while nothing is attached to the global Printer's canvas.
  EXPECT_EQ(DebugLines([&] { EXPECT_FALSE(barcode->Send("Print", corners).logical()); }),
            "Barcode: no page to print on\n");
  auto page = std::make_shared<kit::XRecordedPage>();
  page->SetSheet(QSizeF(500, 500), QPointF(0, 0));
  kit::Printer()->canvas()->Attach(page);
  EXPECT_TRUE(barcode->Send("Print", corners).logical());
  // Detached again so the global Printer does not keep this test's page for later tests.
  kit::Printer()->canvas()->Detach();
  EXPECT_FALSE(page->items().empty());
}

// On a printer canvas in tenths of a millimetre the bars go onto the page being recorded; the
// page, drawn at 300 dpi, reads back as the value. Without an open page nothing is drawn.
TEST_F(TBarcodeTest, PrintOnACanvasRecordsTheBarsOnItsPage) {
  auto barcode = NewBarcode(*panel_);
  Send(*barcode, "SetLinWidth", {Value::Integer(2)});
  Send(*barcode, "SetType", {Value::Integer(8)});
  Send(*barcode, "SetValue", {Value::Text("400638133393")});
  auto canvas = std::make_shared<kit::XCanvas>();
  canvas->SetMapMode(1);
  // A canvas with no page attached: Print answers false.
  EXPECT_FALSE(barcode->Print(60, 60, 250, 250, 2, *canvas));

  auto page = std::make_shared<kit::XRecordedPage>();
  // 40 mm is 400 tenths of a millimetre, converted to layout units at kLayoutDpi.
  const double sheet = 400 / 254.0 * kit::kLayoutDpi;  // 40 mm square
  page->SetSheet(QSizeF(sheet, sheet), QPointF(0, 0));
  canvas->Attach(page);
  const Value drawn = barcode->Send(
      "Print", std::vector<Value>{Value::Integer(60), Value::Integer(60), Value::Integer(250), Value::Integer(250),
                                  Value::Integer(2), Value::FromObject(canvas)});
  ASSERT_TRUE(drawn.logical());
  ASSERT_FALSE(page->items().empty());

  // 400/254 inch at 300 dpi is int(472.4) = 472 pixels.
  const int pixels = int(400 / 254.0 * 300);
  QImage image(pixels, pixels, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    // The painter lives in its own block so it ends before the image is read.
    page->Paint(painter, QRectF(image.rect()));
  }
  // The reader answers 13 digits: the 12 given plus the check digit EAN-13 computes.
  EXPECT_EQ(printing_testing::ReadWithZxing(image, ZXing::BarcodeFormat::EAN13), "4006381333931");
}

// Converted to one grey channel, so qGray and the reader see the same values whatever format
// grab() returns.
QImage GrabGrey(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_Grayscale8); }

// The form a user sees: a horizontal Code 128 and a vertical EAN-13 on a grey form.
TEST_F(TBarcodeTest, ControlsPaintReadableCodesOnWhite) {
  auto horizontal = NewBarcode(*panel_);
  Send(*horizontal, "SetType", {Value::Integer(3)});
  Send(*horizontal, "SetLinWidth", {Value::Integer(2)});
  Send(*horizontal, "SetMargin", {Value::Integer(20)});
  // A Code 128 value with upper and lower case and spaces, which the reader must answer unchanged.
  Send(*horizontal, "SetValue", {Value::Text("Fondo Fijo 2026")});

  auto side = kit::CreateControl<kit::XPanel>(*form_);
  side->SetBounds(500, 10, 120, 380);
  auto vertical = NewBarcode(*side);
  Send(*vertical, "SetVertical");
  Send(*vertical, "SetType", {Value::Integer(8)});
  Send(*vertical, "SetLinWidth", {Value::Integer(3)});
  Send(*vertical, "SetMargin", {Value::Integer(25)});
  Send(*vertical, "SetValue", {Value::Text("590123412345")});
  form_->Show();
  // Events are processed so that both controls have painted before any grab.
  QApplication::processEvents();

  const std::filesystem::path shots = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(form_->widget()->grab().save(QString::fromStdString((shots / "tbarcode.png").string()), "PNG"));

  // White around the bars, so that readers find the quiet zone the control's margin leaves.
  const QImage across = GrabGrey(horizontal->widget());
  // The bottom-right pixel lies inside the control but outside the bars, and must be pure white
  // while the control is opaque.
  EXPECT_EQ(qGray(across.pixel(across.width() - 1, across.height() - 1)), 255);
  EXPECT_EQ(printing_testing::ReadWithZxing(across, ZXing::BarcodeFormat::Code128), "Fondo Fijo 2026");
  const QImage down = GrabGrey(vertical->widget());
  EXPECT_EQ(printing_testing::ReadWithZxing(down, ZXing::BarcodeFormat::EAN13), "5901234123457");

  // A transparent control leaves the parent's colour around the bars.
  horizontal->set_transparent(true);
  // The whole form is grabbed, because a transparent control shows the parent's pixels behind it.
  const QImage clear = GrabGrey(form_->widget());
  const QPoint corner = horizontal->widget()->mapTo(form_->widget(), QPoint(1, 1));
  EXPECT_LT(qGray(clear.pixel(corner)), 255);

  // Destroy releases the control's window.
  Send(*vertical, "Destroy");
  // Destroy's widget goes away through deferred deletion, so DeferredDelete events must be
  // delivered before widget() answers null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(vertical->widget(), nullptr);
}

}  // namespace
