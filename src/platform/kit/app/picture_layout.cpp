/*
 * Works out where a picture sits inside an area for each layout, and paints it there. PaintPicture
 * tiles by itself and asks PictureRect for the target rectangle in every other layout.
 */
#include "platform/kit/app/picture_layout.h"

#include <QPainter>

namespace kit {

QRect PictureRect(const QRect& area, const QSize& picture, PictureLayout layout, int zoom_percent) {
  if (picture.isEmpty()) return QRect(area.topLeft(), QSize(0, 0));
  // A zoom of zero or below counts as 100; a 40x20 picture at zoom 150 becomes 60x30.
  QSize natural = picture * (zoom_percent > 0 ? zoom_percent : 100) / 100;
  switch (layout) {
    case PictureLayout::kTopLeft:
      return QRect(area.topLeft(), natural);
    case PictureLayout::kTile:
      return QRect(area.topLeft(), picture);
    case PictureLayout::kStretch:
      return area;
    case PictureLayout::kCenter:
      break;
    case PictureLayout::kFit:
      // Fit ignores the zoom and falls through to the centring below; a 40x20 picture in a 100x100
      // area becomes 100x50, placed 25 from the top.
      natural = picture.scaled(area.size(), Qt::KeepAspectRatio);
      break;
  }
  // An odd remainder goes to the right and bottom.
  return QRect(QPoint(area.left() + (area.width() - natural.width()) / 2,
                      area.top() + (area.height() - natural.height()) / 2),
               natural);
}

void PaintPicture(QPainter& painter, const QRect& area, const QPixmap& picture, PictureLayout layout,
                  int zoom_percent) {
  if (picture.isNull() || area.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // IntersectClip keeps the caller's own clip, and a picture larger than the area, such as a
  // zoomed centred one, is cut at the area's edges.
  painter.setClipRect(area, Qt::IntersectClip);
  if (layout == PictureLayout::kTile) {
    painter.drawTiledPixmap(area, picture);
  } else {
    painter.drawPixmap(PictureRect(area, picture.size(), layout, zoom_percent), picture);
  }
  painter.restore();
}

}  // namespace kit
