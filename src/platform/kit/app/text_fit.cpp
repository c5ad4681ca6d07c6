/*
 * Shrinks a font step by step until one line of caption text, with its mnemonic marks removed,
 * fits a given room.
 */
#include "platform/kit/app/text_fit.h"

#include <QFontInfo>
#include <QFontMetrics>

namespace kit {
namespace {

bool Fits(const QFont& font, const QString& text, QSize room) {
  const QFontMetrics metrics(font);
  // The height test allows up to four pixels more than the room's height.
  return metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height() + 4;
}

}  // namespace

QFont FitFont(QFont font, const QString& text, QSize room, int smallest_pixels) {
  QString shown = text;
  // An escaped "&&" is parked as \x01 while single '&' marks are dropped, then restored as one
  // '&': "Save && &Exit" is measured as "Save & Exit".
  shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  shown.remove(QLatin1Char('&'));
  shown.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  while (!Fits(font, shown, room)) {
    // Pixel-sized fonts lose a pixel per step and point-sized ones half a point, stopping at
    // smallest_pixels or at one point.
    if (font.pixelSize() > 0) {
      if (font.pixelSize() <= smallest_pixels) break;
      font.setPixelSize(font.pixelSize() - 1);
    } else {
      if (QFontInfo(font).pixelSize() <= smallest_pixels || font.pointSizeF() <= 1.0) break;
      font.setPointSizeF(font.pointSizeF() - 0.5);
    }
  }
  return font;
}

}  // namespace kit
