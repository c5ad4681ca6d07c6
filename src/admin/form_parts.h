#pragma once

#include <functional>
#include <memory>

#include <QFont>
#include <QRect>
#include <QString>

#include "platform/kit/x_banner.h"

class QWidget;

// Pieces shared by the windows of the table work: the banner and the moment a window is first
// shown.

namespace admin {

// The banner "Datos" across the top of a window: white on a gradient from blue to navy.
std::shared_ptr<kit::XBanner> MakeBanner(kit::XControl& parent, const QString& text, const QRect& bounds,
                                         const QFont& font);

// Runs `shown` once, from the event loop, after `window` is first shown (a modal window is then
// already running its loop, so `shown` may close it).
void OnFirstShow(QWidget* window, std::function<void()> shown);

// Lets the window repaint in the middle of a long step.
void ProcessPendingEvents();

}  // namespace admin
