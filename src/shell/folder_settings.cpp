/*
 * Converts folder names between the folder form and the INI's style of relative names with
 * backslashes.
 */
#include "shell/folder_settings.h"

#include <QDir>

#include "platform/kit/app/qt_text.h"

QString DependentFolder(const QString& sistema, const QString& sub) {
  QString folder = sistema;
  // An existing final separator of either kind is kept, so "C:\Sys\" plus "Datos" gives
  // "C:\Sys\Datos".
  if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('\\');
  return folder + sub;
}

std::optional<QString> SettingsFolder(const QString& home, const QString& folder) {
  const QString text = folder.trimmed();
  // If a round trip through code page 1252 changes the text, some letter has no 1252 form.
  if (kit::FromCp1252(kit::ToCp1252(text)) != text) return std::nullopt;
  if (!text.startsWith(QLatin1Char('/'))) return text;
  const QString base = QDir::cleanPath(home);
  const QString path = QDir::cleanPath(text);
  if (path == base) return QString();
  const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
  if (!path.startsWith(prefix)) return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
  QString relative = path.mid(prefix.size());
  return relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
}
