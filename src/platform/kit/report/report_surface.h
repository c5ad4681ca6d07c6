#pragma once

#include <memory>
#include <vector>

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

namespace kit {

class XPrinter;

// The paper of a report in layout pixels: the printable area, inside the paper's margins (the
// device's horizontal and vertical resolution). A report draws in its coordinates: (0, 0) is its
// top left corner.
struct ReportPaper {
  int printable_width = 0;
  int printable_height = 0;
};

// What a column report measures and draws with, in layout pixels (map mode 0): fonts by their
// number in the report's font list, text in a box, rules, bands and pages. The real side is a
// printer's canvas (MakeCanvasSurface); tests measure with fixed boxes and record the calls.
class ReportSurface {
 public:
  virtual ~ReportSurface() = default;

  // The report's fonts, font 1 first. Measure and Text take a number between 1 and the count.
  virtual void SetFonts(std::vector<QFont> fonts) = 0;
  virtual QSize Measure(int font, const QString& text) = 0;

  virtual ReportPaper Paper() = 0;
  virtual bool landscape() const = 0;
  virtual void SetLandscape(bool landscape) = 0;
  // Tenths of a millimetre on the paper, in layout pixels.
  virtual int TenthsToPixels(double tenths) const;
  virtual int pen_width() const = 0;

  virtual bool StartDoc(const QString& job_title) = 0;
  virtual bool EndDoc() = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;

  // One line of text in `box`, clipped to it, vertically centred; `alignment` 0 left, 2 right,
  // 6 centre; `color` a Windows colour.
  virtual void Text(int font, const QRect& box, const QString& text, int alignment, double color) = 0;
  // A rule with the report's pen.
  virtual void Rule(const QPoint& from, const QPoint& to) = 0;
  // A filled rectangle without outline.
  virtual void Band(const QRect& area, double color) = 0;
};

// The surface over a printer: its canvas, in map mode 0, with the given pen width.
std::unique_ptr<ReportSurface> MakeCanvasSurface(const std::shared_ptr<XPrinter>& printer, int pen_width = 1);

// What a running report tells the person waiting, and how it learns of a cancel: the stop
// button's effect is given to the progress when it is made.
class ReportProgress {
 public:
  virtual ~ReportProgress() = default;
  virtual void Open(const QString& job_title) = 0;
  virtual void ShowPage(int page) = 0;
  // Lets pending window events run (a stop button among them).
  virtual void Pump() = 0;
  virtual void Close() = 0;
};

}  // namespace kit
