/*
 * Turns names from settings and scripts into native paths, with PDF naming layered on top. It also
 * builds the texts for PDF failures and counts each failure text it makes.
 */
#include "platform/kit/print/print_files.h"

#include <atomic>
#include <string>

#include "platform/os/codepage.h"
#include "platform/os/env.h"
#include "platform/os/path.h"

namespace kit {

QString NativeFileName(std::string_view name) {
  os::Env& env = *os::Env::Default();
  const std::string utf8 = os::Cp1252ToUtf8(name);
  // After conversion, a name that starts with "/" resolves from the root; any other, such as
  // "Vale.PDF", resolves against ".", the current folder.
  const std::string path = !utf8.empty() && utf8.front() == '/' ? os::ResolvePath(env, "/", utf8)
                                                                 : os::ResolvePath(env, ".", utf8);
  return QString::fromStdString(path);
}

QString PdfFileName(std::string_view name) {
  std::string with_extension(name);
  if (!os::SameNameIgnoringCase(os::ExtensionOf(with_extension), ".pdf")) with_extension += ".PDF";
  return NativeFileName(with_extension);
}

QString PdfFileName(std::string_view folder, std::string_view name) {
  std::string base(name);
  if (os::SameNameIgnoringCase(os::ExtensionOf(base), ".pdf")) base.resize(base.size() - 4);
  std::string path(folder);
  // A separator is added only when it is missing, so "C:\Out" and "C:\Out\" both give
  // "C:\Out\Vale.PDF". An empty folder adds none and stays relative.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return NativeFileName(path + base + ".PDF");
}

namespace {

std::atomic<int> pdf_failures_said{0};

}  // namespace

QString PdfFailureText(const QString& file, const QString& reason) {
  // The count rises before the text is returned, and it is atomic so that no increment is lost.
  ++pdf_failures_said;
  return QStringLiteral("No se pudo generar el archivo PDF ") + file + QStringLiteral(": ") + reason;
}

QString PdfPasswordText() {
  return QStringLiteral("No se puede proteger el PDF con contraseña; no se generó el archivo.");
}

int PdfFailuresSaid() { return pdf_failures_said.load(); }

}  // namespace kit
