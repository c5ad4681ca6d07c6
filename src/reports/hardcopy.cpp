/*
 * Prints a screenshot. HARDCOPY grabs the form's window with its frame, or the whole primary
 * screen, draws the picture on one landscape page of the global Printer and opens its preview.
 * RegisterReportFunctions makes HARDCOPY and the report modules' functions callable by name.
 */
#include "reports/hardcopy.h"

#include <cmath>

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_recorded_page.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/registry.h"
#include "reports/scanobject.h"
#include "reports/tarrayreport.h"
#include "reports/tprinter.h"
#include "reports/treport.h"
#include "reports/xlsstr.h"
#include "screen/data/vexcel.h"

namespace {

using xbase::Value;

QPixmap TakePicture(const std::shared_ptr<kit::XForm>& form) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (form && form->widget() != nullptr) {
    QWidget* window = form->widget()->window();
    // The frame around the window: the title bar and the borders.
    const QRect frame = window->frameGeometry();
    QPixmap shot = screen != nullptr ? screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                     : QPixmap();
    // If grabbing from the screen fails, the widget renders itself instead, without the frame.
    return shot.isNull() ? window->grab() : shot;
  }
  // Without a form the whole primary screen is taken. With no screen the picture is null and
  // HARDCOPY answers false.
  return screen != nullptr ? screen->grabWindow(0) : QPixmap();
}

}  // namespace

bool HARDCOPY(const std::shared_ptr<kit::XForm>& form) {
  QImage picture;
  {
    // The busy cursor lasts only for the capture; its scope closes before printing starts.
    const kit::BusyCursor busy;
    picture = TakePicture(form).toImage();
  }
  if (picture.isNull()) {
    os::DebugOutput("HARDCOPY: no se pudo tomar la imagen de la pantalla");
    return false;
  }
  auto printer = std::dynamic_pointer_cast<TPrinter>(kit::Printer());
  // If the global printer is not a TPrinter, nothing is printed and the answer is false.
  if (!printer) return false;
  printer->Set("lPreview", Value::Logical(true));
  printer->Set("nPreviewShowMode", Value::Integer(3));
  printer->Set("cJobTitle", kit::TextValue(QStringLiteral("Impresión de pantalla")));
  printer->Set("nOrientation", Value::Integer(2));
  if (!printer->StartDoc() || !printer->StartPage()) return false;
  kit::XCanvas& canvas = *printer->canvas();
  canvas.SetMapMode(0);
  const QSize paper = printer->PaperSize();
  // The paper size is divided by 254, so it is read in tenths of a millimetre. For example, at 600
  // dpi, 2970 tenths become lround(7015.7) = 7016 pixels.
  const double width = std::lround(paper.width() * kit::kLayoutDpi / 254.0);
  const double height = std::lround(paper.height() * kit::kLayoutDpi / 254.0);
  // The picture is stretched into this rectangle regardless of its aspect ratio, and the rectangle
  // starts at (100, 100) but runs to the full paper width and height.
  canvas.DrawPicture(QRectF(QPointF(100, 100), QPointF(width, height)), picture);
  printer->EndPage();
  printer->EndDoc();
  return printer->Preview();
}

void RegisterReportFunctions() {
  RegisterColumnReport();
  RegisterArrayReport();
  RegisterScanObject();
  RegisterSpreadsheetTextFunctions();
  RegisterSpreadsheetFunctions();
  xbase::RegisterFunction("HARDCOPY", 1, xbase::Safety::kFullOnly, [](xbase::Call& call) {
    std::shared_ptr<kit::XForm> form;
    // An argument that is not an object, or not an XForm, leaves `form` null, so the whole screen
    // is captured.
    if (call.arg(0).is_object()) form = std::dynamic_pointer_cast<kit::XForm>(call.arg(0).object_ref());
    call.result() = Value::Logical(HARDCOPY(form));
  });
}
