// The column report's surface over a printer's canvas.

#include <algorithm>
#include <array>
#include <cmath>

#include <QFontMetricsF>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/windows_color.h"
#include "platform/kit/print/x_pen.h"
#include "platform/kit/print/x_printer.h"
#include "platform/kit/print/x_recorded_page.h"
#include "platform/kit/report/report_surface.h"
#include "platform/xbase/value.h"

namespace kit {

int ReportSurface::TenthsToPixels(double tenths) const { return int(std::lround(tenths * kLayoutDpi / 254.0)); }

namespace {

class CanvasSurface final : public ReportSurface {
 public:
  CanvasSurface(std::shared_ptr<XPrinter> printer, int pen_width)
      : printer_(std::move(printer)), pen_(std::make_shared<XPen>(0, pen_width, 0)) {}

  void SetFonts(std::vector<QFont> fonts) override {
    fonts_ = std::move(fonts);
    metrics_.clear();
    advances_.assign(fonts_.size(), {});
    for (const QFont& font : fonts_) metrics_.emplace_back(font, &LayoutDevice());
  }

  QSize Measure(int font, const QString& text) override {
    const QFontMetricsF& metrics = MetricsOf(font);
    return QSize(int(std::lround(metrics.horizontalAdvance(text))), int(std::lround(metrics.height())));
  }

  ReportPaper Paper() override {
    ReportPaper paper;
    const QSize printable = printer_->PaperSize();
    paper.printable_width = TenthsToPixels(printable.width());
    paper.printable_height = TenthsToPixels(printable.height());
    return paper;
  }

  bool landscape() const override { return printer_->Get("nOrientation").number() == 2; }
  void SetLandscape(bool landscape) override { printer_->Set("nOrientation", xbase::Value::Integer(landscape ? 2 : 1)); }
  int pen_width() const override { return std::max(1, ClampedPenWidth()); }

  bool StartDoc(const QString& job_title) override {
    printer_->Set("cJobTitle", xbase::Value::Text(ToCp1252(job_title)));
    if (!printer_->StartDoc()) return false;
    printer_->canvas()->SetPenObject(pen_);
    printer_->canvas()->SetMapMode(0);
    return true;
  }
  bool EndDoc() override { return printer_->EndDoc(); }
  // Each page is given room for as many items as the last one took: a page of a report holds
  // hundreds, and growing the list item by item moves them all again and again.
  bool StartPage() override {
    if (!printer_->StartPage()) return false;
    if (XRecordedPage* page = printer_->canvas()->page()) page->Reserve(last_page_items_ + 16);
    return true;
  }
  bool EndPage() override {
    if (XRecordedPage* page = printer_->canvas()->page()) last_page_items_ = page->items().size();
    return printer_->EndPage();
  }

  void Text(int font, const QRect& box, const QString& text, int alignment, double color) override {
    XRecordedPage* page = printer_->canvas()->page();
    if (page == nullptr || text.isEmpty()) return;
    const QFontMetricsF& metrics = MetricsOf(font);
    const double width = Advance(font, text);
    double left = box.left();
    if (alignment == 2) left = box.right() + 1 - width;
    if (alignment == 6) left = box.left() + (box.width() - width) / 2.0;
    const double text_height = metrics.ascent() + metrics.descent();
    XRecordedPage::Text run;
    run.baseline = QPointF(left, box.top() + (box.height() - text_height) / 2.0 + metrics.ascent());
    run.text = text;
    run.font = FontOf(font);
    run.color = ColorFromWindows(color);
    // Text that fits its box needs no clip: the pages draw faster without one.
    if (left < box.left() || left + width > box.right() + 1 || text_height > box.height()) run.clip = QRectF(box);
    page->Add(std::move(run));
  }

  void Rule(const QPoint& from, const QPoint& to) override {
    XRecordedPage* page = printer_->canvas()->page();
    if (page == nullptr) return;
    page->Add(XRecordedPage::Line{QLineF(from, to), pen_->ToQPen()});
  }

  void Band(const QRect& area, double color) override { printer_->canvas()->FillRect(QRectF(area), ColorFromWindows(color)); }

 private:
  // The width of a line of text. Report cells are mostly Latin-1 figures and words: their width
  // is taken as the sum of the characters' advances, kept per font, which spares shaping every
  // cell; it differs from the shaped width only by kerning, a few pixels of 1/600 inch, which
  // places a right-aligned figure no differently to the eye. Other text is measured whole.
  double Advance(int font, const QString& text) {
    std::array<double, 256>& advances = advances_.at(size_t(font - 1));
    double width = 0;
    for (const QChar c : text) {
      const char16_t code = c.unicode();
      if (code >= 256 || code < 32) return MetricsOf(font).horizontalAdvance(text);
      if (advances[code] < 0) advances[code] = MetricsOf(font).horizontalAdvance(c);
      width += advances[code];
    }
    return width;
  }
  int ClampedPenWidth() const { return int(pen_->Get("nWidth").number()); }
  const QFontMetricsF& MetricsOf(int font) const { return metrics_.at(size_t(font - 1)); }
  const QFont& FontOf(int font) const { return fonts_.at(size_t(font - 1)); }

  std::shared_ptr<XPrinter> printer_;
  std::shared_ptr<XPen> pen_;
  std::vector<QFont> fonts_;
  std::vector<QFontMetricsF> metrics_;
  struct Advances : std::array<double, 256> {
    Advances() { fill(-1); }
  };
  std::vector<Advances> advances_;
  size_t last_page_items_ = 256;
};

}  // namespace

std::unique_ptr<ReportSurface> MakeCanvasSurface(const std::shared_ptr<XPrinter>& printer, int pen_width) {
  return std::make_unique<CanvasSurface>(printer, pen_width);
}

}  // namespace kit
