#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/cdx_key.h"
#include "platform/dbf/table_header.h"

namespace dbf {

// The common shapes of index keys and conditions, compiled into direct reads of the record
// buffer so that building and keeping a tag spends no time in the evaluator:
//
//   a field (character, date, numeric or logical)    Caja, Fecha, Monto
//   DtoS() of a date field                            DtoS(Fecha)
//   Str() of a numeric field, width and decimals given as numbers or not at all
//   Upper() and Left(, n) of a text                   Upper(Left(Nombre, 10))
//   texts joined with +                               DtoS(Fecha)+Caja+Almacen
//   Deleted() and its negation (conditions)           !Deleted(), .NOT. Deleted()
//
// A field is named as the evaluator binds it: by its name, FIELD->name or alias->name with the
// table's alias. Anything else is not compiled (the factories answer null) and stays with the
// evaluator. The keys are byte for byte those the evaluator makes: where a record's bytes are not
// of the plain form (a date that is not eight digits, a number that does not read), the extractor
// declines that record and the evaluator decides, errors included.

class KeyExtractor {
 public:
  virtual ~KeyExtractor() = default;
  // The tag's key for this record: `length` bytes of text, padded with blanks or cut, or the
  // eight bytes of a numeric or date key, or the byte of a logical key (cdx_key.h). False when
  // the record needs the evaluator; `key` is then unspecified.
  virtual bool Key(std::string_view record, std::string& key) const = 0;
};

class ConditionExtractor {
 public:
  virtual ~ConditionExtractor() = default;
  virtual bool Holds(std::string_view record) const = 0;
};

// Null when `text` is not one of the shapes above, or gives another type than `type`.
// `length` is the key length of a character key.
std::unique_ptr<KeyExtractor> CompileKeyExtractor(std::string_view text, const std::vector<Field>& fields,
                                                  std::string_view alias, KeyType type, size_t length);
std::unique_ptr<ConditionExtractor> CompileConditionExtractor(std::string_view text, const std::vector<Field>& fields,
                                                              std::string_view alias);

}  // namespace dbf
