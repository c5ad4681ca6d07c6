/*
 * Answers whether the desktop has a default program for a MIME type by running xdg-mime, and keeps
 * one opener slot for the process. Opener() checks that slot on every call and falls back to a
 * static XdgOpener built on the xdg-mime query and QDesktopServices, so an installed opener takes
 * effect at once. SetOpener hands back the opener it displaced, so a caller can put it back later.
 */
#include "platform/kit/sheet/desktop_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace kit::sheet {

namespace {

bool DesktopRefusal(QString* reason, const QString& text) {
  if (reason != nullptr) *reason = text;
  return false;
}

class XdgOpener : public DesktopOpener {
 public:
  bool Available(QString* reason) override {
    // DesktopProgramFor leaves the reason empty only when xdg-mime ran but named no program, so
    // only that case gets the .xlsx text; a failure to run xdg-mime keeps its own reason.
    if (DesktopProgramFor(QString::fromLatin1(kXlsxMimeType), reason)) return true;
    if (reason != nullptr && reason->isEmpty()) {
      *reason = QStringLiteral("no hay un programa registrado para los libros .xlsx");
    }
    return false;
  }

  bool Open(const QString& path, QString* reason) override {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
    return DesktopRefusal(reason, QStringLiteral("el escritorio no pudo abrir ") + path);
  }
};

std::unique_ptr<DesktopOpener>& Installed() {
  static std::unique_ptr<DesktopOpener> opener;
  return opener;
}

}  // namespace

bool DesktopProgramFor(const QString& mime_type, QString* reason) {
  if (reason != nullptr) reason->clear();
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (program.isEmpty()) return DesktopRefusal(reason, QStringLiteral("no se encontró xdg-mime"));
  QProcess query;
  query.start(program, {QStringLiteral("query"), QStringLiteral("default"), mime_type});
  // A hung xdg-mime is killed after 10 seconds and given one more second to end before the
  // QProcess goes out of scope.
  if (!query.waitForFinished(10000)) {
    query.kill();
    query.waitForFinished(1000);
    return DesktopRefusal(reason, QStringLiteral("xdg-mime no respondió"));
  }
  const QString answer = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
  // A non-zero exit or blank output is a plain false, with the reason left as cleared at the
  // start.
  return query.exitCode() == 0 && !answer.isEmpty();
}

DesktopOpener& Opener() {
  static XdgOpener desktop;
  // The installed opener, when there is one, wins over the static one; installing null brings the
  // static one back.
  return Installed() != nullptr ? *Installed() : desktop;
}

std::unique_ptr<DesktopOpener> SetOpener(std::unique_ptr<DesktopOpener> opener) {
  std::unique_ptr<DesktopOpener> previous = std::move(Installed());
  Installed() = std::move(opener);
  return previous;
}

}  // namespace kit::sheet
