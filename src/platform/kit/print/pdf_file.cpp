#include "platform/kit/print/pdf_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>

#include "platform/kit/app/held_file.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/page_output.h"

namespace kit {

PdfFile::PdfFile() = default;

// The painter ends before the writer goes, and the writer before the file it writes into, which
// goes without touching the target.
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
  auto file = std::make_unique<HeldFile>(path);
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
  if (!output_->Add(page)) return Failed(file_->device()->errorString());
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
    file_.reset();
    return Failed(QStringLiteral("el documento no tiene páginas"));
  }
  if (!finished) {
    const QString reason = file_->device()->errorString();
    file_.reset();
    return Failed(reason);
  }
  // The file is written over the target now: a full disk fails the commit and keeps the older file.
  const bool placed = file_->PutInPlace();
  const QString reason = file_->reason();
  file_.reset();
  return placed || Failed(reason);
}

}  // namespace kit
