#include "platform/kit/sheet/desktop_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace kit::sheet {

namespace {

class XdgOpener : public DesktopOpener {
 public:
  bool Available(QString* reason) override {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty()) return Fail(reason, QStringLiteral("no se encontró xdg-mime"));
    QProcess query;
    query.start(program, {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(kXlsxMimeType)});
    if (!query.waitForFinished(10000)) {
      query.kill();
      query.waitForFinished(1000);
      return Fail(reason, QStringLiteral("xdg-mime no respondió"));
    }
    const QString answer = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    if (query.exitCode() != 0 || answer.isEmpty()) {
      return Fail(reason, QStringLiteral("no hay un programa registrado para los libros .xlsx"));
    }
    return true;
  }

  bool Open(const QString& path, QString* reason) override {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
    return Fail(reason, QStringLiteral("el escritorio no pudo abrir ") + path);
  }

 private:
  static bool Fail(QString* reason, const QString& text) {
    if (reason != nullptr) *reason = text;
    return false;
  }
};

std::unique_ptr<DesktopOpener>& Installed() {
  static std::unique_ptr<DesktopOpener> opener;
  return opener;
}

}  // namespace

DesktopOpener& Opener() {
  static XdgOpener desktop;
  return Installed() != nullptr ? *Installed() : desktop;
}

std::unique_ptr<DesktopOpener> SetOpener(std::unique_ptr<DesktopOpener> opener) {
  std::unique_ptr<DesktopOpener> previous = std::move(Installed());
  Installed() = std::move(opener);
  return previous;
}

}  // namespace kit::sheet
