#include "platform/kit/app/captions.h"

namespace kit {

QString StandardCaption(Caption caption, const QLocale& locale) {
  const bool spanish = locale.language() == QLocale::Spanish;
  switch (caption) {
    case Caption::kOk:
      return spanish ? QStringLiteral("&Aceptar") : QStringLiteral("&OK");
    case Caption::kCancel:
      return spanish ? QStringLiteral("&Cancelar") : QStringLiteral("&Cancel");
    case Caption::kWarning:
      return spanish ? QStringLiteral("¡ATENCIÓN!") : QStringLiteral("WARNING!");
    case Caption::kYes:
      return spanish ? QStringLiteral("&Sí") : QStringLiteral("&Yes");
    case Caption::kNo:
      return spanish ? QStringLiteral("&No") : QStringLiteral("&No");
    case Caption::kClose:
      return spanish ? QStringLiteral("&Cerrar") : QStringLiteral("&Close");
  }
  return {};
}

}  // namespace kit
