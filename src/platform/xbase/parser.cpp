#include "platform/xbase/parser.h"

#include <algorithm>

#include "platform/xbase/error.h"
#include "platform/xbase/lexer.h"
#include "platform/xbase/names.h"

namespace xbase {
namespace {

// Binary operators, loosest first. .NOT. sits between .AND. and the comparisons; unary minus
// binds tighter than ^, so -2^2 is 4.
struct BinaryOperator {
  Token token;
  int precedence;
};

constexpr BinaryOperator kBinaryOperators[] = {
    {Token::kOr, 1},         {Token::kAnd, 2},
    {Token::kEqual, 4},      {Token::kExactEqual, 4}, {Token::kNotEqual, 4}, {Token::kLess, 4},
    {Token::kLessEqual, 4},  {Token::kGreater, 4},    {Token::kGreaterEqual, 4}, {Token::kDollar, 4},
    {Token::kPlus, 5},       {Token::kMinus, 5},
    {Token::kTimes, 6},      {Token::kDivide, 6},     {Token::kModulo, 6},
    {Token::kPower, 7},
};
constexpr int kNotPrecedence = 3;

int PrecedenceOf(Token token) {
  for (const BinaryOperator& op : kBinaryOperators) {
    if (op.token == token) return op.precedence;
  }
  return 0;
}

bool IsAssignment(Token token) {
  return token == Token::kAssign || token == Token::kPlusAssign || token == Token::kMinusAssign ||
         token == Token::kTimesAssign || token == Token::kDivideAssign || token == Token::kModuloAssign ||
         token == Token::kPowerAssign;
}

bool IsAssignable(const Node& node) {
  return node.kind == NodeKind::kName || node.kind == NodeKind::kAliasField || node.kind == NodeKind::kSelfMember ||
         node.kind == NodeKind::kMember || node.kind == NodeKind::kIndex;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : lexer_(text) { lexer_.Next(); }

  // expression := list end-of-text
  NodePtr ParseAll() {
    NodePtr list = ParseList(Token::kEnd);
    if (lexer_.token() != Token::kEnd) Unexpected();
    return list;
  }

 private:
  // list := assignment { "," assignment }
  NodePtr ParseList(Token closing) {
    NodePtr first = ParseAssignment();
    if (lexer_.token() != Token::kComma) return first;
    NodePtr list = NewNode(NodeKind::kList);
    Adopt(*list, std::move(first));
    while (lexer_.token() == Token::kComma) {
      lexer_.Next();
      if (lexer_.token() == closing) Unexpected();
      Adopt(*list, ParseAssignment());
    }
    return list;
  }

  // assignment := binary(1) [ (":=" | "+=" | "-=" | "*=" | "/=" | "%=" | "^=") assignment ]
  NodePtr ParseAssignment() {
    NestingGuard guard(*this);
    NodePtr target = ParseBinary(1);
    if (!IsAssignment(lexer_.token())) return target;
    if (!IsAssignable(*target)) lexer_.Fail("cannot assign to this expression");
    NodePtr node = NewNode(NodeKind::kAssign);
    node->token = lexer_.token();
    lexer_.Next();
    Adopt(*node, std::move(target));
    Adopt(*node, ParseAssignment());
    return node;
  }

  // binary(p) := [ (".NOT." | "!") ] unary { operator-of-precedence>=p binary(precedence+1) }
  NodePtr ParseBinary(int min_precedence) {
    NestingGuard guard(*this);
    NodePtr left;
    if (lexer_.token() == Token::kNot) {
      left = NewNode(NodeKind::kUnary);
      left->token = Token::kNot;
      lexer_.Next();
      Adopt(*left, ParseBinary(std::max(min_precedence, kNotPrecedence + 1)));
    } else {
      left = ParseUnary();
    }
    for (;;) {
      const Token token = lexer_.token();
      const int precedence = PrecedenceOf(token);
      if (precedence == 0 || precedence < min_precedence) return left;
      lexer_.Next();
      NodePtr right = ParseBinary(precedence + 1);
      NodePtr node = NewNode(token == Token::kAnd ? NodeKind::kAnd : token == Token::kOr ? NodeKind::kOr : NodeKind::kBinary);
      node->token = token;
      Adopt(*node, std::move(left));
      Adopt(*node, std::move(right));
      left = std::move(node);
    }
  }

  // unary := ("-" | "+" | ".NOT." | "!") unary | ("++" | "--") unary | postfix
  NodePtr ParseUnary() {
    NestingGuard guard(*this);
    const Token token = lexer_.token();
    if (token == Token::kMinus || token == Token::kPlus || token == Token::kNot) {
      NodePtr node = NewNode(NodeKind::kUnary);
      node->token = token;
      lexer_.Next();
      Adopt(*node, ParseUnary());
      return node;
    }
    if (token == Token::kIncrement || token == Token::kDecrement) {
      NodePtr node = NewNode(NodeKind::kPreIncrement);
      node->token = token;
      lexer_.Next();
      NodePtr target = ParseUnary();
      if (!IsAssignable(*target)) lexer_.Fail("cannot increment this expression");
      Adopt(*node, std::move(target));
      return node;
    }
    return ParsePostfix(ParsePrimary());
  }

  // postfix := primary { "[" list "]" | ":" name [ "(" arguments ")" ] | "++" | "--" }
  NodePtr ParsePostfix(NodePtr node) {
    for (;;) {
      const Token token = lexer_.token();
      if (token == Token::kLeftBracket) {
        lexer_.Next();
        // a[i, j] is a[i][j]
        for (;;) {
          NestingGuard guard(*this);
          NodePtr index = NewNode(NodeKind::kIndex);
          Adopt(*index, std::move(node));
          Adopt(*index, ParseAssignment());
          node = std::move(index);
          if (lexer_.token() != Token::kComma) break;
          lexer_.Next();
        }
        Expect(Token::kRightBracket, "']'");
      } else if (token == Token::kColon) {
        lexer_.Next();
        const std::string name = ExpectName();
        NodePtr send = NewNode(lexer_.token() == Token::kLeftParen ? NodeKind::kSend : NodeKind::kMember);
        send->text = name;
        Adopt(*send, std::move(node));
        if (send->kind == NodeKind::kSend) ParseArguments(*send);
        node = std::move(send);
      } else if (token == Token::kIncrement || token == Token::kDecrement) {
        if (!IsAssignable(*node)) lexer_.Fail("cannot increment this expression");
        NodePtr increment = NewNode(NodeKind::kPostIncrement);
        increment->token = token;
        lexer_.Next();
        Adopt(*increment, std::move(node));
        node = std::move(increment);
      } else {
        return node;
      }
    }
  }

  // primary := number | string | ".T." | ".F." | "NIL" | "(" list ")" | array | block
  //          | ":" name [ "(" arguments ")" ] | name [ "(" arguments ")" ]
  //          | name "->" ( name | "(" list ")" )
  NodePtr ParsePrimary() {
    NestingGuard guard(*this);
    NodePtr node;
    switch (lexer_.token()) {
      case Token::kNumber:
        node = NewNode(NodeKind::kNumber);
        node->number = lexer_.number();
        node->decimals = lexer_.decimals();
        lexer_.Next();
        return node;
      case Token::kString:
        node = NewNode(NodeKind::kText);
        node->text = lexer_.lexeme();
        lexer_.Next();
        return node;
      case Token::kTrue:
      case Token::kFalse:
        node = NewNode(NodeKind::kLogical);
        node->logical = lexer_.token() == Token::kTrue;
        lexer_.Next();
        return node;
      case Token::kLeftParen: {
        lexer_.Next();
        node = ParseList(Token::kRightParen);
        Expect(Token::kRightParen, "')'");
        return node;
      }
      case Token::kLeftBrace:
        return ParseBrace();
      case Token::kColon: {
        lexer_.Next();
        const std::string name = ExpectName();
        if (lexer_.token() == Token::kLeftParen) {
          node = NewNode(NodeKind::kSend);
          node->text = name;
          NodePtr self = NewNode(NodeKind::kName);
          self->text = "oSelf";
          Adopt(*node, std::move(self));
          ParseArguments(*node);
        } else {
          node = NewNode(NodeKind::kSelfMember);
          node->text = name;
        }
        return node;
      }
      case Token::kName:
        return ParseName();
      default:
        Unexpected();
    }
  }

  // name-primary := "NIL" | name "->" ( name | "(" list ")" ) | name "(" arguments ")" | name
  //   IIF and IF calls take exactly three arguments and evaluate one branch.
  NodePtr ParseName() {
    std::string name = lexer_.lexeme();
    const size_t position = lexer_.position();
    lexer_.Next();
    const std::string upper = UpperName(name);
    if (upper == "NIL") return NewNode(NodeKind::kNil);
    if (lexer_.token() == Token::kArrow) {
      lexer_.Next();
      if (lexer_.token() == Token::kLeftParen) {
        NodePtr node = NewNode(NodeKind::kAliasExpr);
        node->alias = name;
        lexer_.Next();
        Adopt(*node, ParseList(Token::kRightParen));
        Expect(Token::kRightParen, "')'");
        return node;
      }
      NodePtr node = NewNode(NodeKind::kAliasField);
      node->alias = name;
      node->text = ExpectName();
      return node;
    }
    if (lexer_.token() != Token::kLeftParen) {
      NodePtr node = NewNode(NodeKind::kName);
      node->text = std::move(name);
      node->position = position;
      return node;
    }
    NodePtr node = NewNode(NodeKind::kCall);
    node->text = std::move(name);
    node->position = position;
    ParseArguments(*node);
    if (upper == "IIF" || upper == "IF") {
      if (node->children.size() != 3) lexer_.Fail(upper + "() takes three arguments");
      node->kind = NodeKind::kIif;
    }
    return node;
  }

  // arguments := [ argument ] { "," [ argument ] }     argument := "@" name | assignment
  void ParseArguments(Node& call) {
    Expect(Token::kLeftParen, "'('");
    if (lexer_.token() == Token::kRightParen) {
      lexer_.Next();
      return;
    }
    for (;;) {
      NestingGuard guard(*this);
      if (lexer_.token() == Token::kComma || lexer_.token() == Token::kRightParen) {
        Adopt(call, NewNode(NodeKind::kNil));  // an omitted argument
      } else if (lexer_.token() == Token::kAt) {
        lexer_.Next();
        NodePtr reference = NewNode(NodeKind::kReference);
        reference->text = ExpectName();
        Adopt(call, std::move(reference));
      } else {
        Adopt(call, ParseAssignment());
      }
      if (lexer_.token() == Token::kRightParen) break;
      Expect(Token::kComma, "',' or ')'");
    }
    lexer_.Next();
  }

  // array := "{" [ assignment { "," assignment } ] "}"
  // block := "{" "|" [ name { "," name } ] "|" [ list ] "}"
  NodePtr ParseBrace() {
    const size_t start = lexer_.position() - 1;
    lexer_.Next();
    if (lexer_.token() == Token::kBar) {
      NodePtr block = NewNode(NodeKind::kBlock);
      lexer_.Next();
      if (lexer_.token() != Token::kBar) {
        block->params.push_back(ExpectName());
        while (lexer_.token() == Token::kComma) {
          lexer_.Next();
          block->params.push_back(ExpectName());
        }
      }
      if (lexer_.token() != Token::kBar) Expect(Token::kBar, "',' or '|'");
      lexer_.Next();
      // An empty body, {|| }, gives NIL.
      Adopt(*block, lexer_.token() == Token::kRightBrace ? NewNode(NodeKind::kNil) : ParseList(Token::kRightBrace));
      if (lexer_.token() != Token::kRightBrace) Expect(Token::kRightBrace, "'}'");
      block->source = std::string(lexer_.text().substr(start, lexer_.position() - start));
      lexer_.Next();
      return block;
    }
    NodePtr array = NewNode(NodeKind::kArray);
    if (lexer_.token() == Token::kRightBrace) {
      lexer_.Next();
      return array;
    }
    for (;;) {
      Adopt(*array, ParseAssignment());
      if (lexer_.token() == Token::kRightBrace) break;
      Expect(Token::kComma, "',' or '}'");
    }
    lexer_.Next();
    return array;
  }

  std::string ExpectName() {
    if (lexer_.token() != Token::kName) lexer_.Fail("expected a name, found " + Found());
    std::string name = lexer_.lexeme();
    lexer_.Next();
    return name;
  }

  void Expect(Token token, std::string_view what) {
    if (lexer_.token() != token) lexer_.Fail("expected " + std::string(what) + ", found " + Found());
    lexer_.Next();
  }

  [[noreturn]] void Unexpected() { lexer_.Fail("unexpected " + Found()); }

  std::string Found() const { return DescribeToken(lexer_.token(), lexer_.lexeme()); }

  NodePtr NewNode(NodeKind kind) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->position = lexer_.position();
    return node;
  }

  void Adopt(Node& parent, NodePtr child) {
    parent.depth = std::max(parent.depth, child->depth + 1);
    if (parent.depth > kMaxTreeDepth) Complexity();
    parent.children.push_back(std::move(child));
  }

  [[noreturn]] void Complexity() {
    Raise(ErrorCode::kComplexity, "Expression too complex", "nesting deeper than the limit",
          {Value::Text(lexer_.text())}, 1450);
  }

  // Counts the parsing functions active at once.
  class NestingGuard {
   public:
    explicit NestingGuard(Parser& parser) : parser_(parser) {
      if (++parser_.nesting_ > kMaxNesting * 4) parser_.Complexity();
    }
    ~NestingGuard() { --parser_.nesting_; }

   private:
    Parser& parser_;
  };

  Lexer lexer_;
  int nesting_ = 0;
};

}  // namespace

NodePtr Parse(std::string_view text) { return Parser(text).ParseAll(); }

}  // namespace xbase
