#include "platform/xbase/value.h"

#include <cassert>
#include <cstring>

#include "platform/xbase/object.h"
#include "platform/xbase/work_budget.h"

namespace xbase {

// Releases the last reference to an array, hash or block. Dropping a container drops the
// containers inside it (a block's captured values), and so on: done by the destructors, a
// million nested levels would take a million nested calls, and a list of containers still to
// release would have to grow, which fails when memory has run out (and a destructor must not
// fail). So the walk allocates nothing and keeps its way back in the containers it takes
// apart: it empties the current container from its end; entering an element that is a
// container nothing else holds, it moves that container's first element into the slot the
// container leaves in the current one, and keeps the current container in that first slot
// instead. A container emptied down to that slot hands the walk back to its parent.
struct ContainerRelease {
  static bool IsContainer(Type type) { return type == Type::kArray || type == Type::kHash || type == Type::kBlock; }

  // A block's captured values; nullptr for an array or hash, and for a block that keeps none.
  static std::vector<Value>* Captured(const Value& container) {
    if (container.type_ != Type::kBlock) return nullptr;
    return static_cast<Block*>(container.ref_.get())->captured_values();
  }

  static size_t SlotCount(const Value& container) {
    switch (container.type_) {
      case Type::kArray: return static_cast<const Array*>(container.ref_.get())->size();
      case Type::kHash: return static_cast<const Hash*>(container.ref_.get())->entries_.size();
      default: {
        const std::vector<Value>* captured = Captured(container);
        return captured == nullptr ? 0 : captured->size();
      }
    }
  }

  static Value& Slot(Value& container, size_t index) {
    switch (container.type_) {
      case Type::kArray: return (*static_cast<Array*>(container.ref_.get()))[index];
      case Type::kHash: return static_cast<Hash*>(container.ref_.get())->entries_[index].second;
      default: return (*Captured(container))[index];
    }
  }

  static void DropLastSlot(Value& container) {
    switch (container.type_) {
      case Type::kArray: static_cast<Array*>(container.ref_.get())->pop_back(); return;
      case Type::kHash: static_cast<Hash*>(container.ref_.get())->entries_.pop_back(); return;
      default: Captured(container)->pop_back(); return;
    }
  }

  // A container with elements that only this value holds: the walk may take it apart.
  static bool OwnsContainerWithElements(const Value& value) {
    return IsContainer(value.type_) && value.ref_.use_count() == 1 && SlotCount(value) > 0;
  }

  static void Release(Type type, std::shared_ptr<void>& container) noexcept {
    if (container.use_count() != 1) {
      container.reset();  // others still hold it
      return;
    }
    Value current;
    current.type_ = type;
    current.ref_ = std::move(container);
    if (type == Type::kHash) static_cast<Hash*>(current.ref_.get())->index_.clear();
    size_t depth = 0;  // the containers above `current`, each kept in the first slot of the one below
    for (;;) {
      const size_t kept = depth > 0 ? 1 : 0;
      const size_t count = SlotCount(current);
      if (count > kept) {
        Value& last = Slot(current, count - 1);
        if (!OwnsContainerWithElements(last)) {
          DropLastSlot(current);  // a plain value, an object, a shared or empty container
          continue;
        }
        Value inner = std::move(last);
        if (inner.type_ == Type::kHash) static_cast<Hash*>(inner.ref_.get())->index_.clear();
        Value& first = Slot(inner, 0);
        last = std::move(first);
        first = std::move(current);
        current = std::move(inner);
        ++depth;
        continue;
      }
      if (depth == 0) break;
      Value parent = std::move(Slot(current, 0));
      current = std::move(parent);  // drops the emptied container
      --depth;
    }
    current.ref_.reset();  // empty: its destruction releases nothing more
  }
};

Value::~Value() {
  if (ref_ && ContainerRelease::IsContainer(type_)) ContainerRelease::Release(type_, ref_);
}

namespace {

// A copy of a text that needs a buffer larger than the one it goes into counts against the work
// budget in force (the charge may throw std::bad_alloc, before anything changes).
void ChargeTextCopy(const std::string& into, const std::string& from) {
  if (from.size() > into.capacity()) ChargeBytes(from.size());
}

}  // namespace

Value::Value(const Value& other)
    : type_(other.type_), decimals_(other.decimals_), width_(other.width_), ref_(other.ref_) {
  if (other.type_ == Type::kText) ChargeTextCopy(text_, other.text_);
  std::memcpy(&millis_, &other.millis_, sizeof millis_);
  if (other.type_ == Type::kText) text_ = other.text_;
}

Value::Value(Value&& other) noexcept
    : type_(other.type_), decimals_(other.decimals_), width_(other.width_), ref_(std::move(other.ref_)) {
  std::memcpy(&millis_, &other.millis_, sizeof millis_);
  if (other.type_ == Type::kText) text_ = std::move(other.text_);
  other.type_ = Type::kNil;
}

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;
  if (other.type_ == Type::kText) {
    ChargeTextCopy(text_, other.text_);
    text_.assign(other.text_);
  }
  type_ = other.type_;
  decimals_ = other.decimals_;
  width_ = other.width_;
  std::memcpy(&millis_, &other.millis_, sizeof millis_);
  ref_ = other.ref_;
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this == &other) return *this;
  if (other.type_ == Type::kText) text_.swap(other.text_);  // `other` keeps our buffer for reuse
  type_ = other.type_;
  decimals_ = other.decimals_;
  width_ = other.width_;
  std::memcpy(&millis_, &other.millis_, sizeof millis_);
  std::shared_ptr<void> taken = std::move(other.ref_);
  other.type_ = Type::kNil;  // moved from: nil
  // Last: releasing our old container may destroy `other` when it was one of its elements.
  ref_ = std::move(taken);
  return *this;
}

Value Value::Text(std::string_view text) {
  Value value;
  value.SetText(text);
  return value;
}

Value Value::Text(std::string&& text) {
  Value value;
  value.type_ = Type::kText;
  value.text_ = std::move(text);
  return value;
}

Value Value::Number(double number, int decimals, int width) {
  Value value;
  value.SetNumber(number, decimals, width);
  return value;
}

Value Value::FromDate(Date date) {
  Value value;
  value.SetDate(date);
  return value;
}

Value Value::Logical(bool logical) {
  Value value;
  value.SetLogical(logical);
  return value;
}

Value Value::FromTimestamp(Timestamp timestamp) {
  Value value;
  value.SetTimestamp(timestamp);
  return value;
}

Value Value::FromArray(ArrayRef array) {
  assert(array);
  Value value;
  value.type_ = Type::kArray;
  value.ref_ = std::move(array);
  return value;
}

Value Value::NewArray(size_t size) { return FromArray(std::make_shared<Array>(size)); }

Value Value::FromHash(HashRef hash) {
  assert(hash);
  Value value;
  value.type_ = Type::kHash;
  value.ref_ = std::move(hash);
  return value;
}

Value Value::NewHash() { return FromHash(std::make_shared<Hash>()); }

Value Value::FromBlock(BlockRef block) {
  if (!block) return Value();
  Value value;
  value.type_ = Type::kBlock;
  value.ref_ = std::const_pointer_cast<Block>(std::move(block));
  return value;
}

Value Value::FromObject(ObjectRef object) {
  if (!object) return Value();
  Value value;
  value.type_ = Type::kObject;
  value.ref_ = std::static_pointer_cast<void>(std::move(object));
  return value;
}

const std::string& Value::text() const {
  assert(type_ == Type::kText);
  return text_;
}

double Value::number() const {
  assert(type_ == Type::kNumber);
  return number_;
}

Date Value::date() const {
  assert(type_ == Type::kDate);
  return Date{julian_};
}

bool Value::logical() const {
  assert(type_ == Type::kLogical);
  return logical_;
}

Timestamp Value::timestamp() const {
  assert(type_ == Type::kTimestamp);
  return Timestamp{millis_};
}

Array& Value::array() const {
  assert(type_ == Type::kArray);
  return *static_cast<Array*>(ref_.get());
}

ArrayRef Value::array_ref() const {
  assert(type_ == Type::kArray);
  return std::static_pointer_cast<Array>(ref_);
}

Hash& Value::hash() const {
  assert(type_ == Type::kHash);
  return *static_cast<Hash*>(ref_.get());
}

const Block& Value::block() const {
  assert(type_ == Type::kBlock);
  return *static_cast<const Block*>(ref_.get());
}

BlockRef Value::block_ref() const {
  assert(type_ == Type::kBlock);
  return std::static_pointer_cast<const Block>(ref_);
}

Object& Value::object() const {
  assert(type_ == Type::kObject);
  return *static_cast<Object*>(ref_.get());
}

ObjectRef Value::object_ref() const {
  assert(type_ == Type::kObject);
  return std::static_pointer_cast<Object>(ref_);
}

void Value::SetNil() {
  type_ = Type::kNil;
  ref_.reset();
}

void Value::SetText(std::string_view text) {
  type_ = Type::kText;
  ref_.reset();
  text_.assign(text.data(), text.size());
}

std::string& Value::MutableText() {
  type_ = Type::kText;
  ref_.reset();
  text_.clear();
  return text_;
}

std::string& Value::text_buffer() {
  assert(type_ == Type::kText);
  return text_;
}

void Value::SetNumber(double number, int decimals, int width) {
  type_ = Type::kNumber;
  ref_.reset();
  number_ = number;
  decimals_ = static_cast<uint8_t>(decimals < 0 ? 0 : decimals > 30 ? 30 : decimals);
  width_ = static_cast<uint16_t>(width < 0 ? 0 : width > 255 ? 255 : width);
}

void Value::SetDate(Date date) {
  type_ = Type::kDate;
  ref_.reset();
  julian_ = date.julian;
}

void Value::SetLogical(bool logical) {
  type_ = Type::kLogical;
  ref_.reset();
  logical_ = logical;
}

void Value::SetTimestamp(Timestamp timestamp) {
  type_ = Type::kTimestamp;
  ref_.reset();
  millis_ = timestamp.millis;
}

char Value::TypeLetter() const {
  switch (type_) {
    case Type::kNil: return 'U';
    case Type::kText: return 'C';
    case Type::kNumber: return 'N';
    case Type::kDate: return 'D';
    case Type::kLogical: return 'L';
    case Type::kArray: return 'A';
    case Type::kHash: return 'H';
    case Type::kTimestamp: return 'T';
    case Type::kBlock: return 'B';
    case Type::kObject: return 'O';
  }
  return 'U';
}

bool Value::Identical(const Value& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::kNil: return true;
    case Type::kText: return text_ == other.text_;
    case Type::kNumber: return number_ == other.number_;
    case Type::kDate: return julian_ == other.julian_;
    case Type::kLogical: return logical_ == other.logical_;
    case Type::kTimestamp: return millis_ == other.millis_;
    default: return ref_ == other.ref_;
  }
}

std::string_view TypeName(Type type) {
  switch (type) {
    case Type::kNil: return "NIL";
    case Type::kText: return "Character";
    case Type::kNumber: return "Numeric";
    case Type::kDate: return "Date";
    case Type::kLogical: return "Logical";
    case Type::kArray: return "Array";
    case Type::kHash: return "Hash";
    case Type::kTimestamp: return "Timestamp";
    case Type::kBlock: return "Block";
    case Type::kObject: return "Object";
  }
  return "NIL";
}

const Value* Hash::Find(std::string_view key) const {
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : &entries_[found->second].second;
}

Value* Hash::Find(std::string_view key) {
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : &entries_[found->second].second;
}

size_t Hash::Position(std::string_view key) const {
  auto found = index_.find(key);
  return found == index_.end() ? 0 : found->second + 1;
}

void Hash::Set(std::string_view key, const Value& value) {
  if (Value* existing = Find(key)) {
    *existing = value;
    return;
  }
  index_.emplace(std::string(key), entries_.size());
  entries_.emplace_back(std::string(key), value);
}

bool Hash::Remove(std::string_view key) {
  const size_t position = Position(key);
  if (position == 0) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position - 1));
  Reindex();
  return true;
}

void Hash::Reindex() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
}

}  // namespace xbase
