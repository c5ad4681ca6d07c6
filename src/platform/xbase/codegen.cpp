#include "platform/xbase/codegen.h"

#include <algorithm>
#include <map>

#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/operators.h"

namespace xbase {
namespace {

Op BinaryOp(Token token) {
  switch (token) {
    case Token::kPlus: case Token::kPlusAssign: case Token::kIncrement: return Op::kAdd;
    case Token::kMinus: case Token::kMinusAssign: case Token::kDecrement: return Op::kSubtract;
    case Token::kTimes: case Token::kTimesAssign: return Op::kMultiply;
    case Token::kDivide: case Token::kDivideAssign: return Op::kDivide;
    case Token::kModulo: case Token::kModuloAssign: return Op::kModulo;
    case Token::kPower: case Token::kPowerAssign: return Op::kPower;
    case Token::kEqual: return Op::kEqual;
    case Token::kExactEqual: return Op::kExactEqual;
    case Token::kNotEqual: return Op::kNotEqual;
    case Token::kLess: return Op::kLess;
    case Token::kLessEqual: return Op::kLessEqual;
    case Token::kGreater: return Op::kGreater;
    case Token::kGreaterEqual: return Op::kGreaterEqual;
    default: return Op::kContains;
  }
}

// The locals of the block being generated: its parameters, then values captured from outer
// blocks (copied when the block is created).
struct Scope {
  Scope* outer = nullptr;
  size_t proto_index = 0;
  std::vector<std::string> locals;
};

class Generator {
 public:
  Generator(Program& program, const CompileOptions& options)
      : program_(program),
        registry_(*options.registry),
        work_areas_(options.work_areas),
        refused_names_(options.refused_names) {}

  void GenerateMain(const Node& root) {
    program_.protos.emplace_back();
    GenerateProto(0, root, nullptr, {});
  }

 private:
  void GenerateProto(size_t proto_index, const Node& body, Scope* outer, const std::vector<std::string>& params) {
    Scope scope;
    scope.outer = outer;
    scope.locals = params;
    Scope* saved_scope = scope_;
    const size_t saved_proto = proto_index_;
    const int saved_depth = depth_, saved_max = max_depth_;
    scope_ = &scope;
    proto_index_ = proto_index;
    depth_ = max_depth_ = 0;
    program_.protos[proto_index].param_count = static_cast<int>(params.size());
    scope.proto_index = proto_index;
    Expr(body);
    Emit(Op::kReturn);
    Proto& done = program_.protos[proto_index];  // the vector may have grown
    done.local_count = static_cast<int>(scope.locals.size());
    done.max_stack = max_depth_ + 2;
    scope_ = saved_scope;
    proto_index_ = saved_proto;
    depth_ = saved_depth;
    max_depth_ = saved_max;
  }

  Proto& proto() { return program_.protos[proto_index_]; }

  int Emit(Op op, int a = 0, int b = 0) {
    proto().code.push_back(Instruction{op, static_cast<uint16_t>(b), a});
    depth_ += StackEffect(op, b);
    max_depth_ = std::max(max_depth_, depth_);
    return static_cast<int>(proto().code.size()) - 1;
  }

  static int StackEffect(Op op, int b) {
    switch (op) {
      case Op::kNil: case Op::kTrue: case Op::kFalse: case Op::kConstant: case Op::kLocal: case Op::kField:
      case Op::kName: case Op::kSelf: case Op::kBlock: case Op::kDup:
        return 1;
      case Op::kDup2: return 2;
      case Op::kSend: case Op::kSendRef: case Op::kCall: return -b;
      case Op::kArray: return 1 - b;
      case Op::kStoreIndex: return -2;
      case Op::kStoreLocal: case Op::kStoreField: case Op::kStoreName: case Op::kMember: case Op::kNegate:
      case Op::kNot: case Op::kJump: case Op::kCheckLogical: case Op::kSelectArea: case Op::kRestoreArea:
        return 0;
      default:
        return -1;  // binary operators, kStoreMember, kIndex, kPop, jumps that pop, kReturn
    }
  }

  void Patch(int instruction) { proto().code[size_t(instruction)].a = static_cast<int32_t>(proto().code.size()); }

  int Constant(const Value& value) {
    program_.constants.push_back(value);
    return static_cast<int>(program_.constants.size()) - 1;
  }

  int Name(const std::string& name) {
    auto [it, added] = name_index_.emplace(name, static_cast<int>(program_.names.size()));
    if (added) {
      if (refused_names_ != nullptr) {
        const std::string upper = UpperName(name);
        if (std::find(refused_names_->begin(), refused_names_->end(), upper) != refused_names_->end()) {
          Raise(ErrorCode::kNoVarMethod, "Name not allowed here", name, {}, kRefusedNameSubCode);
        }
      }
      program_.names.push_back(name);
    }
    return it->second;
  }

  int Field(const FieldRef& field) {
    program_.fields.push_back(field);
    return static_cast<int>(program_.fields.size()) - 1;
  }

  int ResolveLocal(Scope* scope, const std::string& name) {
    if (scope == nullptr) return -1;
    NameEqual equal;
    for (size_t i = 0; i < scope->locals.size(); ++i) {
      if (equal(scope->locals[i], name)) return static_cast<int>(i);
    }
    const int outer = ResolveLocal(scope->outer, name);
    if (outer < 0) return -1;
    program_.protos[scope->proto_index].captures.push_back(outer);
    scope->locals.push_back(name);
    return static_cast<int>(scope->locals.size()) - 1;
  }

  // Folds a literal or an operator over constants into `out`; false when it cannot.
  bool Fold(const Node& node, Value& out) const {
    switch (node.kind) {
      case NodeKind::kNil: out.SetNil(); return true;
      case NodeKind::kLogical: out.SetLogical(node.logical); return true;
      case NodeKind::kNumber: out.SetNumber(node.number, node.decimals); return true;
      case NodeKind::kText: out.SetText(node.text); return true;
      case NodeKind::kUnary: {
        const Op op = node.token == Token::kNot ? Op::kNot : Op::kNegate;
        if (!Fold(*node.children[0], out)) return false;
        if (node.token == Token::kPlus) return out.is_number();
        return Attempt([&] { ApplyUnary(op, out); });
      }
      case NodeKind::kBinary: {
        const Op op = BinaryOp(node.token);
        Value right;
        if (!IsFoldable(op) || !Fold(*node.children[0], out) || !Fold(*node.children[1], right)) return false;
        return Attempt([&] { ApplyBinary(op, out, right, false); });
      }
      default:
        return false;
    }
  }

  template <class F>
  static bool Attempt(F&& apply) {
    try {
      apply();
      return true;
    } catch (const Error&) {
      return false;  // left for the evaluator, which raises it with the run-time frames
    }
  }

  void Expr(const Node& node) {
    Value folded;
    if ((node.kind == NodeKind::kUnary || node.kind == NodeKind::kBinary) && Fold(node, folded)) {
      Emit(Op::kConstant, Constant(folded));
      return;
    }
    switch (node.kind) {
      case NodeKind::kNil: Emit(Op::kNil); break;
      case NodeKind::kLogical: Emit(node.logical ? Op::kTrue : Op::kFalse); break;
      case NodeKind::kNumber: case NodeKind::kText: Fold(node, folded); Emit(Op::kConstant, Constant(folded)); break;
      case NodeKind::kName: case NodeKind::kAliasField: case NodeKind::kSelfMember: Load(node); break;
      case NodeKind::kAliasExpr: {
        NeedWorkAreas(node.alias);
        Emit(Op::kSelectArea, Name(node.alias));
        // Inside alias->(...) plain names are fields of that area.
        const std::string saved_alias = current_alias_;
        current_alias_ = node.alias;
        Expr(*node.children[0]);
        current_alias_ = saved_alias;
        Emit(Op::kRestoreArea);
        break;
      }
      case NodeKind::kMember:
        Expr(*node.children[0]);
        Emit(Op::kMember, Name(node.text));
        break;
      case NodeKind::kSend: {
        Expr(*node.children[0]);
        SendSite site;
        site.name = Name(node.text);
        for (size_t i = 1; i < node.children.size(); ++i) {
          const Node& argument = *node.children[i];
          Argument(argument);
          if (argument.kind == NodeKind::kReference) {
            const int local = ResolveLocal(scope_, argument.text);
            site.references.push_back(ReferenceTarget{static_cast<uint16_t>(i - 1), local >= 0,
                                                      local >= 0 ? local : Name(argument.text)});
          }
        }
        if (site.references.empty()) {
          Emit(Op::kSend, site.name, static_cast<int>(node.children.size() - 1));
        } else {
          program_.sends.push_back(std::move(site));
          Emit(Op::kSendRef, static_cast<int>(program_.sends.size()) - 1, static_cast<int>(node.children.size() - 1));
        }
        break;
      }
      case NodeKind::kIndex:
        Expr(*node.children[0]);
        Expr(*node.children[1]);
        Emit(Op::kIndex);
        break;
      case NodeKind::kCall: CallFunction(node); break;
      case NodeKind::kReference: lexical_error("'@' is allowed only before an argument", node); break;
      case NodeKind::kArray:
        for (const NodePtr& child : node.children) Expr(*child);
        Emit(Op::kArray, 0, static_cast<int>(node.children.size()));
        break;
      case NodeKind::kBlock: {
        const size_t index = program_.protos.size();
        program_.protos.emplace_back();
        program_.protos[index].source = node.source;
        GenerateProto(index, *node.children[0], scope_, node.params);
        Emit(Op::kBlock, static_cast<int>(index));
        break;
      }
      case NodeKind::kUnary:
        Expr(*node.children[0]);
        if (node.token == Token::kNot) Emit(Op::kNot);
        if (node.token == Token::kMinus) Emit(Op::kNegate);
        if (node.token == Token::kPlus) {
          Emit(Op::kConstant, Constant(Value::Integer(0)));
          Emit(Op::kAdd);  // unary plus checks for a number
        }
        break;
      case NodeKind::kBinary:
        Expr(*node.children[0]);
        Expr(*node.children[1]);
        Emit(BinaryOp(node.token));
        break;
      case NodeKind::kAnd: case NodeKind::kOr: {
        Expr(*node.children[0]);
        const int jump = Emit(node.kind == NodeKind::kAnd ? Op::kJumpFalseKeep : Op::kJumpTrueKeep);
        Expr(*node.children[1]);
        Emit(Op::kCheckLogical);
        Patch(jump);
        break;
      }
      case NodeKind::kIif: {
        Expr(*node.children[0]);
        const int to_else = Emit(Op::kJumpIfFalse);
        Expr(*node.children[1]);
        const int to_end = Emit(Op::kJump);
        --depth_;  // the else branch starts where the then branch did
        Patch(to_else);
        Expr(*node.children[2]);
        Patch(to_end);
        break;
      }
      case NodeKind::kAssign: Assign(node); break;
      case NodeKind::kPreIncrement: case NodeKind::kPostIncrement: Increment(node); break;
      case NodeKind::kList:
        for (size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) Emit(Op::kPop);
          Expr(*node.children[i]);
        }
        break;
    }
  }

  [[noreturn]] void lexical_error(std::string_view detail, const Node& node) {
    Raise(ErrorCode::kSyntax, "Syntax error", std::string(detail) + " at position " + std::to_string(node.position),
          {Value::Text(program_.text)}, 1449);
  }

  void NeedWorkAreas(const std::string& alias) {
    if (work_areas_ == nullptr) Raise(ErrorCode::kNoAlias, "Alias does not exist", UpperName(alias), {}, 1002);
  }

  // The field a name or alias->name stands for, if it is one.
  bool FindField(const Node& node, FieldRef& field) {
    if (node.kind == NodeKind::kName) {
      return work_areas_ != nullptr && work_areas_->FindField(current_alias_, node.text, field);
    }
    const std::string alias = UpperName(node.alias);
    if (alias == "M" || alias == "MEMVAR") return false;
    NeedWorkAreas(node.alias);
    if (work_areas_->FindField(alias == "FIELD" ? std::string_view(current_alias_) : std::string_view(node.alias),
                               node.text, field)) {
      return true;
    }
    Raise(ErrorCode::kNoVariable, "Variable does not exist", node.alias + "->" + node.text, {}, 1003);
  }

  void Load(const Node& node) {
    if (node.kind == NodeKind::kSelfMember) {
      Emit(Op::kSelf);
      Emit(Op::kMember, Name(node.text));
      return;
    }
    const int local = node.kind == NodeKind::kName ? ResolveLocal(scope_, node.text) : -1;
    FieldRef field;
    if (local >= 0) {
      Emit(Op::kLocal, local);
    } else if (FindField(node, field)) {
      Emit(Op::kField, Field(field));
    } else if (node.kind == NodeKind::kName && UpperName(node.text) == "OSELF") {
      Emit(Op::kSelf);
    } else {
      Emit(Op::kName, Name(node.text));
    }
  }

  // Emits the store of the value on top into a name-like target (the value stays on top).
  void StoreSimple(const Node& node) {
    if (node.kind == NodeKind::kSelfMember) return;  // handled by the callers
    const int local = node.kind == NodeKind::kName ? ResolveLocal(scope_, node.text) : -1;
    FieldRef field;
    if (local >= 0) {
      Emit(Op::kStoreLocal, local);
    } else if (FindField(node, field)) {
      Emit(Op::kStoreField, Field(field));
    } else if (node.kind == NodeKind::kName && UpperName(node.text) == "OSELF") {
      lexical_error("cannot assign to oSelf", node);
    } else {
      Emit(Op::kStoreName, Name(node.text));
    }
  }

  // target op= value, or target := value when op is kAssign. `value` null means the number 1.
  void Update(const Node& target, Token token, const Node* value) {
    const bool plain = token == Token::kAssign;
    auto push_value = [&] {
      if (value) {
        Expr(*value);
      } else {
        Emit(Op::kConstant, Constant(Value::Integer(1)));
      }
    };
    if (target.kind == NodeKind::kMember || target.kind == NodeKind::kSelfMember) {
      if (target.kind == NodeKind::kMember) {
        Expr(*target.children[0]);
      } else {
        Emit(Op::kSelf);
      }
      const int name = Name(target.text);
      if (!plain) {
        Emit(Op::kDup);
        Emit(Op::kMember, name);
      }
      push_value();
      if (!plain) Emit(BinaryOp(token));
      Emit(Op::kStoreMember, name);
    } else if (target.kind == NodeKind::kIndex) {
      Expr(*target.children[0]);
      Expr(*target.children[1]);
      if (!plain) {
        Emit(Op::kDup2);
        Emit(Op::kIndex);
      }
      push_value();
      if (!plain) Emit(BinaryOp(token));
      Emit(Op::kStoreIndex);
    } else {
      if (!plain) Load(target);
      push_value();
      if (!plain) Emit(BinaryOp(token));
      StoreSimple(target);
    }
  }

  void Assign(const Node& node) { Update(*node.children[0], node.token, node.children[1].get()); }

  void Increment(const Node& node) {
    Update(*node.children[0], node.token, nullptr);
    if (node.kind == NodeKind::kPostIncrement) {
      // The old value: the new one with the step taken back (numbers and dates alike).
      Emit(Op::kConstant, Constant(Value::Integer(1)));
      Emit(node.token == Token::kIncrement ? Op::kSubtract : Op::kAdd);
    }
  }

  void Argument(const Node& node) {
    if (node.kind == NodeKind::kReference) {
      Node name;
      name.kind = NodeKind::kName;
      name.text = node.text;
      Load(name);
    } else {
      Expr(node);
    }
  }

  void CallFunction(const Node& node) {
    const FunctionEntry* entry = registry_.Find(node.text);
    if (entry == nullptr) Raise(ErrorCode::kNoFunction, "Undefined function", UpperName(node.text), {}, 1001);
    const size_t count = node.children.size();
    if (entry->arity != kVariadic && count > size_t(entry->arity)) {
      lexical_error("too many arguments for " + entry->name + "()", node);
    }
    CallSite site;
    site.function = entry;
    Emit(Op::kNil);
    for (size_t i = 0; i < count; ++i) {
      const Node& argument = *node.children[i];
      Argument(argument);
      if (argument.kind == NodeKind::kReference) {
        const int local = ResolveLocal(scope_, argument.text);
        site.references.push_back(ReferenceTarget{static_cast<uint16_t>(i), local >= 0,
                                                  local >= 0 ? local : Name(argument.text)});
      }
    }
    program_.calls.push_back(std::move(site));
    Emit(Op::kCall, static_cast<int>(program_.calls.size()) - 1, static_cast<int>(count));
  }

  Program& program_;
  const Registry& registry_;
  WorkAreas* work_areas_;
  const std::vector<std::string>* refused_names_;
  Scope* scope_ = nullptr;
  size_t proto_index_ = 0;
  int depth_ = 0;
  int max_depth_ = 0;
  std::map<std::string, int> name_index_;
  std::string current_alias_;  // "" = the current area
};

}  // namespace

std::shared_ptr<Program> Generate(const Node& root, std::string_view text, const CompileOptions& options) {
  auto program = std::make_shared<Program>();
  program->text = std::string(text);
  program->work_areas = options.work_areas;
  program->registry = options.registry;
  Generator(*program, options).GenerateMain(root);
  return program;
}

}  // namespace xbase
