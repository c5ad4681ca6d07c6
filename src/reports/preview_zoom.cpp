/*
 * Maps the preview's zoom list to percentages and chooses the next position for zooming in or out.
 * kPercents runs from largest to smallest, so a lower position means a larger zoom.
 */
#include "reports/preview_zoom.h"

#include "platform/kit/print/preview_captions.h"

namespace {

constexpr int kPercents[kZoomPercentItems] = {500, 200, 150, 100, 50, 25, 10};

}  // namespace

QStringList ZoomItems() {
  QStringList items;
  for (int percent : kPercents) items.append(QString::number(percent));
  items << kit::StandardCaption(kit::PreviewCaption::kPageWidth) << kit::StandardCaption(kit::PreviewCaption::kPageHeight)
        << kit::StandardCaption(kit::PreviewCaption::kWholePage);
  return items;
}

int ZoomPercent(int position) {
  return position >= 1 && position <= kZoomPercentItems ? kPercents[position - 1] : 0;
}

int ZoomInPosition(int position, double zoom_factor) {
  // From a fit (8) at 120 per cent, the scan checks 10, 25, 50 and 100, which are not above 120,
  // then 150 at position 3, which is chosen.
  if (position >= 2 && position <= kZoomPercentItems) return position - 1;
  for (int candidate = kZoomPercentItems; candidate >= 1; --candidate) {
    if (ZoomPercent(candidate) > zoom_factor) return candidate;
  }
  return 1;
}

int ZoomOutPosition(int position, double zoom_factor) {
  if (position >= 1 && position < kZoomPercentItems) return position + 1;
  for (int candidate = 1; candidate <= kZoomPercentItems; ++candidate) {
    if (ZoomPercent(candidate) < zoom_factor) return candidate;
  }
  return kZoomPercentItems;
}
