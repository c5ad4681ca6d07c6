#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <QFont>
#include <QRect>
#include <QString>

#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/os/env.h"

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

// The log of a table-work window (installation, SQL installation, normalisation, reindexing,
// maintenance): a read-only memo that each step's text (code page 1252) is appended to, at the
// end, keeping what is there (a long run costs no more per line), and scrolled to show it.
void AppendLog(QWidget* memo, std::string_view text);
// Everything the log holds.
QString LogText(const QWidget* memo);

// The busy cursor for the length of a run.
using BusyCursor = kit::BusyCursor;

struct Dictionary;
// Reads the dictionary of the settings' drivers folder through `env`. When it is missing shows
// `missing` (titled `missing_title`), when it is damaged the box of its line titled "Error de
// Sistema"; false then, and nothing is read.
bool ReadDictionaryOrSay(os::Env& env, Dictionary& dictionary, const QString& missing,
                         const QString& missing_title = QString());

}  // namespace admin
