#pragma once

namespace kit {

// Loads Qt's own Spanish texts, those of the standard dialogs (files, page set-up, printing, the
// buttons of message boxes), from the installed Qt translations ("qtbase_es" in Qt's
// translations folder; Debian's qt6-translations-l10n), into the running application, once:
// later calls do nothing. Requires: a QCoreApplication exists. False when the translations are
// not installed; the dialogs then speak English.
bool LoadQtTranslations();

}  // namespace kit
