#include "platform/kit/desktop_picture.h"

#include <QEvent>
#include <QMdiArea>
#include <QPainter>

namespace kit {
namespace {

constexpr char kPainterName[] = "kit_desktop_picture";

// Lives as a child of the area: draws the picture into the area's background brush whenever the
// area's size changes.
class DesktopPainter final : public QObject {
 public:
  DesktopPainter(QMdiArea& area, QPixmap picture, DesktopMode mode)
      : QObject(&area), area_(area), picture_(std::move(picture)), mode_(mode) {
    setObjectName(kPainterName);
    area.installEventFilter(this);
    Paint();
  }
  DesktopMode mode() const { return mode_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &area_ && event->type() == QEvent::Resize) Paint();
    return false;
  }

 private:
  void Paint() {
    if (mode_ == DesktopMode::kTiled) {
      area_.setBackground(QBrush(picture_));
      return;
    }
    const QSize size = area_.size().expandedTo(QSize(1, 1));
    QPixmap canvas(size);
    canvas.fill(area_.palette().color(QPalette::Dark));
    QPainter painter(&canvas);
    switch (mode_) {
      case DesktopMode::kPlain:
        painter.drawPixmap(0, 0, picture_);
        break;
      case DesktopMode::kCentred:
        painter.drawPixmap((size.width() - picture_.width()) / 2, (size.height() - picture_.height()) / 2, picture_);
        break;
      case DesktopMode::kStretched:
        painter.drawPixmap(canvas.rect(), picture_);
        break;
      case DesktopMode::kTiled:
        break;
    }
    painter.end();
    area_.setBackground(QBrush(canvas));
  }

  QMdiArea& area_;
  QPixmap picture_;
  DesktopMode mode_;
};

DesktopPainter* PainterOf(const QMdiArea& area) {
  return area.findChild<DesktopPainter*>(kPainterName, Qt::FindDirectChildrenOnly);
}

}  // namespace

std::optional<DesktopMode> DesktopModeNamed(std::string_view name) {
  if (name == "Normal") return DesktopMode::kPlain;
  if (name == "Centrado") return DesktopMode::kCentred;
  if (name == "Mosaico") return DesktopMode::kTiled;
  if (name == "Expandir") return DesktopMode::kStretched;
  return std::nullopt;
}

void SetDesktopPicture(QMdiArea& area, const QPixmap& picture, DesktopMode mode) {
  delete PainterOf(area);
  if (picture.isNull()) {
    area.setBackground(area.palette().brush(QPalette::Dark));
    return;
  }
  new DesktopPainter(area, picture, mode);
}

std::optional<DesktopMode> DesktopPictureMode(const QMdiArea& area) {
  const DesktopPainter* painter = PainterOf(area);
  if (painter == nullptr) return std::nullopt;
  return painter->mode();
}

}  // namespace kit
