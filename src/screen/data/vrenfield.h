#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// VRENFIELD(cTable, aFieldList): renames fields in the header of the closed table cTable (a
// path; ".dbf" is assumed when it has no extension). aFieldList holds pairs {old name, new name};
// a field is renamed only when its whole name equals the old name (blanks trimmed, any case), so
// renaming CAJA leaves CAJAS alone. Pairs apply in order. A pair that cannot apply (old name not
// found, new name empty, too long, invalid or already taken) is skipped with a line in the debug
// output; so is a table that cannot be opened exclusively or is damaged, which is left as it was.
// Index files are not touched. Answers nothing.
void VRENFIELD(std::string_view cTable, const std::vector<std::pair<std::string, std::string>>& aFieldList);
