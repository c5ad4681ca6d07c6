#pragma once

#include <QLocale>
#include <QString>

namespace kit {

// The kit's own captions for its standard buttons and titles. They follow the primary language
// of the user's locale (Spanish and English are provided; any other language gets English).
enum class Caption { kOk, kCancel, kWarning, kYes, kNo, kClose };

QString StandardCaption(Caption caption, const QLocale& locale = QLocale());

// Windows dialog results, the numbers a modal form answers.
enum ModalResult : int { kResultNone = 0, kResultOk = 1, kResultCancel = 2, kResultYes = 6, kResultNo = 7 };

}  // namespace kit
