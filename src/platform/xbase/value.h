#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace xbase {

class Object;
class Block;
class Hash;
class Value;

using Array = std::vector<Value>;
using ArrayRef = std::shared_ptr<Array>;
using HashRef = std::shared_ptr<Hash>;
using BlockRef = std::shared_ptr<const Block>;
using ObjectRef = std::shared_ptr<Object>;

// The kinds of value of the run time. ValType() letters in brackets.
enum class Type : uint8_t {
  kNil,        // U
  kText,       // C: code-page-1252 bytes
  kNumber,     // N: a double with the decimals Str() shows
  kDate,       // D: a day number, or the empty date
  kLogical,    // L
  kArray,      // A: shared by reference, elements of any kind
  kHash,       // H: ordered, text keys compared exactly
  kTimestamp,  // T: a day and the milliseconds into it
  kBlock,      // B: a compiled callable with parameters
  kObject,     // O: an object with named members
};

// A calendar day as its Julian day number; 0 is the empty date, which sorts before every day.
struct Date {
  int32_t julian = 0;
  bool empty() const { return julian == 0; }
  friend bool operator==(Date, Date) = default;
  friend auto operator<=>(Date, Date) = default;
};

// A moment as Julian day * 86'400'000 + milliseconds into the day; 0 is the empty timestamp.
struct Timestamp {
  int64_t millis = 0;
  bool empty() const { return millis == 0; }
  friend bool operator==(Timestamp, Timestamp) = default;
  friend auto operator<=>(Timestamp, Timestamp) = default;
};

// One value of the run time. Scalars (nil, number, date, logical, timestamp) copy without
// touching the heap; a text owns its bytes (assigning over a text reuses its buffer); arrays,
// hashes, blocks and objects are shared references: copying the value shares the container.
class Value {
 public:
  Value() = default;
  // Copies carry a text's bytes only when the value is a text, so a slot that once held a long
  // text keeps its buffer for the next one.
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  // Releasing deeply nested arrays, hashes and blocks (through their captured values) neither
  // recurses once per level nor allocates, so it is safe when memory has run out.
  ~Value();
  static Value Nil() { return Value(); }
  static Value Text(std::string_view text);
  static Value Text(std::string&& text);
  static Value Text(const char* text) { return Text(std::string_view(text)); }
  // decimals: the digits Str() shows after the point; width: the whole width Str() uses (0 =
  // the default of at least ten integer digits, plus the point and decimals).
  static Value Number(double number, int decimals = 0, int width = 0);
  static Value Integer(int64_t number, int width = 0) { return Number(double(number), 0, width); }
  static Value FromDate(Date date);
  static Value Logical(bool logical);
  static Value FromTimestamp(Timestamp timestamp);
  static Value FromArray(ArrayRef array);
  static Value NewArray(size_t size = 0);
  static Value FromHash(HashRef hash);
  static Value NewHash();
  static Value FromBlock(BlockRef block);
  static Value FromObject(ObjectRef object);

  Type type() const { return type_; }
  bool is_nil() const { return type_ == Type::kNil; }
  bool is_text() const { return type_ == Type::kText; }
  bool is_number() const { return type_ == Type::kNumber; }
  bool is_date() const { return type_ == Type::kDate; }
  bool is_logical() const { return type_ == Type::kLogical; }
  bool is_array() const { return type_ == Type::kArray; }
  bool is_hash() const { return type_ == Type::kHash; }
  bool is_timestamp() const { return type_ == Type::kTimestamp; }
  bool is_block() const { return type_ == Type::kBlock; }
  bool is_object() const { return type_ == Type::kObject; }

  // Accessors require the matching type (asserted); the typed readers in convert.h raise instead.
  const std::string& text() const;
  double number() const;
  int decimals() const { return decimals_; }
  int width() const { return width_; }
  Date date() const;
  bool logical() const;
  Timestamp timestamp() const;
  Array& array() const;
  ArrayRef array_ref() const;
  Hash& hash() const;
  const Block& block() const;
  BlockRef block_ref() const;
  Object& object() const;
  ObjectRef object_ref() const;

  // In-place setters: the evaluator keeps its slots and reuses a text's buffer.
  void SetNil();
  void SetText(std::string_view text);
  std::string& MutableText();  // makes the value an empty text and hands out its buffer
  std::string& text_buffer();  // requires a text: its bytes, to change in place
  void SetNumber(double number, int decimals = 0, int width = 0);
  void SetDate(Date date);
  void SetLogical(bool logical);
  void SetTimestamp(Timestamp timestamp);

  // The ValType() letter: U C N D L A H T B O.
  char TypeLetter() const;

  // Same type and same value: texts byte for byte, numbers by value, containers and objects by
  // identity. This is the `==` of the language for every type but text under SET EXACT rules.
  bool Identical(const Value& other) const;

 private:
  friend struct ContainerRelease;
  Type type_ = Type::kNil;
  uint8_t decimals_ = 0;
  uint16_t width_ = 0;
  union {
    double number_ = 0;
    int32_t julian_;
    bool logical_;
    int64_t millis_;
  };
  std::string text_;
  std::shared_ptr<void> ref_;  // Array, Hash, Block or Object, by type_
};

// The name of a type for messages: "Character", "Numeric", ...
std::string_view TypeName(Type type);

// An ordered table of values keyed by text. Keys compare exactly (case and blanks count).
// Positions are 1-based as in the language.
class Hash {
 public:
  size_t size() const { return entries_.size(); }
  // nullptr when absent.
  const Value* Find(std::string_view key) const;
  Value* Find(std::string_view key);
  // 0 when absent.
  size_t Position(std::string_view key) const;
  void Set(std::string_view key, const Value& value);
  bool Remove(std::string_view key);
  const std::pair<std::string, Value>& At(size_t position) const { return entries_.at(position - 1); }
  std::pair<std::string, Value>& At(size_t position) { return entries_.at(position - 1); }
  const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }
  HashRef Clone() const { return std::make_shared<Hash>(*this); }

 private:
  friend struct ContainerRelease;
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  void Reindex();
  std::vector<std::pair<std::string, Value>> entries_;
  std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index_;  // key -> 0-based position
};

// A compiled or native callable. Arguments are passed by value; the result is returned.
// Raises xbase::Error on failure.
class Block {
 public:
  virtual ~Block() = default;
  virtual Value Call(std::span<const Value> args) const = 0;
  // The text that compiles back to this block ("{|a| a + 1}"), or "" for a native block.
  virtual std::string_view source() const { return {}; }
  // The values the block keeps (a compiled block's captured variables), for the walks that look
  // for a value holding itself. A native block shows none.
  virtual void ForEachHeld(const std::function<void(const Value&)>& visit) const { (void)visit; }

 private:
  friend struct ContainerRelease;
  // The captured values, which the release of the last reference to the block takes apart
  // the way it takes arrays apart; nullptr when the block keeps none.
  virtual std::vector<Value>* captured_values() { return nullptr; }
};

// A block that runs a C++ callable; lets native code hand a handler to the language.
template <class Callable>
BlockRef MakeNativeBlock(Callable callable) {
  class NativeBlock final : public Block {
   public:
    explicit NativeBlock(Callable c) : callable_(std::move(c)) {}
    Value Call(std::span<const Value> args) const override { return callable_(args); }

   private:
    Callable callable_;
  };
  return std::make_shared<NativeBlock>(std::move(callable));
}

}  // namespace xbase
