#pragma once

#include <memory>

#include <QSize>

#include "platform/kit/app/x_component.h"
#include "platform/kit/print/x_recorded_page.h"

namespace kit {

// The page view of the preview: one recorded page (oEmf), a white sheet on grey, scrolled when
// it is larger than the view. Only the exposed part is drawn, straight from the recording.
//
// nZoomFactor is the sheet's size in per cent of its real size on the screen (100: the sheet
// at the screen's logical resolution). nFitInPage 1 fits the whole page, 2 its width, 3 its
// height, 0 none; in a fit mode nZoomFactor answers the fit's real percentage, and the fit is
// made again whenever the view changes size. Setting nZoomFactor leaves the fit mode.
//
// Events, raised with the view as sender: OnFirstPage (Home), OnLastPage (End), OnPrevPage
// (Page Up), OnNextPage (Page Down), OnZoomIn (+, Ctrl and the wheel forwards), OnZoomOut (-,
// Ctrl and the wheel backwards).
class XPreviewPage : public XControl {
 public:
  // The sheet's margin on the grey, in screen pixels.
  static constexpr int kMargin = 10;

  explicit XPreviewPage(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void SetPage(std::shared_ptr<XRecordedPage> page);
  const std::shared_ptr<XRecordedPage>& page() const { return page_; }
  double zoom_factor() const;
  void SetZoomFactor(double percent);
  int fit_in_page() const { return fit_; }
  void SetFitInPage(int fit);
  // The sheet's size on the screen at the current zoom.
  QSize SheetOnScreen() const;
  // Where the sheet lies in the view's viewport now.
  QRect SheetRect() const;

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  friend class PreviewPageWidget;
  // The sheet's size on the screen at 100 %.
  QSizeF RealSize() const;
  // Refits (in a fit mode) and updates the scroll bars and the view.
  void Relayout();

  std::shared_ptr<XRecordedPage> page_;
  double zoom_ = 100;
  int fit_ = 0;
};

}  // namespace kit
