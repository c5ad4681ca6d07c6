/*
 * Builds pieces the shell's windows share: a font from the kit's font map, and a title banner
 * placed and labelled on a parent control.
 */
#include "shell/shell_controls.h"

#include <algorithm>

#include <QPushButton>

#include "platform/kit/app/font_map.h"
#include "platform/kit/controls/x_button.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_banner.h"

QFont SansSerif(double points, bool bold) { return kit::MakeFont({QStringLiteral("MS Sans Serif"), points, bold}); }

std::shared_ptr<kit::XBanner> MakeTitleBanner(kit::XControl& parent, const QString& text, const QRect& bounds,
                                              const QFont& font) {
  auto banner = kit::CreateControl<kit::XBanner>(parent);
  // The QRect is passed as left, top, width and height.
  banner->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  banner->SetText(text);
  banner->widget()->setFont(font);
  return banner;
}

