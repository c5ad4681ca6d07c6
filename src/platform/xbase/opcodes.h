#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/registry.h"
#include "platform/xbase/value.h"
#include "platform/xbase/work_areas.h"

namespace xbase {

// The instruction set of the evaluator: a stack machine. Each instruction is an operation and
// two operands, `a` (an index into one of the program's tables, or a jump target) and `b` (a
// count). A code block is a separate Proto whose locals (parameters, then captured values)
// sit at the bottom of its frame; the stack above them holds operands. "[x, y] -> z" pops x
// and y (y on top) and pushes z.
enum class Op : uint8_t {
  kNil,            // push nil
  kTrue,           // push .T.
  kFalse,          // push .F.
  kConstant,       // push constants[a]
  kLocal,          // push local a of the frame
  kStoreLocal,     // local a := top (top stays)
  kField,          // push field fields[a] of its work area's current record
  kStoreField,     // field fields[a] := top (top stays)
  kName,           // push names[a]: a variable, else a member of the context object
  kStoreName,      // names[a] := top: variable, else member of the context object, else new variable
  kSelf,           // push the context object
  kMember,         // [object] -> object's member names[a] (or its method names[a], called)
  kStoreMember,    // [object, value] -> value, assigned to member names[a]
  kSend,           // [object, b arguments] -> result of the message names[a]
  kSendRef,        // as kSend for sends[a], whose @name arguments are written back after it
  kIndex,          // [container, index] -> element (1-based array position, or hash key)
  kStoreIndex,     // [container, index, value] -> value, stored at that element
  kCall,           // [nil, b arguments] -> result of calls[a] (written into the nil slot)
  kArray,          // [b elements] -> a new array of them
  kBlock,          // push a new code block of protos[a], capturing its outer locals
  kPop,            // drop the top
  kDup,            // [x] -> x, x
  kDup2,           // [x, y] -> x, y, x, y
  kAdd,            // [x, y] -> x + y (numbers, text concatenation, date + days)
  kSubtract,       // [x, y] -> x - y (text: trailing blanks of x moved to the end)
  kMultiply,       // [x, y] -> x * y
  kDivide,         // [x, y] -> x / y (by zero: 0, or kZeroDivision when strict)
  kModulo,         // [x, y] -> x % y
  kPower,          // [x, y] -> x ^ y
  kNegate,         // [x] -> -x
  kNot,            // [x] -> .NOT. x
  kEqual,          // [x, y] -> x = y (SET EXACT rules for text)
  kExactEqual,     // [x, y] -> x == y
  kNotEqual,       // [x, y] -> .NOT. (x = y)
  kLess,           // [x, y] -> x < y (texts by the collation)
  kLessEqual,      // [x, y] -> x <= y
  kGreater,        // [x, y] -> x > y
  kGreaterEqual,   // [x, y] -> x >= y
  kContains,       // [x, y] -> x $ y (substring, or key of a hash)
  kJump,           // continue at a
  kJumpIfFalse,    // [x] -> ; continue at a when x is .F. (x must be logical)
  kJumpFalseKeep,  // x must be logical: when .F., continue at a leaving it; else pop it
  kJumpTrueKeep,   // x must be logical: when .T., continue at a leaving it; else pop it
  kCheckLogical,   // the top must be logical
  kSelectArea,     // make the work area names[a] current (undone by kRestoreArea, or on error)
  kRestoreArea,    // make the area current before the last kSelectArea current again
  kReturn,         // [x] -> the result of the frame
};

struct Instruction {
  Op op;
  uint16_t b = 0;
  int32_t a = 0;
};

// Where a by-reference argument (@name) is written back after the call.
struct ReferenceTarget {
  uint16_t argument = 0;
  bool local = false;  // a local of the frame (index), else names[index]
  int32_t index = 0;
};

struct CallSite {
  const FunctionEntry* function = nullptr;
  std::vector<ReferenceTarget> references;
};

// A message with by-reference arguments: its name and where they are written back.
struct SendSite {
  int32_t name = 0;  // index into names
  std::vector<ReferenceTarget> references;
};

struct Proto {
  std::vector<Instruction> code;
  int param_count = 0;
  std::vector<int32_t> captures;  // outer frame's locals copied in, after the parameters
  int local_count = 0;            // param_count + captures.size()
  int max_stack = 0;              // operand slots the code needs above its locals
  std::string source;             // a block's text
};

struct Program {
  std::string text;
  std::vector<Proto> protos;  // protos[0] is the expression itself
  std::vector<Value> constants;
  std::vector<std::string> names;
  std::vector<FieldRef> fields;
  std::vector<CallSite> calls;
  std::vector<SendSite> sends;
  WorkAreas* work_areas = nullptr;
  const Registry* registry = nullptr;  // the functions it was compiled against
};

}  // namespace xbase
