/*
 * Implements SCANOBJECT, a dump of an object's member names, method names and member values to the
 * debug output, and registers it with the xbase registry. Each value is read in a guarded step, so
 * a member that fails to read prints a placeholder instead of ending the dump.
 */
#include "reports/scanobject.h"

#include "platform/os/debug_output.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "platform/xbase/object.h"
#include "platform/xbase/registry.h"

namespace {

using xbase::Value;

void ScanLine(const std::string& text) { os::DebugOutput(text); }

// The value as text; a container, block or object by its kind.
std::string ScannedValue(const xbase::Object& object, const std::string& name) {
  // The placeholder stays when Get or the text form raises, because the error handler does
  // nothing. An array of 3 elements reads "{...} (3)".
  std::string text = "(no se pudo leer)";
  xbase::GuardedStep(
      [&] {
        const Value value = object.Get(name);
        switch (value.TypeLetter()) {
          case 'A': text = "{...} (" + std::to_string(value.array().size()) + ")"; break;
          case 'H': text = "{=>}"; break;
          case 'B': text = "{|| ... }"; break;
          case 'O': text = value.object().class_name() + " Object"; break;
          case 'U': text = "NIL"; break;
          default: text = xbase::TextForm(value); break;
        }
      },
      [](const xbase::ErrorRef&) {});
  return text;
}

}  // namespace

void SCANOBJECT(const Value& oObject, const std::string& cObject) {
  if (!oObject.is_object()) return;
  const xbase::Object& object = oObject.object();
  ScanLine("Object name: " + cObject);
  const std::vector<std::string> members = object.MemberNames();
  for (const std::string& name : members) ScanLine("DATA name: " + name);
  for (const xbase::MethodInfo& method : object.class_info().methods()) ScanLine("METHOD name: " + method.name);
  for (const std::string& name : members) {
    ScanLine("DATA name: " + name);
    ScanLine("    value: " + ScannedValue(object, name));
  }
}

void RegisterScanObject() {
  // Two arguments: a name that is not text prints as empty, and the call always answers nil.
  xbase::RegisterFunction("SCANOBJECT", 2, xbase::Safety::kFullOnly, [](xbase::Call& call) {
    const Value name = call.arg(1);
    SCANOBJECT(call.arg(0), name.is_text() ? name.text() : std::string());
    call.result() = Value();
  });
}
