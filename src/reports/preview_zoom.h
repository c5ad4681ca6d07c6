#pragma once

#include <QString>
#include <QStringList>

// The zoom list of the preview: positions 1 to 10 are "500", "200", "150", "100", "50", "25",
// "10" (per cent) and the fits to the page's width (8), height (9) and whole page (10).
inline constexpr int kZoomItems = 10;
inline constexpr int kZoomPercentItems = 7;
inline constexpr int kZoomHundred = 4;
QStringList ZoomItems();
// The percentage of positions 1 to 7; 0 for the fits.
int ZoomPercent(int position);

// The position ZoomIn selects from `position` with the page view at `zoom_factor` per cent:
// positions 2 to 7 go one up; from 1 or a fit, the first position from 7 upwards whose
// percentage passes the zoom factor, or 1.
int ZoomInPosition(int position, double zoom_factor);
// The position ZoomOut selects: positions 1 to 6 go one down; from 7 or a fit, the first from 1
// downwards whose percentage is below the zoom factor, or 7.
int ZoomOutPosition(int position, double zoom_factor);
