#pragma once

#include <optional>
#include <string_view>

#include <QPixmap>

class QMdiArea;

namespace kit {

// How a picture fills the client area of an MDI frame (the kit's background modes).
enum class DesktopMode { kPlain = 0, kCentred = 4, kTiled = 6, kStretched = 7 };
inline constexpr DesktopMode kDefaultDesktopMode = DesktopMode::kPlain;

// The mode a setting names: "Normal", "Centrado", "Mosaico" or "Expandir", compared exactly; none
// for any other text.
std::optional<DesktopMode> DesktopModeNamed(std::string_view name);

// Makes `picture` the background of `area` in `mode`, drawn again whenever the area's size
// changes. A null picture restores the area's plain background.
void SetDesktopPicture(QMdiArea& area, const QPixmap& picture, DesktopMode mode);
// The mode last given to SetDesktopPicture for `area`; none when it shows no picture.
std::optional<DesktopMode> DesktopPictureMode(const QMdiArea& area);

}  // namespace kit
