#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/dbf/table_header.h"

namespace dbf {

// A filter's common conditions judged straight from the record buffer, so that a list under a
// filter spends no time in the evaluator for them. The text is read as the evaluator reads it,
// its conditions joined with .AND.; each condition of these shapes is compiled:
//
//   a comparison (=, ==, <>, #, !=, <, <=, >, >=) of two values   Importe >= 100, Caja = '01'
//   a contains test ($) of two texts                              'AB' $ Upper(Nombre)
//   a logical field, Deleted(), and .NOT., .AND., .OR. of these    !Deleted(), Activo
//
// where each value is a shape of key_extractor.h (a field, DtoS(), Str(), Upper(), Left(),
// Right(), RTrim() and + of texts), a text, a number (with a sign) or StoD() of a text. Texts
// compare as the evaluator compares them with SET EXACT off (the list's setting): the collation
// for < <= > >=, each over the right-hand text's length; = a prefix; == byte for byte.
//
// The text stays the filter: a condition of another shape, or a record whose bytes a shape
// declines (a damaged date or number), is left to the evaluator (kAsk), which then judges the
// whole text. An answer of kYes or kNo is the evaluator's answer for that record.
class RecordCondition {
 public:
  enum class Verdict { kNo, kYes, kAsk };

  class Part {
   public:
    virtual ~Part() = default;
    virtual Verdict Judge(std::string_view record) const = 0;
  };

  RecordCondition(std::vector<std::unique_ptr<Part>> parts, bool whole) : parts_(std::move(parts)), whole_(whole) {}

  // Not safe from two threads at once: the parts keep scratch buffers.
  Verdict Judge(std::string_view record) const;
  // Whether every condition of the text was compiled: then kAsk comes only from a declined record.
  bool whole() const { return whole_; }

 private:
  std::vector<std::unique_ptr<Part>> parts_;
  bool whole_;
};

// Null when no condition of `text` is of the compiled shapes (or it does not parse). Fields are
// named as the evaluator binds them: by name, FIELD->name or `alias`->name.
std::unique_ptr<RecordCondition> CompileRecordCondition(std::string_view text, const std::vector<Field>& fields,
                                                        std::string_view alias);

}  // namespace dbf
