#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/data/text_query.h"
#include "platform/xbase/value.h"

// What the catalogue functions of the tax authority share: running one select on the settings'
// query object, and the rules of their entries. Texts are code-page-1252 bytes.
namespace admin::catsat {

// The query object AppData:oSQLQueryText, or raises (xbase::Error) when there is none.
kit::XTextQuery& TextQuery();

// Runs `select` with `params` on `query` (AppData:oSQLQueryText when nullptr): opens it, and
// hands each row, from the first, to `row` until it answers false or the rows end; then closes.
// Any error ends the run: unless `silent`, "Error" followed by its ERRORCATCH text goes to the
// debug output. Answers whether the run ended without error.
bool Walk(const kit::TextSelect& select, std::vector<xbase::Value> params,
          const std::function<bool(const kit::XTextQuery&)>& row, bool silent = false,
          kit::XTextQuery* query = nullptr);

// A select of `columns` from `file`, with one equality condition per name of `equal`.
kit::TextSelect Select(std::string_view file, std::vector<std::string> columns, std::vector<std::string> equal = {});

// A description as the lists answer it: upper case while Caps Lock is on, as stored otherwise.
std::string Caps(std::string text);
// The value of an optional logical argument: `fallback` when nil, else whether it is .T.
bool Flag(const xbase::Value& value, bool fallback);
// A text argument trimmed at both ends; a number as its digits; anything else "".
std::string Trimmed(const xbase::Value& value);
// A text argument as it stands; a number as its digits; anything else "".
std::string AsText(const xbase::Value& value);
// Whether a row whose validity runs from `start` to `end` (day/month/year texts; "" leaves that
// side open) holds on the working date (AppData:bFechadeTrabajo, today without one); both
// limits count as valid days.
bool ValidOnWorkingDay(std::string_view start, std::string_view end);
// A legal entity for a tax id: a logical when true; a text when its trimmed length is 12.
bool IsLegalEntity(const xbase::Value& cRFC);
// `key` filled with zeros on the left to `width` when it is made of digits only; nullopt for a
// key that is not.
std::optional<std::string> ZeroFilled(std::string_view key, size_t width);
// Whether the catalogue folder holds `file` (the test of the functions that answer at once
// without it).
bool CatalogueExists(std::string_view file);

// A list as the language sees it.
xbase::Value ListValue(const std::vector<std::string>& items);

}  // namespace admin::catsat
