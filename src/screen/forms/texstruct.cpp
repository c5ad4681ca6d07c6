/*
 * Implements TExStruct's blanking and member removal directly on the kit's member list. Bad member
 * types and unknown members are reported as data-type errors through the kit's error handler.
 */
#include "screen/forms/texstruct.h"

#include <string>

#include "platform/kit/app/error_handler.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"

namespace {

// Answers the type's name when the value has no text form.
std::string TextOrType(const xbase::Value& value) {
  try {
    return xbase::TextForm(value);
  } catch (const xbase::Error&) {
    return std::string(xbase::TypeName(value.type()));
  }
}

void ReportThroughHandler(std::string_view subsystem, std::string description, std::string operation) {
  // Every report is a kDataType error of severity kError, tagged with the given subsystem.
  xbase::ErrorRef error = xbase::NewError(xbase::ErrorCode::kDataType, description, operation);
  error->subsystem = std::string(subsystem);
  error->severity = xbase::Severity::kError;
  kit::HandleError(error);
}

}  // namespace

void TExStruct::SetBlank() {
  for (Member& member : members()) {
    switch (member.type) {
      case 'C':
      case 'M':
        member.value = xbase::Value::Text("");
        break;
      case 'N':
        member.value = xbase::Value::Integer(0);
        break;
      case 'D':
        member.value = xbase::Value::FromDate(xbase::Date{});
        break;
      case 'L':
        member.value = xbase::Value::Logical(false);
        break;
      case ' ':
      case '\0':
        member.value = xbase::Value();
        break;
      default:
        // When the handler returns, the loop goes on with the next member; this member's value
        // stays untouched.
        ReportThroughHandler("TSTRUC", "Data type error " + member.name + " (" + member.type + ")",
                             TextOrType(member.value) + " (" + member.value.TypeLetter() + ")");
        break;
    }
  }
}

size_t TExStruct::DelMember(const xbase::Value& member) {
  size_t position = 0;
  if (member.is_text()) {
    // A name resolves through Position; an answer of 0 is treated below as an unknown member.
    position = Position(xbase::UpperName(member.text()));
  } else if (member.is_number() && member.number() >= 1 && member.number() <= static_cast<double>(members().size())) {
    position = static_cast<size_t>(member.number());
  }
  if (position == 0) {
    ReportThroughHandler("TEXSTRUC", "Structure Member does not exist", TextOrType(member));
    return 0;
  }
  // Positions are 1-based, so the element removed is at position - 1.
  members().erase(members().begin() + static_cast<std::ptrdiff_t>(position - 1));
  return position;
}
