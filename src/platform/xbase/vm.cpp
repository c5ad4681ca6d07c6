#include "platform/xbase/vm.h"

#include <cmath>
#include <functional>
#include <new>

#include "platform/xbase/error.h"
#include "platform/xbase/object.h"
#include "platform/xbase/operators.h"
#include "platform/xbase/value_walk.h"
#include "platform/xbase/work_budget.h"

namespace xbase {
namespace {

constexpr size_t kStackSlots = 8192;
constexpr int kMaxSelectedAreas = 32;

struct Machine {
  std::unique_ptr<Value[]> slots;
  size_t top = 0;
  int depth = 0;
};

// Evaluations under way on this thread of text compiled against the safe registry.
thread_local int safe_depth = 0;

Machine& ThisThreadMachine() {
  thread_local Machine machine;
  if (!machine.slots) machine.slots = std::make_unique<Value[]>(kStackSlots);
  return machine;
}

// A function or method call first asks the budget in force for time, and what it answers counts
// against its bytes: a text's bytes, an array's slots.
void CheckWork() {
  if (!TakeWork()) RaiseWorkSpent();
}
void ChargeResult(const Value& value) {
  if (CurrentWorkBudget() == nullptr) return;
  if (value.is_text()) ChargeBytes(value.text().size());
  if (value.is_array()) ChargeBytes(value.array().size() * sizeof(Value));
}

[[noreturn]] void TooDeep() {
  Raise(ErrorCode::kComplexity, "Expression too complex", "evaluation nested deeper than the limit", {}, 1451);
}

// A block made by a compiled expression. It keeps the context object and the variables weakly,
// so that a block stored in that object (an event handler) does not keep it alive for ever.
class CompiledBlock final : public Block {
 public:
  CompiledBlock(std::shared_ptr<const Program> program, size_t proto, std::vector<Value> captured,
                const EvalContext& context)
      : program_(std::move(program)), proto_(proto), captured_(std::move(captured)), variables_(context.variables),
        exact_(context.exact), refused_names_(context.refused_names) {
    if (context.self.is_object()) {
      self_object_ = context.self.object_ref();
    } else {
      self_value_ = context.self;
    }
  }

  Value Call(std::span<const Value> args) const override {
    if (!TakeWork()) RaiseWorkSpent();
    EvalContext context;
    context.variables = variables_.lock();
    context.exact = exact_;
    context.refused_names = refused_names_;
    if (ObjectRef self = self_object_.lock()) {
      context.self = Value::FromObject(std::move(self));
    } else {
      context.self = self_value_;
    }
    Value out;
    Execute(program_, proto_, args, captured_, context, out);
    return out;
  }

  std::string_view source() const override { return program_->protos[proto_].source; }

  void ForEachHeld(const std::function<void(const Value&)>& visit) const override {
    for (const Value& value : captured_) visit(value);
    visit(self_value_);
  }

 private:
  std::vector<Value>* captured_values() override { return &captured_; }

  std::shared_ptr<const Program> program_;
  size_t proto_;
  std::vector<Value> captured_;
  std::weak_ptr<Variables> variables_;
  std::weak_ptr<Object> self_object_;
  Value self_value_;
  bool exact_;
  const std::vector<std::string>* refused_names_;
};

[[noreturn]] void NotLogical(const Value& value) {
  Raise(ErrorCode::kArgument, "Argument error", "conditional", {value}, 1066);
}

Object& ObjectOf(const Value& value, const std::string& message) {
  if (!value.is_object()) Raise(ErrorCode::kNoMethod, "No exported method", UpperName(message), {value}, 1004);
  return value.object();
}

void LoadName(const std::string& name, const EvalContext& context, Value& out) {
  if (context.variables) {
    if (const Value* variable = context.variables->Find(name)) {
      out = *variable;
      return;
    }
  }
  if (context.self.is_object() && context.self.object().HasMember(name)) {
    out = context.self.object().Get(name);
    return;
  }
  Raise(ErrorCode::kNoVariable, "Variable does not exist", UpperName(name), {}, 1003);
}

void StoreName(const std::string& name, const EvalContext& context, const Value& value);

// Writes the by-reference arguments of a call (at `arguments`) back to the caller's locals and
// variables.
void WriteBack(const std::vector<ReferenceTarget>& references, const Value* arguments, Value* locals,
               const Program& program, const EvalContext& context) {
  for (const ReferenceTarget& target : references) {
    const Value& written = arguments[target.argument];
    if (target.local) {
      locals[target.index] = written;
    } else {
      StoreName(program.names[size_t(target.index)], context, written);
    }
  }
}

void StoreName(const std::string& name, const EvalContext& context, const Value& value) {
  if (context.variables && context.variables->Find(name)) {
    context.variables->Set(name, value);
  } else if (context.self.is_object() && context.self.object().HasMember(name)) {
    context.self.object().Assign(name, value);
  } else if (context.variables) {
    context.variables->Set(name, value);
  } else {
    Raise(ErrorCode::kNoVariable, "Variable does not exist", UpperName(name), {value}, 1003);
  }
}

// The element `index` of an array (1-based) or hash.
Value* Element(const Value& container, const Value& index, bool creating_key) {
  if (container.is_array() && index.is_number()) {
    const double position = std::trunc(index.number());
    Array& array = container.array();
    if (!(position >= 1 && position <= double(array.size()))) {
      Raise(ErrorCode::kBound, "Bound error", "array access", {container, index}, 1132);
    }
    return &array[size_t(position) - 1];
  }
  if (container.is_hash() && index.is_text()) {
    Hash& hash = container.hash();
    if (Value* found = hash.Find(index.text())) return found;
    if (!creating_key) Raise(ErrorCode::kBound, "Bound error", "hash access", {container, index}, 1132);
    hash.Set(index.text(), Value());
    return hash.Find(index.text());
  }
  Raise(ErrorCode::kArgument, "Bound error", "array access", {container, index}, 1068);
}

// Releases what dead slots still reference; text buffers stay for the next evaluation.
void ReleaseSlots(Value* slots, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Type type = slots[i].type();
    if (type == Type::kArray || type == Type::kHash || type == Type::kBlock || type == Type::kObject) slots[i].SetNil();
  }
}

}  // namespace

void Execute(const std::shared_ptr<const Program>& program_ref, size_t proto_index, std::span<const Value> args,
             std::span<const Value> captured, const EvalContext& context, Value& out) {
  const Program& program = *program_ref;
  const Proto& proto = program.protos[proto_index];
  Machine& machine = ThisThreadMachine();
  const size_t base = machine.top;
  const size_t frame_size = size_t(proto.local_count) + size_t(proto.max_stack);
  if (machine.depth >= kMaxCallDepth || base + frame_size > kStackSlots) TooDeep();

  Value* const locals = &machine.slots[base];
  Value* const stack = locals + proto.local_count;
  for (int i = 0; i < proto.param_count; ++i) {
    if (size_t(i) < args.size()) {
      locals[i] = args[size_t(i)];
    } else {
      locals[i].SetNil();
    }
  }
  for (size_t i = 0; i < proto.captures.size(); ++i) {
    locals[size_t(proto.param_count) + i] = i < captured.size() ? captured[i] : Value();
  }
  machine.top = base + frame_size;
  ++machine.depth;
  const int safe_step = program.registry == &SafeRegistry() ? 1 : 0;
  safe_depth += safe_step;

  int area_tokens[kMaxSelectedAreas];
  int area_count = 0;
  int sp = 0;
  const Instruction* const code = proto.code.data();
  size_t pc = 0;
  auto unwind = [&] {
    while (area_count > 0) program.work_areas->RestoreArea(area_tokens[--area_count]);
    ReleaseSlots(locals, frame_size);
    machine.top = base;
    --machine.depth;
    safe_depth -= safe_step;
  };
  try {
    for (;;) {
      const Instruction& in = code[pc++];
      switch (in.op) {
        case Op::kNil: stack[sp++].SetNil(); break;
        case Op::kTrue: stack[sp++].SetLogical(true); break;
        case Op::kFalse: stack[sp++].SetLogical(false); break;
        case Op::kConstant: stack[sp++] = program.constants[size_t(in.a)]; break;
        case Op::kLocal: stack[sp++] = locals[in.a]; break;
        case Op::kStoreLocal: locals[in.a] = stack[sp - 1]; break;
        case Op::kField: program.work_areas->ReadField(program.fields[size_t(in.a)], stack[sp++]); break;
        case Op::kStoreField: program.work_areas->WriteField(program.fields[size_t(in.a)], stack[sp - 1]); break;
        case Op::kName: LoadName(program.names[size_t(in.a)], context, stack[sp++]); break;
        case Op::kStoreName: StoreName(program.names[size_t(in.a)], context, stack[sp - 1]); break;
        case Op::kSelf: stack[sp++] = context.self; break;
        case Op::kMember: {
          const std::string& name = program.names[size_t(in.a)];
          Object& object = ObjectOf(stack[sp - 1], name);
          CheckWork();
          // obj:name without parentheses reads a member, or calls a method of that name.
          Value member = object.HasMember(name) || !object.HasMethod(name) ? object.Get(name) : object.Send(name, {});
          stack[sp - 1] = std::move(member);
          break;
        }
        case Op::kStoreMember: {
          const std::string& name = program.names[size_t(in.a)];
          ObjectOf(stack[sp - 2], name).Assign(name, stack[sp - 1]);
          stack[sp - 2] = stack[sp - 1];
          --sp;
          break;
        }
        case Op::kSend: {
          const std::string& name = program.names[size_t(in.a)];
          Value& receiver = stack[sp - in.b - 1];
          CheckWork();
          Value result = ObjectOf(receiver, name).Send(name, std::span<const Value>(stack + sp - in.b, in.b));
          ChargeResult(result);
          receiver = std::move(result);
          sp -= in.b;
          break;
        }
        case Op::kSendRef: {
          const SendSite& site = program.sends[size_t(in.a)];
          const std::string& name = program.names[size_t(site.name)];
          Value& receiver = stack[sp - in.b - 1];
          CheckWork();
          Value result = ObjectOf(receiver, name).SendByRef(name, std::span<Value>(stack + sp - in.b, in.b));
          ChargeResult(result);
          WriteBack(site.references, stack + sp - in.b, locals, program, context);
          receiver = std::move(result);
          sp -= in.b;
          break;
        }
        case Op::kIndex: {
          Value element = *Element(stack[sp - 2], stack[sp - 1], false);
          stack[sp - 2] = std::move(element);
          --sp;
          break;
        }
        case Op::kStoreIndex: {
          RefuseSelfHolding(stack[sp - 3], stack[sp - 1], "array assignment");
          *Element(stack[sp - 3], stack[sp - 2], true) = stack[sp - 1];
          stack[sp - 3] = stack[sp - 1];
          sp -= 2;
          break;
        }
        case Op::kCall: {
          const CallSite& site = program.calls[size_t(in.a)];
          Value& result = stack[sp - in.b - 1];
          Call call(site.function->name, std::span<Value>(stack + sp - in.b, in.b), result, program.work_areas, &context);
          CheckWork();
          site.function->function(call);
          ChargeResult(result);
          WriteBack(site.references, stack + sp - in.b, locals, program, context);
          sp -= in.b;
          break;
        }
        case Op::kArray: {
          if (CurrentWorkBudget() != nullptr) ChargeBytes(size_t(in.b) * sizeof(Value));
          auto array = std::make_shared<Array>(stack + sp - in.b, stack + sp);
          sp -= in.b;
          stack[sp++] = Value::FromArray(std::move(array));
          break;
        }
        case Op::kBlock: {
          const Proto& block = program.protos[size_t(in.a)];
          std::vector<Value> values;
          for (const int32_t local : block.captures) values.push_back(locals[local]);
          stack[sp++] = Value::FromBlock(std::make_shared<CompiledBlock>(program_ref, size_t(in.a), std::move(values), context));
          break;
        }
        case Op::kPop: --sp; break;
        case Op::kDup: stack[sp] = stack[sp - 1]; ++sp; break;
        case Op::kDup2:
          stack[sp] = stack[sp - 2];
          stack[sp + 1] = stack[sp - 1];
          sp += 2;
          break;
        case Op::kAdd: case Op::kSubtract: case Op::kMultiply: case Op::kDivide: case Op::kModulo:
        case Op::kPower: case Op::kEqual: case Op::kExactEqual: case Op::kNotEqual: case Op::kLess:
        case Op::kLessEqual: case Op::kGreater: case Op::kGreaterEqual: case Op::kContains:
          ApplyBinary(in.op, stack[sp - 2], stack[sp - 1], context.exact);
          --sp;
          if ((in.op == Op::kAdd || in.op == Op::kSubtract) && stack[sp - 1].is_text()) ChargeResult(stack[sp - 1]);
          break;
        case Op::kNegate: case Op::kNot: ApplyUnary(in.op, stack[sp - 1]); break;
        case Op::kJump: pc = size_t(in.a); break;
        case Op::kJumpIfFalse: {
          const Value& condition = stack[--sp];
          if (!condition.is_logical()) NotLogical(condition);
          if (!condition.logical()) pc = size_t(in.a);
          break;
        }
        case Op::kJumpFalseKeep: case Op::kJumpTrueKeep: {
          const Value& condition = stack[sp - 1];
          if (!condition.is_logical()) NotLogical(condition);
          if (condition.logical() == (in.op == Op::kJumpTrueKeep)) {
            pc = size_t(in.a);
          } else {
            --sp;
          }
          break;
        }
        case Op::kCheckLogical:
          if (!stack[sp - 1].is_logical()) NotLogical(stack[sp - 1]);
          break;
        case Op::kSelectArea:
          if (area_count == kMaxSelectedAreas) TooDeep();
          area_tokens[area_count] = program.work_areas->SelectArea(program.names[size_t(in.a)]);
          ++area_count;
          break;
        case Op::kRestoreArea: program.work_areas->RestoreArea(area_tokens[--area_count]); break;
        case Op::kReturn:
          out = stack[sp - 1];
          ReleaseSlots(locals, frame_size);
          machine.top = base;
          --machine.depth;
          safe_depth -= safe_step;
          return;
      }
    }
  } catch (const std::bad_alloc&) {
    // Memory ran out while building a value: the run time's error, which guarded steps report.
    unwind();
    RaiseMemoryExhausted();
  } catch (...) {
    unwind();
    throw;
  }
}

bool EvaluatingSafeText() { return safe_depth > 0; }

}  // namespace xbase
