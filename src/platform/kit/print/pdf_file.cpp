#include "platform/kit/print/pdf_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>

#include "platform/kit/app/file_beside.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/page_output.h"

namespace kit {

PdfFile::PdfFile(os::Env* env) : env_(env) {}

// The painter ends before the writer goes, and the writer before the file it writes into, which
// goes without taking the target's place.
PdfFile::~PdfFile() {
  output_.reset();
  writer_.reset();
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
  auto file = std::make_unique<FileBeside>(path, env_);
  if (!file->Open()) return Failed(file->reason());
  file_ = std::move(file);
  writer_ = std::make_unique<QPdfWriter>(file_->device());
  writer_->setResolution(kLayoutDpi);
  writer_->setTitle(title);
  writer_->setCreator(QStringLiteral("Gestión de Fondo Fijo"));
  output_ = std::make_unique<PageOutput>(*writer_);
  return true;
}

bool PdfFile::Add(const XRecordedPage& page) {
  if (output_ == nullptr) return Failed(QStringLiteral("el archivo no está abierto"));
  if (!output_->Add(page)) return Failed(WriteFailure());
  return true;
}

QString PdfFile::WriteFailure() const {
  // A writer that failed without a refused write leaves the device's own error string unset.
  return file_->reason().isEmpty() ? QStringLiteral("No se pudo escribir el archivo.") : file_->reason();
}

int PdfFile::pages() const { return output_ != nullptr ? output_->pages() : 0; }

bool PdfFile::Commit() {
  if (output_ == nullptr) return Failed(QStringLiteral("el archivo no está abierto"));
  const bool begun = output_->started();
  const bool finished = begun && output_->Finish();
  output_.reset();
  writer_.reset();
  if (!begun) {
    file_.reset();
    return Failed(QStringLiteral("el documento no tiene páginas"));
  }
  if (!finished) {
    const QString reason = WriteFailure();
    file_.reset();
    return Failed(reason);
  }
  // What is still buffered goes out as the file is put in place: a short write there (a full
  // disk) fails the commit and keeps the older file.
  const bool placed = file_->PutInPlace();
  const QString reason = file_->reason();
  file_.reset();
  return placed || Failed(reason);
}

}  // namespace kit
