#pragma once

#include <memory>

#include <QString>

#include "platform/kit/print/x_recorded_page.h"

class QPdfWriter;

namespace kit {

class HeldFile;
class PageOutput;

// A PDF file written page by page, as the pages come: one PDF page per recorded page, at its
// size, without margins, laid out at kLayoutDpi, text kept as text. Only the page being drawn is
// held as a page; the file's bytes gather apart from its final name (see HeldFile) and Commit
// writes them there whole, so a writing that fails or is dropped (the object goes without Commit)
// leaves no file and keeps an older one.
// A password asked through the export settings cannot be given to the file: Open refuses then.
class PdfFile {
 public:
  PdfFile();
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
  // Why the file could not be written, in the system's words.
  const QString& reason() const { return reason_; }

 private:
  bool Failed(const QString& reason);

  std::unique_ptr<HeldFile> file_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<PageOutput> output_;
  bool password_refused_ = false;
  QString reason_;
};

}  // namespace kit
