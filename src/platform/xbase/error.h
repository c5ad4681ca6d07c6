#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

namespace xbase {

// General error codes of the run time, the numbers that error texts print.
enum class ErrorCode : int {
  kNone = 0,
  kArgument = 1,         // wrong type or value of an argument or operand
  kBound = 2,            // array index out of range
  kStringOverflow = 3,   // text too long
  kNumericOverflow = 4,
  kZeroDivision = 5,
  kNumericError = 6,
  kSyntax = 7,           // malformed expression text
  kComplexity = 8,       // expression nested too deeply, evaluation too deep
  kMemory = 11,
  kNoFunction = 12,      // function not linked (or not allowed in this registry)
  kNoMethod = 13,        // no such method
  kNoVariable = 14,      // name is neither a field, a variable nor a member
  kNoAlias = 15,         // no work area of that alias
  kNoVarMethod = 16,     // no such data member
  kCreate = 20,
  kOpen = 21,
  kClose = 22,
  kRead = 23,
  kWrite = 24,
  kPrint = 25,
  kUnsupported = 30,     // operation not supported, or an unexpected failure
  kLimit = 31,
  kCorruption = 32,
  kDataType = 33,        // value cannot be converted to the member's or field's type
  kDataWidth = 34,
  kNoTable = 35,
  kNoOrder = 36,
  kShared = 37,
  kUnlocked = 38,
  kReadOnly = 39,
  kAppendLock = 40,
  kLock = 41,
};

enum class Severity : int { kWhoCares = 0, kWarning = 1, kError = 2, kCatastrophic = 3 };

// One active call level: a script procedure or a native function, and its line (0 = unknown).
struct Frame {
  std::string procedure;
  int line = 0;
};

// The error object. The language sees it as an object with the members Description, Operation,
// Args, SubSystem, GenCode, OsCode, SubCode, Severity, FileName and Cargo; C++ reads the fields.
class ErrorObject : public Object {
 public:
  ErrorObject();

  std::string description;
  std::string operation;
  std::string subsystem = "BASE";
  std::string filename;
  std::vector<Value> arguments;
  ErrorCode general_code = ErrorCode::kNone;
  int os_code = 0;
  int sub_code = 0;
  Severity severity = Severity::kError;
  // The call levels active when the error was raised, innermost first (see FrameGuard).
  std::vector<Frame> frames;
  // Set by the guarded step that trapped the error: an array whose first element is a heading
  // text and whose further elements are {procedure, line} arrays, one per frame, innermost first.
  Value cargo;

  // The cargo array built from `frames` under `heading`.
  Value CargoFromFrames(std::string_view heading) const;

 private:
  static std::shared_ptr<const ClassInfo> Class();
};

using ErrorRef = std::shared_ptr<ErrorObject>;

// The one exception of the run time: it carries the error object up to the guarded step that
// handles it. No other exception leaves this layer.
class Error : public std::exception {
 public:
  explicit Error(ErrorRef object);
  const ErrorObject& object() const { return *object_; }
  const ErrorRef& ref() const { return object_; }
  // "description: operation", for logs.
  const char* what() const noexcept override { return what_->c_str(); }

 private:
  ErrorRef object_;
  std::shared_ptr<const std::string> what_;
};

// An error object with the current frames; the caller fills the rest and throws Error(...).
ErrorRef NewError(ErrorCode code, std::string_view description, std::string_view operation = {},
                  std::vector<Value> arguments = {}, int sub_code = 0);
[[noreturn]] void Raise(ErrorCode code, std::string_view description, std::string_view operation = {},
                        std::vector<Value> arguments = {}, int sub_code = 0);
[[noreturn]] void Raise(ErrorRef object);
// The error of memory running out (kMemory "Memory exhausted", catastrophic): what a
// std::bad_alloc becomes when it reaches the run time's boundary. It is made when the program
// starts and shared, so that raising and trapping it allocates nothing (its cargo holds the
// stack trace heading alone). Treat it as read-only.
ErrorRef NewMemoryError();
[[noreturn]] void RaiseMemoryExhausted();

// Marks one active call level for the error cargo while it lives (per thread). Script
// interpreters keep the line up to date with set_line; native code may pass __LINE__.
// requires: `procedure` outlives the guard.
class FrameGuard {
 public:
  FrameGuard(std::string_view procedure, int line);
  ~FrameGuard();
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
  void set_line(int line) { line_ = line; }

 private:
  friend std::vector<Frame> CurrentFrames();
  std::string_view procedure_;
  int line_;
  FrameGuard* outer_;
};

// The active levels of this thread, innermost first.
std::vector<Frame> CurrentFrames();

// Division by zero gives 0 and evaluation goes on, both inside guarded steps and under the
// default error handler. Inside a StrictZeroDivision scope (and outside any guarded step that
// is nested in it) a division by zero raises kZeroDivision instead.
bool ZeroDivisionGivesZero();
class StrictZeroDivision {
 public:
  StrictZeroDivision();
  ~StrictZeroDivision();
  StrictZeroDivision(const StrictZeroDivision&) = delete;
  StrictZeroDivision& operator=(const StrictZeroDivision&) = delete;

 private:
  bool saved_;
};

inline constexpr std::string_view kStackTraceHeading = "Error stack trace.";

namespace internal {
// Turns the exception being handled into an error object whose cargo is filled under `heading`.
ErrorRef TrapCurrentException(std::string_view heading);
class ForgivingZeroDivision {
 public:
  ForgivingZeroDivision();
  ~ForgivingZeroDivision();
  ForgivingZeroDivision(const ForgivingZeroDivision&) = delete;
  ForgivingZeroDivision& operator=(const ForgivingZeroDivision&) = delete;

 private:
  bool saved_;
};
}  // namespace internal

// A guarded step: runs `step()`; inside it a division by zero gives 0 and the step goes on. Any
// other error (an xbase::Error, or any other exception, which is wrapped) ends the step and is
// handed to `recover(const ErrorRef&)` with its cargo filled. Answers true when the step ran
// to its end.
template <class Step, class Recover>
bool GuardedStep(Step&& step, Recover&& recover, std::string_view heading = kStackTraceHeading) {
  ErrorRef error;
  {
    internal::ForgivingZeroDivision forgiving;
    try {
      std::forward<Step>(step)();
      return true;
    } catch (...) {
      error = internal::TrapCurrentException(heading);
    }
  }
  std::forward<Recover>(recover)(static_cast<const ErrorRef&>(error));
  return false;
}

}  // namespace xbase
