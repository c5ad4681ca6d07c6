/*
 * Works out where the program's PDF files go, from the optional DIR_PDF setting, and tells the
 * user where one was saved. PdfFolderSetting gives the raw setting, and PdfFolderPath turns it
 * into an absolute folder that exists.
 */
#include "reports/pdf_destination.h"

#include <QDir>
#include <QFileInfo>

#include "helpers/vappdata.h"
#include "platform/kit/print/print_files.h"
#include "screen/dialogs/vmessage.h"

std::string PdfFolderSetting() {
  const xbase::Value folder = OptionalSetting("DIR_PDF");
  std::string path = folder.is_text() ? folder.text() : std::string();
  // "C:/out" becomes "C:/out\" and a value already ending in either slash is kept as it is, while
  // an empty setting stays empty so that callers can tell it is not set.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path;
}

QString PdfFolderPath() {
  const std::string setting = PdfFolderSetting();
  const QString folder = QFileInfo(kit::NativeFileName(setting.empty() ? std::string(".") : setting)).absoluteFilePath();
  QDir().mkpath(folder);
  return QDir::cleanPath(folder);
}

void SayPdfSaved(const QString& path) {
  VMSGINFO(QStringLiteral("El PDF se guard\u00F3 en:\r\n") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}
