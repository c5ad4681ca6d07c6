#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/kit/app/x_component.h"
#include "platform/kit/print/x_canvas.h"
#include "platform/kit/print/x_preview_dc.h"

class QPrinter;

namespace kit {

class PageOutput;

// A printing device. Pages are drawn on its canvas (oCanvas) between StartPage and EndPage and
// recorded once (XRecordedPage). With a PDF file set (SetPdfFile) each page goes into that file
// as it ends; otherwise, with lPreview, the recorder oPreviewDC keeps them for the preview; else
// StartDoc opens the selected printer (job cJobTitle, full page) and each page goes to it as it
// ends. Only the recorder holds a document's pages: the file and the printer take them one by one.
//
// The selected printer belongs to the process (printer_catalogue.h): selecting one on any
// printer object selects it for all. The list of printers is read when the object is made.
//
// xbase members: aPrinterNames (read-only), cPrinterName, nPrinterIndex (1-based; 0 none),
// nPDFPrinter (read-only: the first printer whose name holds "PDF" in upper case, 0 none),
// nPaperSizeType (a Windows paper code; 0: the printer's own), nPaperWidth, nPaperLength (tenths
// of a millimetre; both set: a paper of that size), nOrientation (1 portrait, 2 landscape),
// nLeftMargin, nTopMargin, nRightMargin, nBottomMargin (tenths of a millimetre of paper left
// blank on that side; 0, or less than the printer can print to, is the printer's own margin),
// nCopies, cJobTitle, lPreview, nPreviewShowMode (3), lPreviewModal (.T.), oCanvas, oPreviewDC
// (nil until a previewed document starts), oExportInfo (shared by all printers).
// Methods: StartDoc, StartPage, EndPage, EndDoc, Reset, PaperSize -> {width, height} of the
// printable area in tenths of a millimetre, PhysicalOffset -> {x, y} of its corner on the
// paper in layout pixels.
class XPrinter : public XComponent {
 public:
  // Why printing stopped: no printer at all, the device refused to open or begin, or refused a
  // page or the end of the job; the PDF file could not be written (fault_printer() names the
  // file, fault_reason() says why) or the settings ask for a password it cannot be given.
  enum class Fault { kNone, kNoPrinters, kDeviceRefused, kPageRefused, kJobFailed, kPdfRefused, kPdfPassword };

  explicit XPrinter(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XPrinter() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  const QStringList& printer_names() const { return names_; }
  QString printer_name() const;
  int printer_index() const;
  // Selects the printer at the 1-based `index` of printer_names(); false when out of range.
  bool SelectIndex(int index);
  // Selects the printer `name`; a name the list lacks is asked of the catalogue again at once
  // (ListsPrinter), and the list taken anew when it is there. Answers whether it selected.
  bool SelectName(const QString& name);
  int pdf_printer() const;

  // The paper the settings ask for, with their margins, each at least the selected printer's own
  // (none without a printer). The printable area (PaperSize) and its corner on the paper
  // (PhysicalOffset) lie inside these margins, and so does every page drawn.
  QPageLayout PageLayout() const;
  QSize PaperSize() const;
  QPoint PhysicalOffset() const;
  int copies() const;

  // The documents started from now go to the PDF file at the native `path`, page by page, put in
  // place whole when the document ends (EndDoc) and left unwritten when it fails or is Reset;
  // an empty path gives them back to the recorder or the printer.
  void SetPdfFile(const QString& path) { pdf_path_ = path; }
  const QString& pdf_file() const { return pdf_path_; }
  // The native name of the PDF file that this device's last document was put in place as, as
  // its writer answered; "" while a document is under way and when the writing failed. An
  // output that writes the device's recorded pages itself (the preview's) tells it through
  // SetPdfWritten.
  const QString& pdf_written() const { return pdf_written_; }
  void SetPdfWritten(const QString& path) { pdf_written_ = path; }

  virtual bool StartDoc();
  virtual bool StartPage();
  virtual bool EndPage();
  virtual bool EndDoc();
  // Drops the document under way: the page, an open job (nothing more is printed) and its pages.
  void Reset();

  bool previewing() const;
  std::shared_ptr<XCanvas> canvas() const { return canvas_; }
  std::shared_ptr<XPreviewDC> preview_dc() const { return preview_; }
  // Frees the recorder and every recorded page.
  void ReleasePreview() { preview_.reset(); }

  Fault fault() const { return fault_; }
  const QString& fault_printer() const { return fault_printer_; }
  const QString& fault_reason() const { return fault_reason_; }

  // Prints `pages` on the paper of `device`, each whole and centred in its proportions, or
  // stretched over the paper with `fill_paper`; `copies` times, collated by repeating them when
  // the device cannot make copies itself. requires: no painter is active on `device`.
  static Fault PrintPages(QPrinter& device, const std::vector<std::shared_ptr<XRecordedPage>>& pages, int copies,
                          bool fill_paper);

 protected:
  // Called once per fault, after fault() is set: the layer that speaks to the user says it.
  virtual void OnFault() {}

 private:
  struct Job;
  bool Fail(Fault fault, const QString& printer = QString(), const QString& reason = QString());
  bool StartPdfDoc();
  // What the selected printer says of its paper: its own size, and its margins on a paper.
  QPageSize DeviceDefaultSize() const;
  QMarginsF DeviceMargins(const QPageSize& size, QPageLayout::Orientation orientation) const;

  QStringList names_;
  std::shared_ptr<XCanvas> canvas_;
  std::shared_ptr<XPreviewDC> preview_;
  std::shared_ptr<XRecordedPage> page_;
  std::unique_ptr<Job> job_;
  bool document_open_ = false;
  Fault fault_ = Fault::kNone;
  QString fault_printer_;
  QString fault_reason_;
  QString pdf_path_;
  QString pdf_written_;
  mutable std::map<QString, QPageSize> default_sizes_;
  mutable std::map<QString, QMarginsF> margins_;
  // The last layout worked out and what it came from: a page asks for it several times.
  struct LastLayout {
    double width = 0, length = 0;
    int type = 0, orientation = 0;
    QMarginsF margins;
    QString printer;
    QPageLayout layout;
  };
  mutable std::optional<LastLayout> last_layout_;
};

}  // namespace kit
