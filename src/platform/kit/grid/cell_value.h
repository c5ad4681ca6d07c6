#pragma once

#include <optional>

#include <QString>

#include "platform/xbase/value.h"

namespace kit {

// The value a grid cell takes from the text typed into its editor, by the type of the value the
// cell holds: a number through the column's picture (its separators), a date as dd/mm/yyyy (a
// blank text is the empty date), a logical as the run time converts a text ("T", "Y", "S" or
// ".T." in any case, or a number other than 0, are true; ".F.", "F", "N", blank and any other
// text are false), anything else as text through the picture. Every grid column reads its editor
// through this one conversion. On failure answers nothing and sets `reason` in the user's words.
std::optional<xbase::Value> CellValueFromText(const QString& text, xbase::Type type, const QString& picture,
                                              QString* reason);

}  // namespace kit
