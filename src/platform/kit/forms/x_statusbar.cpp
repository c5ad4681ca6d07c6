/*
 * Shows a bottom-docked bar of panels side by side, each a framed label with optional text,
 * picture, click handlers and an embedded control. AddPanel makes each label on the bar's widget,
 * and the first date or time panel creates a timer whose timeouts call UpdateClock. Resizing the
 * bar widget, adding a panel or embedding a control runs LayoutPanels, which narrows the panels
 * through FitPanelWidths when their widths exceed the bar. Panels are indexed from 0 here, while
 * click handlers receive numbers from 1.
 */
#include "platform/kit/forms/x_statusbar.h"

#include <algorithm>
#include <functional>

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/forms/x_imagelist.h"

namespace kit {
namespace {

constexpr int kBarHeight = 22;

class StatusBarWidget final : public QFrame {
 public:
  // A new bar starts as wide as its parent and kBarHeight tall.
  StatusBarWidget(std::weak_ptr<xbase::Object> control, QWidget* parent)
      : QFrame(parent), control_(std::move(control)) {
    setFrameShape(QFrame::NoFrame);
    resize(parent != nullptr ? parent->width() : 0, kBarHeight);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    // Each size change of the widget lays the panels out again, through the control held weakly.
    if (auto self = std::static_pointer_cast<XStatusBar>(control_.lock())) RunAtBoundary([&] { self->Resize(); });
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

constexpr int kTextMargin = 3;

// One panel: its frame and text, a picture in the left margin, and a click.
class PanelLabel final : public QLabel {
 public:
  PanelLabel(QWidget* parent, std::function<void(bool right)> clicked)
      : QLabel(parent), clicked_(std::move(clicked)) {
    setObjectName(QStringLiteral("StatusPanel"));
    MakePlain(*this);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    SetPicture(QPixmap());
  }
  void SetPicture(const QPixmap& picture) {
    picture_ = picture;
    // The text moves right past the picture plus 2 pixels: a 16-pixel picture gives a left margin
    // of 3 + 16 + 2 = 21.
    const int left = picture_.isNull() ? kTextMargin : kTextMargin + picture_.width() + 2;
    setContentsMargins(left, 0, kTextMargin, 0);
    update();
  }
  const QPixmap& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (picture_.isNull()) return;
    QPainter painter(this);
    // The picture sits in the left margin, centred vertically: in a 22-pixel label, a 16-pixel
    // picture starts at y 3.
    painter.drawPixmap(kTextMargin, (height() - picture_.height()) / 2, picture_);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    // Only a release inside the label counts, so dragging off cancels the click; the left and
    // right buttons go to separate handlers.
    if (!rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton) clicked_(false);
    if (event->button() == Qt::RightButton) clicked_(true);
  }

 private:
  std::function<void(bool right)> clicked_;
  QPixmap picture_;
};

}  // namespace

XStatusBar::XStatusBar(std::shared_ptr<const xbase::ClassInfo> info)
    : XControl(std::move(info)), image_list_(std::make_shared<XImageList>()) {
  set_align(Align::kBottom);
}

XStatusBar::~XStatusBar() = default;

std::shared_ptr<const xbase::ClassInfo> XStatusBar::Class() {
  static const auto info = xbase::ClassBuilder<XStatusBar>("XSTATUSBAR", XControl::Class()).Build();
  return info;
}

QWidget* XStatusBar::MakeWidget(QWidget* parent) { return new StatusBarWidget(weak_from_this(), parent); }

int XStatusBar::AddPanel(int width, int min_width, bool auto_size, PanelKind kind) {
  Panel panel;
  panel.width = width;
  panel.min_width = min_width;
  panel.auto_size = auto_size;
  panel.kind = kind;
  // The label's callback keeps this 0-based position and holds the bar weakly, so a click after
  // the bar is gone does nothing.
  const int position = static_cast<int>(panels_.size());
  std::weak_ptr<xbase::Object> weak_bar = weak_from_this();
  panel.label = new PanelLabel(widget(), [weak_bar, position](bool right) {
    auto self = std::static_pointer_cast<XStatusBar>(weak_bar.lock());
    if (!self) return;
    RunAtBoundary([&] { right ? self->RightClickPanel(position) : self->ClickPanel(position); });
  });
  panel.label->show();
  panels_.push_back(std::move(panel));
  // A single timer serves every date and time panel; it is made with the first such panel and
  // belongs to the bar widget.
  if (kind != PanelKind::kText && clock_timer_ == nullptr) {
    clock_timer_ = new QTimer(widget());
    clock_timer_->setInterval(kClockIntervalMs);
    std::weak_ptr<xbase::Object> weak_self = weak_from_this();
    QObject::connect(clock_timer_, &QTimer::timeout, clock_timer_, [weak_self] {
      if (auto self = std::static_pointer_cast<XStatusBar>(weak_self.lock())) self->UpdateClock();
    });
  }
  // Fills a new clock panel at once instead of waiting for a timeout.
  UpdateClock();
  LayoutPanels();
  return static_cast<int>(panels_.size()) - 1;
}

void XStatusBar::SetPanelText(int panel, const QString& text) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[panel].text = text;
  if (panels_[panel].label) panels_[panel].label->setText(text);
}

void XStatusBar::SetPanelImage(int panel, int image) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[panel].image = image;
  ShowPanelImage(panels_[panel]);
}

void XStatusBar::ShowPanelImage(Panel& panel) {
  auto* label = dynamic_cast<PanelLabel*>(panel.label.data());
  if (label == nullptr) return;
  // A number outside the image list gives a null icon and so no picture; otherwise the pixmap is
  // taken at image_size_.
  const QIcon icon = image_list_->image(panel.image);
  label->SetPicture(icon.isNull() ? QPixmap() : icon.pixmap(image_size_));
}

void XStatusBar::SetImageSize(int width, int height) {
  image_size_ = QSize(width, height);
  for (Panel& panel : panels_) ShowPanelImage(panel);
}

void XStatusBar::SetPanelAlignment(int panel, Qt::Alignment alignment) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size()) || !panels_[panel].label) return;
  panels_[panel].label->setAlignment(alignment);
}

void XStatusBar::SetPanelRaised(int panel, bool raised) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size()) || !panels_[panel].label) return;
  panels_[panel].label->setFrameShadow(raised ? QFrame::Raised : QFrame::Sunken);
}

void XStatusBar::SetPanelClick(int panel, Handler handler) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[panel].on_click = std::move(handler);
}

void XStatusBar::StopPanelClock(int panel) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[panel].clock_stopped = true;
}

// A panel without a handler ignores clicks; the handler gets SelfValue and the panel's number from
// 1, for example 1 for index 0.
void XStatusBar::ClickPanel(int panel) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size()) || !panels_[panel].on_click.assigned()) return;
  // The handler may change the panels: call a copy.
  const Handler handler = panels_[panel].on_click;
  const xbase::Value args[] = {xbase::Value::Integer(panel + 1)};
  handler.Call(SelfValue(), args);
}

void XStatusBar::SetPanelRightClick(int panel, Handler handler) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[panel].on_right_click = std::move(handler);
}

void XStatusBar::RightClickPanel(int panel) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size()) || !panels_[panel].on_right_click.assigned()) return;
  const Handler handler = panels_[panel].on_right_click;
  const xbase::Value args[] = {xbase::Value::Integer(panel + 1)};
  handler.Call(SelfValue(), args);
}

void XStatusBar::EmbedControl(int panel, std::shared_ptr<XControl> control) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[panel].embedded = std::move(control);
  LayoutPanels();
}

int XStatusBar::parent_width() const {
  QWidget* bar = widget();
  if (bar == nullptr) return 0;
  // Answers the width of the widget's parent, or of the bar itself when it has no parent, and 0
  // before the widget exists.
  return bar->parentWidget() != nullptr ? bar->parentWidget()->width() : bar->width();
}

void XStatusBar::Resize() { LayoutPanels(); }

// Shrinks panels from the widest down: each shows its width capped at a common level but never
// below its minimum. A binary search finds the highest level whose total fits bar_width.
std::vector<int> FitPanelWidths(const std::vector<int>& widths, const std::vector<int>& min_widths, int bar_width) {
  auto shown = [&](size_t i, int level) { return std::max(min_widths[i], std::min(widths[i], level)); };
  auto total_at = [&](int level) {
    int total = 0;
    for (size_t i = 0; i < widths.size(); ++i) total += shown(i, level);
    return total;
  };
  int high = 0;
  for (int width : widths) high = std::max(high, width);
  // When every panel fits at its own width, the widths come back unchanged.
  if (total_at(high) <= bar_width) return widths;
  // The widest common width at which the panels fit; every panel wider comes down to it.
  int low = 0;
  // Rounding middle up keeps the loop moving when low + 1 equals high.
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    if (total_at(middle) <= bar_width) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  std::vector<int> fitted;
  for (size_t i = 0; i < widths.size(); ++i) fitted.push_back(shown(i, low));
  // The pixels the level leaves over go back, one each, to the panels it narrowed.
  int spare = bar_width - total_at(low);
  // Example: widths 100, 50 and 200 in 249 pixels give level 99 and a total of 99 + 50 + 99 = 248;
  // the spare pixel goes to the first panel, giving 100, 50, 99. When even the minimums overflow,
  // spare is negative and nothing is added.
  for (size_t i = 0; i < fitted.size() && spare > 0; ++i) {
    if (fitted[i] < widths[i] && fitted[i] == low) {
      ++fitted[i];
      --spare;
    }
  }
  return fitted;
}

void XStatusBar::LayoutPanels() {
  QWidget* bar = widget();
  if (bar == nullptr) return;
  std::vector<int> widths, min_widths;
  for (const Panel& panel : panels_) {
    widths.push_back(panel.width);
    // The minimum is the panel's own minimum raised to kMinShownWidth, but never above the panel's
    // width.
    min_widths.push_back(std::min(panel.width, std::max(panel.min_width, kMinShownWidth)));
  }
  widths = FitPanelWidths(widths, min_widths, bar->width());
  int left = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    Panel& panel = panels_[i];
    QRect area(left, 0, widths[i], bar->height());
    if (panel.label) panel.label->setGeometry(area);
    // An embedded control sits 2 pixels inside the panel's frame on each side.
    if (panel.embedded && panel.embedded->widget() != nullptr) panel.embedded->widget()->setGeometry(area.adjusted(2, 2, -2, -2));
    left += widths[i];
  }
  // Controls placed at fixed bounds inside the bar show over the panels.
  for (const auto& control : controls()) {
    if (control->widget() != nullptr) control->widget()->raise();
  }
  bar->update();
}

// Rewrites every date and time panel not stopped by StopPanelClock; text panels and stopped panels
// keep their text.
void XStatusBar::UpdateClock() {
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < static_cast<int>(panels_.size()); ++i) {
    if (panels_[i].clock_stopped) continue;
    // Dates show as day/month/year, and times as 24-hour hours and minutes.
    if (panels_[i].kind == PanelKind::kDate) SetPanelText(i, now.toString(QStringLiteral("dd/MM/yyyy")));
    if (panels_[i].kind == PanelKind::kTime) SetPanelText(i, now.toString(QStringLiteral("HH:mm")));
  }
}

}  // namespace kit
