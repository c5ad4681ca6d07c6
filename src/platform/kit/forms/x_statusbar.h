#pragma once

#include <memory>
#include <vector>

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QString>

#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/x_component.h"

class QTimer;

namespace kit {

class XImageList;

// A status bar, docked at the bottom of its form, made of panels laid left to right. A panel
// has a width, a minimum width and a resize style; an automatic panel is one whose width the
// bar may change when its size changes (see Resize). Date and time panels show the clock, kept
// up to date every 500 ms by the bar's clock timer, which starts off; a panel whose clock is
// stopped keeps the text written into it.
//
// A panel may show a picture of the bar's image list left of its text, align its text, look
// raised instead of sunken, and answer a click with its handler (raised with the bar as the
// sender and the panel's 1-based position), and a right click with another. A control created
// inside the bar (not embedded in a panel) keeps the bounds it is given, over the panels.
// The widths panels of `widths` take in a bar `bar_width` wide: all of them when they fit;
// otherwise the widest give up the excess, brought down together to a common width, none below
// its entry in `min_widths`. When every panel is at its minimum the rest stays clipped.
std::vector<int> FitPanelWidths(const std::vector<int>& widths, const std::vector<int>& min_widths, int bar_width);

class XStatusBar : public XControl {
 public:
  enum class PanelKind { kText, kDate, kTime };
  struct Panel {
    int width = 100;
    int min_width = 0;
    bool auto_size = false;  // the resize style "automatic"
    PanelKind kind = PanelKind::kText;
    QString text;
    QPointer<QLabel> label;
    std::shared_ptr<XControl> embedded;  // a control shown inside the panel
    int image = 0;                       // 1-based position in the bar's image list; 0 none
    bool clock_stopped = false;
    Handler on_click;
    Handler on_right_click;
  };
  static constexpr int kClockIntervalMs = 500;

  explicit XStatusBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XStatusBar() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Adds a panel and answers its 0-based position. requires: Create has run.
  int AddPanel(int width, int min_width = 0, bool auto_size = false, PanelKind kind = PanelKind::kText);
  std::vector<Panel>& panels() { return panels_; }
  const std::vector<Panel>& panels() const { return panels_; }
  void SetPanelText(int panel, const QString& text);
  // The panel's picture: position `image` of the image list (0 removes it).
  void SetPanelImage(int panel, int image);
  void SetPanelAlignment(int panel, Qt::Alignment alignment);
  // A raised panel (the kit's border style 512) instead of a sunken one.
  void SetPanelRaised(int panel, bool raised);
  void SetPanelClick(int panel, Handler handler);
  // Stops the clock of a date or time panel: it keeps the text written into it from now on.
  void StopPanelClock(int panel);
  // Clicks the panel: raises its handler, when it has one.
  void ClickPanel(int panel);
  // The same for a click of the right mouse button.
  void SetPanelRightClick(int panel, Handler handler);
  void RightClickPanel(int panel);
  // The pictures the panels show; made empty with the bar, at 16 x 16.
  XImageList& image_list() { return *image_list_; }
  void SetImageSize(int width, int height);
  QSize image_size() const { return image_size_; }
  // Shows `control` (made inside this bar) inside `panel`.
  void EmbedControl(int panel, std::shared_ptr<XControl> control);
  // The width of the window the bar sits in.
  int parent_width() const;
  QTimer* clock_timer() const { return clock_timer_; }

  // Called whenever the bar's size changes. The kit's version lays the panels out again.
  virtual void Resize();
  // Places the panels at their widths and each embedded control inside its panel; repaints.
  // Panels wider together than the bar are shown narrower, the widest first (see
  // FitPanelWidths), so that the ones on the right stay inside the bar; their widths stay as set.
  void LayoutPanels();
  // A panel is never narrowed below this width (nor below its minimum width) to fit the bar.
  static constexpr int kMinShownWidth = 60;

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void UpdateClock();
  void ShowPanelImage(Panel& panel);
  std::vector<Panel> panels_;
  std::shared_ptr<XImageList> image_list_;
  QSize image_size_{16, 16};
  QTimer* clock_timer_ = nullptr;  // owned by the bar's window; made with the first clock panel
};

}  // namespace kit
