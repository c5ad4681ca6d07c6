/*
 * Builds the run time's error objects and the one exception that carries them, and keeps two
 * per-thread states: a chain of live FrameGuard call levels and the zero-division switch. NewError
 * copies the chain into the object's frames, Raise wraps the object in Error and throws it, and
 * GuardedStep in the header catches whatever comes out and has TrapCurrentException turn it into
 * an ErrorRef with its cargo filled from those frames. The memory error is built once during
 * static initialization and recognised by pointer, so raising and trapping it allocate nothing.
 * StrictZeroDivision and ForgivingZeroDivision save the switch and restore it, so their scopes
 * nest.
 */
#include "platform/xbase/error.h"

#include <new>

#include "platform/xbase/convert.h"

namespace xbase {
namespace {

// Head of a singly linked list threaded through the live FrameGuard objects of this thread; each
// guard points to the guard that was innermost when it was built.
thread_local FrameGuard* innermost_frame = nullptr;
// Starts true, so outside any StrictZeroDivision scope a division by zero gives 0.
thread_local bool zero_division_gives_zero = true;

Value TextValue(const std::string& text) { return Value::Text(text); }

// Pairs the shared error with its what() text, so Error's constructor can share that string
// instead of building one when memory is exhausted.
struct ReadyMemoryError {
  ErrorRef error;
  std::shared_ptr<const std::string> what;
};

// Made before it is needed: when memory runs out, nothing more can be made.
const ReadyMemoryError& MemoryErrorMadeAtStart() {
  // A function-local static, built on the first call; its frames are still empty, so
  // CargoFromFrames gives an array holding the heading alone.
  static const ReadyMemoryError ready = [] {
    auto error = std::make_shared<ErrorObject>();
    error->general_code = ErrorCode::kMemory;
    error->description = "Memory exhausted";
    error->severity = Severity::kCatastrophic;
    error->cargo = error->CargoFromFrames(kStackTraceHeading);
    return ReadyMemoryError{error, std::make_shared<const std::string>(error->description)};
  }();
  return ready;
}
// Forces that first call during static initialization of this file, so the object exists before
// the program can run out of memory.
[[maybe_unused]] const bool memory_error_made = (MemoryErrorMadeAtStart(), true);

// A number assigned to an integer member, kept inside the range of int.
int ToInt(const Value& value) {
  const double number = value.number();
  // The negated test is also true for NaN, which NaN != NaN tells apart and maps to 0; -5e9 gives
  // -2,000,000,000.
  if (!(number > -2e9)) return number != number ? 0 : -2'000'000'000;
  // 3e9 gives 2,000,000,000; clamping keeps the static_cast defined, since converting a double
  // outside int's range is undefined.
  if (number > 2e9) return 2'000'000'000;
  return static_cast<int>(number);
}

}  // namespace

std::shared_ptr<const ClassInfo> ErrorObject::Class() {
  using E = ErrorObject;
  // Built once and shared by every ErrorObject. Setters convert what they are given: a non-array
  // assigned to Args gives an empty array, and numbers go through ToInt, so GenCode and Severity
  // may hold values that name no enumerator. The Args getter hands out a new array built from a
  // copy of the arguments.
  static const auto info =
      ClassBuilder<E>("ERROR")
          .Property("Description", MemberType::kText, [](const E& e) { return TextValue(e.description); },
                    [](E& e, const Value& v) { e.description = v.text(); })
          .Property("Operation", MemberType::kText, [](const E& e) { return TextValue(e.operation); },
                    [](E& e, const Value& v) { e.operation = v.text(); })
          .Property("SubSystem", MemberType::kText, [](const E& e) { return TextValue(e.subsystem); },
                    [](E& e, const Value& v) { e.subsystem = v.text(); })
          .Property("FileName", MemberType::kText, [](const E& e) { return TextValue(e.filename); },
                    [](E& e, const Value& v) { e.filename = v.text(); })
          .Property("Args", MemberType::kArray,
                    [](const E& e) { return Value::FromArray(std::make_shared<Array>(e.arguments)); },
                    [](E& e, const Value& v) { e.arguments = v.is_array() ? v.array() : Array{}; })
          .Property("GenCode", MemberType::kNumber,
                    [](const E& e) { return Value::Integer(static_cast<int>(e.general_code)); },
                    [](E& e, const Value& v) { e.general_code = static_cast<ErrorCode>(ToInt(v)); })
          .Property("OsCode", MemberType::kNumber, [](const E& e) { return Value::Integer(e.os_code); },
                    [](E& e, const Value& v) { e.os_code = ToInt(v); })
          .Property("SubCode", MemberType::kNumber, [](const E& e) { return Value::Integer(e.sub_code); },
                    [](E& e, const Value& v) { e.sub_code = ToInt(v); })
          .Property("Severity", MemberType::kNumber,
                    [](const E& e) { return Value::Integer(static_cast<int>(e.severity)); },
                    [](E& e, const Value& v) { e.severity = static_cast<Severity>(ToInt(v)); })
          .Property("Cargo", MemberType::kAny, [](const E& e) { return e.cargo; },
                    [](E& e, const Value& v) { e.cargo = v; })
          .Build();
  return info;
}

ErrorObject::ErrorObject() : Object(Class()) {}

// Example: frames {("MAIN", 12)} under "Error stack trace." give {"Error stack trace.", {"MAIN",
// 12}}.
Value ErrorObject::CargoFromFrames(std::string_view heading) const {
  Value cargo = Value::NewArray();
  cargo.array().push_back(Value::Text(heading));
  for (const Frame& frame : frames) {
    Value pair = Value::NewArray();
    pair.array().push_back(Value::Text(frame.procedure));
    pair.array().push_back(Value::Integer(frame.line));
    cargo.array().push_back(pair);
  }
  return cargo;
}

// The shared memory error reuses the text made at start so throwing it allocates nothing; any
// other error gets "description: operation", or the description alone when operation is empty.
Error::Error(ErrorRef object) : object_(std::move(object)) {
  if (object_ == MemoryErrorMadeAtStart().error) {
    what_ = MemoryErrorMadeAtStart().what;
    return;
  }
  std::string what = object_->description;
  if (!object_->operation.empty()) what += ": " + object_->operation;
  what_ = std::make_shared<const std::string>(std::move(what));
}

ErrorRef NewError(ErrorCode code, std::string_view description, std::string_view operation,
                  std::vector<Value> arguments, int sub_code) {
  auto error = std::make_shared<ErrorObject>();
  error->general_code = code;
  error->description = description;
  error->operation = operation;
  error->arguments = std::move(arguments);
  error->sub_code = sub_code;
  // Taken when the object is made, so the trace shows the levels active where the error was
  // created, not where it is caught.
  error->frames = CurrentFrames();
  return error;
}

void Raise(ErrorCode code, std::string_view description, std::string_view operation, std::vector<Value> arguments,
           int sub_code) {
  throw Error(NewError(code, description, operation, std::move(arguments), sub_code));
}

void Raise(ErrorRef object) { throw Error(std::move(object)); }

// Each call returns the same object; the code recognises it by comparing pointers.
ErrorRef NewMemoryError() { return MemoryErrorMadeAtStart().error; }

void RaiseMemoryExhausted() { Raise(NewMemoryError()); }

// Construction makes this guard the innermost and destruction restores its outer one, so guards
// must end in the reverse order of their construction, as scoped objects do.
FrameGuard::FrameGuard(std::string_view procedure, int line)
    : procedure_(procedure), line_(line), outer_(innermost_frame) {
  innermost_frame = this;
}

FrameGuard::~FrameGuard() { innermost_frame = outer_; }

std::vector<Frame> CurrentFrames() {
  std::vector<Frame> frames;
  // Walks from the innermost guard outward, so element 0 is the deepest level.
  for (const FrameGuard* frame = innermost_frame; frame != nullptr; frame = frame->outer_) {
    frames.push_back(Frame{std::string(frame->procedure_), frame->line_});
  }
  return frames;
}

bool ZeroDivisionGivesZero() { return zero_division_gives_zero; }

StrictZeroDivision::StrictZeroDivision() : saved_(zero_division_gives_zero) { zero_division_gives_zero = false; }
StrictZeroDivision::~StrictZeroDivision() { zero_division_gives_zero = saved_; }

namespace internal {

ForgivingZeroDivision::ForgivingZeroDivision() : saved_(zero_division_gives_zero) { zero_division_gives_zero = true; }
ForgivingZeroDivision::~ForgivingZeroDivision() { zero_division_gives_zero = saved_; }

// Must run inside a catch handler: the bare throw rethrows the exception being handled, and with
// none active the language calls std::terminate.
ErrorRef TrapCurrentException(std::string_view heading) {
  ErrorRef error;
  try {
    throw;
  } catch (const Error& raised) {
    // The shared memory error keeps its ready-made cargo, since rebuilding it would allocate.
    if (raised.ref() == NewMemoryError()) return raised.ref();
    error = raised.ref();
  } catch (const std::bad_alloc&) {
    return NewMemoryError();  // its cargo is made already
  } catch (const std::exception& other) {
    // Any other standard exception keeps its what() text as the description under kUnsupported.
    error = NewError(ErrorCode::kUnsupported, other.what());
  } catch (...) {
    error = NewError(ErrorCode::kUnsupported, "Unknown failure");
  }
  // Overwrites the cargo of the object itself, which every holder of this ErrorRef shares.
  error->cargo = error->CargoFromFrames(heading);
  return error;
}

}  // namespace internal

}  // namespace xbase
