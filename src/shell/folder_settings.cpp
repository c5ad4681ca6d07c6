#include "shell/folder_settings.h"

#include <QDir>
#include <QRegularExpression>

QString DependentFolder(const QString& sistema, const QString& sub) {
  QString folder = sistema;
  if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('\\');
  return folder + sub;
}

std::optional<QString> SettingsFolder(const QString& home, const QString& folder) {
  const QString text = folder.trimmed();
  if (text.startsWith(QLatin1Char('/'))) {
    const QString base = QDir::cleanPath(home);
    const QString path = QDir::cleanPath(text);
    if (path == base) return QString();
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!path.startsWith(prefix)) return std::nullopt;
    QString relative = path.mid(prefix.size());
    return relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
  }
  static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
  int depth = 0;
  const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
  for (int i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (i == 0 && part.size() == 2 && part[1] == QLatin1Char(':')) continue;  // a drive letter
    if (part == QLatin1String("..")) {
      if (--depth < 0) return std::nullopt;
    } else if (part != QLatin1String(".")) {
      ++depth;
    }
  }
  return text;
}
