#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>

class QPainter;

namespace kit {

// How a picture fills the area it is drawn in (a form's or a bevel's background, an image).
enum class PictureLayout {
  kTopLeft,  // natural size (times the zoom) at the top left corner
  kCenter,   // natural size (times the zoom), centred
  kTile,     // natural size, repeated over the area
  kStretch,  // scaled to the whole area, proportions ignored
  kFit,      // scaled as large as fits, proportions kept, centred
};

// Where `picture` goes inside `area` for layouts other than kTile (kTile answers the first
// tile). `zoom_percent` scales the natural size of kTopLeft and kCenter (100: as it is).
QRect PictureRect(const QRect& area, const QSize& picture, PictureLayout layout, int zoom_percent = 100);

// Draws `picture` over `area`, smoothly scaled. Nothing for an empty picture.
void PaintPicture(QPainter& painter, const QRect& area, const QPixmap& picture, PictureLayout layout,
                  int zoom_percent = 100);

}  // namespace kit
