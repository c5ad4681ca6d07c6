/*
 * Sends bytes unchanged to a CUPS queue as one raw-format job over the default server connection.
 * It creates the job, starts its document, writes the bytes and finishes.
 */
#include "platform/kit/print/raw_job.h"

#include <cups/cups.h>

namespace kit {

bool SendRawJob(const QString& printer, const QString& title, const QByteArray& bytes, QString* reason) {
  const QByteArray queue = printer.toUtf8();
  const QByteArray job_title = title.toUtf8();
  // cupsLastErrorString reports the most recent CUPS failure, so fail is called right after the
  // failing step.
  const auto fail = [reason] {
    if (reason != nullptr) *reason = QString::fromUtf8(cupsLastErrorString());
    return false;
  };
  if (queue.isEmpty()) {
    if (reason != nullptr) *reason = QStringLiteral("sin impresora");
    return false;
  }
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), job_title.constData(), 0, nullptr);
  if (job == 0) return fail();
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, job_title.constData(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    // A job that was created but whose document could not start is cancelled.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
    return fail();
  }
  // Empty data skips the write, and the document is still finished.
  if (!bytes.isEmpty() &&
      cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE) {
    cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
    return fail();
  }
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) != IPP_STATUS_OK) return fail();
  return true;
}

}  // namespace kit
