#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "platform/kit/report/report_surface.h"

namespace kit {

class XControl;

// A report's progress over the print progress window (print/progress_window.h), with the page
// line when `page_line` (a printed run) and without it (an export): while open, the parent window is disabled (its state comes back when it closes) and
// pending events run at most every 50 ms between rows.
std::unique_ptr<ReportProgress> MakeWindowProgress(const std::shared_ptr<XControl>& parent, const QString& picture,
                                                   std::function<void()> on_stop, bool page_line = true);

}  // namespace kit
