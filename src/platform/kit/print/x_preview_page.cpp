/*
 * Shows one recorded page in a scrollable Qt view tied to an xbase control. The widget holds only
 * a weak reference to its control, asks it for the sheet rectangle on each paint, and turns keys
 * and Ctrl with the wheel into xbase events. The control owns page, zoom and fit mode, and calls
 * Relayout after each change, which refits the zoom in a fit mode and sets the scroll ranges the
 * widget paints against.
 */
#include "platform/kit/print/x_preview_page.h"

#include <algorithm>
#include <cmath>

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/kit/app/error_handler.h"

namespace kit {

class PreviewPageWidget final : public QAbstractScrollArea {
 public:
  // The weak reference lets the control go away while the widget lives; each handler checks Self()
  // before using it.
  PreviewPageWidget(std::weak_ptr<xbase::Object> control, QWidget* parent)
      : QAbstractScrollArea(parent), control_(std::move(control)) {
    // Strong focus lets the view take Home, End and page keys after a click or a tab.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // Each paint fills its whole exposed rectangle itself, so Qt need not clear the background
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(viewport());
    // Grey is painted before anything is checked, so a view with no control or no page shows plain
    // grey.
    painter.fillRect(event->rect(), QColor(128, 128, 128));
    auto self = Self();
    if (!self || !self->page()) return;
    const QRect sheet = self->SheetRect();
    // The shadow, offset by 3 pixels, is drawn before the sheet so that only its right and bottom
    // edges show.
    painter.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
    painter.fillRect(sheet, Qt::white);
    // Clipping to the exposed part of the sheet keeps the recording off the grey and limits
    // drawing to the damaged area.
    painter.setClipRect(sheet.intersected(event->rect()));
    self->page()->Paint(painter, QRectF(sheet));
  }
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    // A new size changes both a fitted zoom and whether scroll bars are needed.
    if (auto self = Self()) self->Relayout();
  }
  // SheetRect reads the scroll bar values on each paint, so a scroll needs only a repaint.
  void scrollContentsBy(int, int) override { viewport()->update(); }
  void keyPressEvent(QKeyEvent* event) override {
    const char* raised = nullptr;
    switch (event->key()) {
      case Qt::Key_Home:
        raised = "OnFirstPage";
        break;
      case Qt::Key_End:
        raised = "OnLastPage";
        break;
      case Qt::Key_PageUp:
        raised = "OnPrevPage";
        break;
      case Qt::Key_PageDown:
        raised = "OnNextPage";
        break;
      case Qt::Key_Plus:
        raised = "OnZoomIn";
        break;
      case Qt::Key_Minus:
        raised = "OnZoomOut";
        break;
      default:
        // Other keys, arrows included, go to the scroll area and still scroll.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    Raise(raised);
  }
  void wheelEvent(QWheelEvent* event) override {
    if (!(event->modifiers() & Qt::ControlModifier)) {
      QAbstractScrollArea::wheelEvent(event);
      return;
    }
    const int delta = event->angleDelta().y();
    // Only the direction counts: any forward step raises one OnZoomIn, whatever its size.
    if (delta != 0) Raise(delta > 0 ? "OnZoomIn" : "OnZoomOut");
    // Accepting keeps the Ctrl-wheel from also reaching a parent widget.
    event->accept();
  }

 private:
  // MakeWidget builds this widget with the page's own weak_from_this, so the static cast holds.
  std::shared_ptr<XPreviewPage> Self() const { return std::static_pointer_cast<XPreviewPage>(control_.lock()); }
  void Raise(const char* event) {
    // The xbase event runs through RunAtBoundary, as the printer's OnFault does, not straight from
    // the Qt handler.
    if (auto self = Self()) RunAtBoundary([&] { self->RaiseEvent(event); });
  }

  std::weak_ptr<xbase::Object> control_;
};

XPreviewPage::XPreviewPage(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XPreviewPage::Class() {
  using Getter = std::function<xbase::Value(const XPreviewPage&)>;
  using Setter = std::function<void(XPreviewPage&, const xbase::Value&)>;
  static const auto info =
      xbase::ClassBuilder<XPreviewPage>("XPREVIEWPAGE", XControl::Class())
          .Property("oEmf", xbase::MemberType::kAny,
                    Getter([](const XPreviewPage& self) {
                      // With no page the property answers an empty value rather than an object.
                      return self.page() ? xbase::Value::FromObject(self.page()) : xbase::Value();
                    }),
                    Setter([](XPreviewPage& self, const xbase::Value& value) {
                      // A non-object, or an object that is not a recorded page, clears the view.
                      self.SetPage(value.is_object() ? std::dynamic_pointer_cast<XRecordedPage>(value.object_ref())
                                                     : nullptr);
                    }))
          .Property("nZoomFactor", xbase::MemberType::kNumber,
                    Getter([](const XPreviewPage& self) { return xbase::Value::Number(self.zoom_factor(), 2); }),
                    Setter([](XPreviewPage& self, const xbase::Value& value) { self.SetZoomFactor(value.number()); }))
          .Property("nFitInPage", xbase::MemberType::kNumber,
                    Getter([](const XPreviewPage& self) { return xbase::Value::Integer(self.fit_in_page()); }),
                    Setter([](XPreviewPage& self, const xbase::Value& value) { self.SetFitInPage(int(value.number())); }))
          .Build();
  return info;
}

QWidget* XPreviewPage::MakeWidget(QWidget* parent) { return new PreviewPageWidget(weak_from_this(), parent); }

void XPreviewPage::SetPage(std::shared_ptr<XRecordedPage> page) {
  page_ = std::move(page);
  Relayout();
}

QSizeF XPreviewPage::RealSize() const {
  if (!page_) return {};
  const QWidget* view = widget();
  // Before the widget exists 96 dpi is used, so sizes can still be computed.
  const double dpi_x = view != nullptr ? view->logicalDpiX() : 96;
  const double dpi_y = view != nullptr ? view->logicalDpiY() : 96;
  // The sheet is held in kLayoutDpi pixels; scaling by the screen's logical dpi gives its size at
  // 100 %: one kLayoutDpi inch becomes 96 pixels on a 96-dpi screen.
  return QSizeF(page_->sheet().width() * dpi_x / kLayoutDpi, page_->sheet().height() * dpi_y / kLayoutDpi);
}

double XPreviewPage::zoom_factor() const { return zoom_; }

void XPreviewPage::SetZoomFactor(double percent) {
  // Zoom stays within 1 to 1000 %: 0 or a negative value gives 1 %, 5000 gives 1000 %.
  zoom_ = std::clamp(percent, 1.0, 1000.0);
  // An explicit zoom ends any fit mode, so the next resize keeps this zoom.
  fit_ = 0;
  Relayout();
}

void XPreviewPage::SetFitInPage(int fit) {
  // Any value but 1, 2 or 3 means no fit: 4 and -1 both become 0.
  fit_ = fit >= 1 && fit <= 3 ? fit : 0;
  Relayout();
}

QSize XPreviewPage::SheetOnScreen() const {
  const QSizeF real = RealSize();
  // Rounded per axis: at 150 % a real width of 817 gives 1225.5, which lround makes 1226.
  return QSize(int(std::lround(real.width() * zoom_ / 100)), int(std::lround(real.height() * zoom_ / 100)));
}

QRect XPreviewPage::SheetRect() const {
  auto* view = static_cast<QAbstractScrollArea*>(widget());
  const QSize sheet = SheetOnScreen();
  if (view == nullptr) return QRect(QPoint(kMargin, kMargin), sheet);
  const QSize port = view->viewport()->size();
  const int room_x = port.width() - sheet.width() - 2 * kMargin;
  const int room_y = port.height() - sheet.height() - 2 * kMargin;
  // A sheet with room to spare is centred after the margin; a wider one starts at the margin and
  // moves left by the scroll value. E.g. viewport 800, sheet 600: room 180, left 10 + 90 = 100.
  const int left = room_x >= 0 ? kMargin + room_x / 2 : kMargin - view->horizontalScrollBar()->value();
  const int top = room_y >= 0 ? kMargin + room_y / 2 : kMargin - view->verticalScrollBar()->value();
  return QRect(QPoint(left, top), sheet);
}

void XPreviewPage::Relayout() {
  auto* view = static_cast<QAbstractScrollArea*>(widget());
  const QSizeF real = RealSize();
  // Fitting needs a widget, a fit mode and a page; otherwise the last zoom is kept.
  if (view != nullptr && fit_ != 0 && !real.isEmpty()) {
    // The fit is taken against the view without scroll bars: a fitted sheet needs none.
    const QSize port = view->size() - QSize(2 * view->frameWidth(), 2 * view->frameWidth());
    // E.g. a 500-pixel-wide view and a 960-pixel real width: (500 - 20) x 100 / 960 = 50 %.
    const double by_width = (port.width() - 2 * kMargin) * 100.0 / real.width();
    const double by_height = (port.height() - 2 * kMargin) * 100.0 / real.height();
    if (fit_ == 1) zoom_ = std::min(by_width, by_height);
    if (fit_ == 2) zoom_ = by_width;
    if (fit_ == 3) zoom_ = by_height;
    // A view smaller than its margins would give a zero or negative zoom; 1 % is the floor, as in
    // SetZoomFactor.
    zoom_ = std::max(zoom_, 1.0);
  }
  if (view == nullptr) return;
  const QSize sheet = SheetOnScreen();
  // A sheet that fits the view without scroll bars needs none, whatever the viewport is now.
  const QSize whole = view->size() - QSize(2 * view->frameWidth(), 2 * view->frameWidth());
  const bool fits = sheet.width() + 2 * kMargin <= whole.width() && sheet.height() + 2 * kMargin <= whole.height();
  // While scroll bars are shown the viewport is narrowed by them; if the sheet fits the whole
  // inner size, measuring against that gives ranges of 0, so the bars are no longer needed.
  const QSize port = fits ? whole : view->viewport()->size();
  // The range is how far the sheet and its margins overhang the view, 0 when they fit.
  view->horizontalScrollBar()->setRange(0, std::max(0, sheet.width() + 2 * kMargin - port.width()));
  view->horizontalScrollBar()->setPageStep(port.width());
  view->verticalScrollBar()->setRange(0, std::max(0, sheet.height() + 2 * kMargin - port.height()));
  view->verticalScrollBar()->setPageStep(port.height());
  view->viewport()->update();
}

}  // namespace kit
