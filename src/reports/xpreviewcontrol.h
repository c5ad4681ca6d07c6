#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QToolButton>

#include "platform/kit/app/x_component.h"
#include "platform/kit/print/x_preview_dc.h"
#include "platform/kit/print/x_preview_page.h"

class QPrinter;

// The preview control: the pages a printer recorded, one at a time, under a tool bar with page
// turns, the zoom list, printing (all pages, the current one, a range, or through the print
// dialog), PDF output and mail.
//
// xbase members: aAttached, aSendTo (arrays: files to attach and recipients of the mail),
// nWidth, nHeight (100), lBorder (.T.), nPage (1-based; assigning goes through SetPage),
// nZoomIndex (the zoom list's position; assigning selects it and applies it), oExportInfo (the
// export settings all printers share), oPreviewDC (the recorder), oPreviewPage (the page
// view). Methods: UpdateBar, SetZoom, ZoomIn, ZoomOut, SetPage(n), Print([nPage], hDC,
// lDirect), GetRange, GenPDF([cFile]), SendMail.
//
// While a print or PDF job runs the control holds the pages and busy() answers true: its window
// must not close (TPrinter:Preview refuses it).
class XPreviewControl : public kit::XControl {
 public:
  explicit XPreviewControl(std::shared_ptr<kit::XPreviewDC> recorder,
                           std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XPreviewControl() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Builds the tool bar, the zoom list and the page view inside `parent`, on page nPage at 100 %.
  void Create(kit::XControl& parent) override;

  int page() const { return page_; }
  int page_count() const { return int(recorder_->pages().size()); }
  const std::shared_ptr<kit::XPreviewDC>& recorder() const { return recorder_; }
  const std::shared_ptr<kit::XPreviewPage>& page_view() const { return page_view_; }
  bool busy() const { return busy_; }

  // The band's "Página %1 de %2" and the page buttons' enabled states.
  void UpdateBar();
  // Accepts 1 to page_count() only: stores it, updates the bar and shows the page.
  void SetPage(int page);
  // Applies the zoom list's position 1 to 10.
  void SetZoom(int position);
  // Select the next larger or smaller zoom; answer the selected item's number (0 for a fit).
  int ZoomIn();
  int ZoomOut();
  int zoom_position() const;
  void SelectZoom(int position);

  // Prints by page code: nullopt all pages; n > 0 page n; 0 a range asked with GetRange; -999
  // the print dialog; -n all pages on the n-th printer of the list (the selection comes back
  // after the job). A range outside the pages beeps. Answers whether pages were printed.
  bool Print(std::optional<int> page_code, bool direct = false);
  // The range dialog; {first, last} as typed, or nullopt when cancelled.
  std::optional<std::pair<int, int>> GetRange();
  // Writes every page into a PDF file, showing the progress window whose button cancels. True
  // only when the file is complete; a cancel or an error leaves no file. Without a `path` a file
  // dialog asks for it, opened on the PDF folder (PdfFolderPath) with a name made from the
  // document's title (JobTitle, kit::PlainFileName) and ".PDF", and the file once written is
  // said (SayPdfSaved); a file written at a given `path` is not.
  bool GenPDF(const QString& path = QString());
  // The document's title: the caption of the control's window (the job title), else the
  // program printer's cJobTitle.
  QString JobTitle();
  // The PDF in a kept temporary file, handed to the desktop's mail program with aAttached and
  // aSendTo.
  void SendMail();

  // The tool bar's parts, for the window and its tests.
  QToolBar* tool_bar() const { return tool_bar_; }
  QComboBox* zoom_list() const { return zoom_list_; }
  QLabel* page_band() const { return page_band_; }
  QToolButton* print_button() const { return print_button_; }
  QMenu* print_menu() const { return print_menu_; }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void BuildToolBar(QWidget* bar_parent);
  bool PrintRange(int first, int last, QPrinter* device, bool direct);
  std::vector<std::shared_ptr<kit::XRecordedPage>> HeldPages() const { return recorder_->pages(); }

  std::shared_ptr<kit::XPreviewDC> recorder_;
  std::shared_ptr<kit::XPreviewPage> page_view_;
  int page_ = 1;
  bool busy_ = false;
  QPointer<QToolBar> tool_bar_;
  QPointer<QComboBox> zoom_list_;
  QPointer<QLabel> page_band_;
  QPointer<QToolButton> print_button_;
  QPointer<QMenu> print_menu_;
  QPointer<QAction> first_;
  QPointer<QAction> previous_;
  QPointer<QAction> next_;
  QPointer<QAction> last_;
};

// The control TPrinter:Preview places on its window.
class TPreviewControl : public XPreviewControl {
 public:
  explicit TPreviewControl(std::shared_ptr<kit::XPreviewDC> recorder,
                           std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
};

// Writes recorded pages into the PDF file `output`, showing the progress window (owned by
// `owner`, which may be null) whose button cancels, with `disabled` (may be null) disabled
// meanwhile. True only when the file is complete; a cancel or an error leaves no file, and a
// file that cannot be written is said. Export settings that ask for a password are refused,
// with a message, before anything is written.
bool WriteRecordedPdf(const std::vector<std::shared_ptr<kit::XRecordedPage>>& pages, const QString& output,
                      const std::shared_ptr<kit::XControl>& owner, QWidget* disabled = nullptr);

// Whether the logged-in user may choose another printer (right 230). Without a user object the
// answer is yes; a question that fails answers no, with a debug line.
bool MayChoosePrinter();
