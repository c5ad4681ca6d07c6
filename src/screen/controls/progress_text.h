#pragma once

#include <QString>

#include "platform/xbase/value.h"

// The text a progress bar paints over itself. `text` "%" gives the percentage, Int(value /
// maximum * 100) followed by " %" ("0 %" for a maximum of 0, "100%" when value or maximum is not
// a number); any other text has every "%V" replaced by the value and every "%T" by the maximum,
// each as its trimmed text form. An empty text paints nothing.
QString ProgressText(const QString& text, const xbase::Value& value, const xbase::Value& maximum);
