#include "platform/kit/print/pdf_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/page_output.h"

namespace kit {

PdfFile::PdfFile() = default;

// The painter ends before the writer goes, and the writer before the file it writes into.
PdfFile::~PdfFile() {
  output_.reset();
  writer_.reset();
  if (file_ != nullptr) file_->cancelWriting();
}

bool PdfFile::Failed(const QString& reason) {
  reason_ = reason;
  return false;
}

bool PdfFile::Open(const QString& path, const QString& title) {
  output_.reset();
  writer_.reset();
  file_.reset();
  password_refused_ = false;
  reason_.clear();
  if (ExportInfo()->wants_password()) {
    password_refused_ = true;
    return false;
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  auto file = std::make_unique<QSaveFile>(path);
  if (!file->open(QIODevice::WriteOnly)) return Failed(file->errorString());
  file_ = std::move(file);
  writer_ = std::make_unique<QPdfWriter>(file_.get());
  writer_->setResolution(kLayoutDpi);
  writer_->setTitle(title);
  writer_->setCreator(QStringLiteral("Gestión de Fondo Fijo"));
  output_ = std::make_unique<PageOutput>(*writer_);
  return true;
}

bool PdfFile::Add(const XRecordedPage& page) {
  if (output_ == nullptr) return Failed(QStringLiteral("el archivo no está abierto"));
  if (!output_->Add(page)) return Failed(file_->errorString());
  return true;
}

int PdfFile::pages() const { return output_ != nullptr ? output_->pages() : 0; }

bool PdfFile::Commit() {
  if (output_ == nullptr) return Failed(QStringLiteral("el archivo no está abierto"));
  const bool begun = output_->started();
  const bool finished = begun && output_->Finish();
  output_.reset();
  writer_.reset();
  if (!begun) {
    file_->cancelWriting();
    file_.reset();
    return Failed(QStringLiteral("el documento no tiene páginas"));
  }
  // What is still buffered goes out now: a short write here (a full disk) would otherwise pass
  // the commit unnoticed and put a cut file in place of the older one.
  if (!finished || !file_->flush()) {
    const QString reason = file_->errorString();
    file_->cancelWriting();
    file_.reset();
    return Failed(reason);
  }
  const bool committed = file_->commit();
  const QString reason = file_->errorString();
  file_.reset();
  return committed || Failed(reason);
}

}  // namespace kit
