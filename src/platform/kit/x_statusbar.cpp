#include "platform/kit/x_statusbar.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

#include "platform/kit/error_handler.h"
#include "platform/kit/plain_text.h"

namespace kit {
namespace {

constexpr int kBarHeight = 22;

class StatusBarWidget final : public QFrame {
 public:
  StatusBarWidget(std::weak_ptr<xbase::Object> control, QWidget* parent)
      : QFrame(parent), control_(std::move(control)) {
    setFrameShape(QFrame::NoFrame);
    resize(parent != nullptr ? parent->width() : 0, kBarHeight);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    if (auto self = std::static_pointer_cast<XStatusBar>(control_.lock())) RunAtBoundary([&] { self->Resize(); });
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

XStatusBar::XStatusBar(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {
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
  panel.label = NewPlainLabel(widget());
  panel.label->setFrameShape(QFrame::Panel);
  panel.label->setFrameShadow(QFrame::Sunken);
  panel.label->setContentsMargins(3, 0, 3, 0);
  panel.label->show();
  panels_.push_back(std::move(panel));
  if (kind != PanelKind::kText && clock_timer_ == nullptr) {
    clock_timer_ = new QTimer(widget());
    clock_timer_->setInterval(1000);
    std::weak_ptr<xbase::Object> weak_self = weak_from_this();
    QObject::connect(clock_timer_, &QTimer::timeout, clock_timer_, [weak_self] {
      if (auto self = std::static_pointer_cast<XStatusBar>(weak_self.lock())) self->UpdateClock();
    });
  }
  UpdateClock();
  LayoutPanels();
  return static_cast<int>(panels_.size()) - 1;
}

void XStatusBar::SetPanelText(int panel, const QString& text) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[panel].text = text;
  if (panels_[panel].label) panels_[panel].label->setText(text);
}

void XStatusBar::EmbedControl(int panel, std::shared_ptr<XControl> control) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[panel].embedded = std::move(control);
  LayoutPanels();
}

int XStatusBar::parent_width() const {
  QWidget* bar = widget();
  if (bar == nullptr) return 0;
  return bar->parentWidget() != nullptr ? bar->parentWidget()->width() : bar->width();
}

void XStatusBar::Resize() { LayoutPanels(); }

void XStatusBar::LayoutPanels() {
  QWidget* bar = widget();
  if (bar == nullptr) return;
  int left = 0;
  for (Panel& panel : panels_) {
    QRect area(left, 0, panel.width, bar->height());
    if (panel.label) panel.label->setGeometry(area);
    if (panel.embedded && panel.embedded->widget() != nullptr) panel.embedded->widget()->setGeometry(area.adjusted(2, 2, -2, -2));
    left += panel.width;
  }
  bar->update();
}

void XStatusBar::UpdateClock() {
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < static_cast<int>(panels_.size()); ++i) {
    if (panels_[i].kind == PanelKind::kDate) SetPanelText(i, now.toString(QStringLiteral("dd/MM/yyyy")));
    if (panels_[i].kind == PanelKind::kTime) SetPanelText(i, now.toString(QStringLiteral("HH:mm")));
  }
}

}  // namespace kit
