#pragma once

#include <memory>

#include <QString>

#include "platform/kit/print/x_recorded_page.h"
#include "platform/os/env.h"

class QPdfWriter;

namespace kit {

class FileBeside;
class PageOutput;

// A PDF file written page by page, as the pages come: one PDF page per recorded page, at its
// size, without margins, laid out at kLayoutDpi, text kept as text. Only the page being drawn is
// held; the file grows beside its final name and Commit puts it in place whole, so a writing
// that fails or is dropped (the object goes without Commit) leaves no file and keeps an older one.
// A password asked through the export settings cannot be given to the file: Open refuses then.
// The file reaches the system through `env` (not owned; it must outlive the object).
class PdfFile {
 public:
  explicit PdfFile(os::Env* env = os::Env::Default());
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // Begins the file for the native `path` (its folder is made when missing), titled `title`.
  // False with reason(), or with password_refused() when the settings ask for a password.
  bool Open(const QString& path, const QString& title);
  // Draws `page` as the next page; false, with reason(), when the file refuses it.
  bool Add(const XRecordedPage& page);
  // Ends the document and puts the file in place; false, with reason() and no file left, when no
  // page was added or the file could not be written whole.
  bool Commit();

  int pages() const;
  bool password_refused() const { return password_refused_; }
  // Why the file could not be written, in Spanish (kit::FileFailureText).
  const QString& reason() const { return reason_; }

 private:
  bool Failed(const QString& reason);

  // What the file's device says went wrong.
  QString WriteFailure() const;

  os::Env* env_;
  std::unique_ptr<FileBeside> file_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<PageOutput> output_;
  bool password_refused_ = false;
  QString reason_;
};

}  // namespace kit
