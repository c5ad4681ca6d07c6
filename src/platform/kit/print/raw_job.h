#pragma once

#include <QByteArray>
#include <QString>

namespace kit {

// Sends `bytes` unchanged to the print queue `printer` as one job titled `title`, through the
// print scheduler (libcups, the raw format: no filter touches them), as cash drawers and ticket
// printers take their control codes. The queue is named exactly, never through a command line.
// Answers whether the scheduler took the whole job; `reason` gets its words otherwise.
bool SendRawJob(const QString& printer, const QString& title, const QByteArray& bytes, QString* reason = nullptr);

}  // namespace kit
