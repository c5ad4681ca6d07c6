#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/names.h"
#include "platform/xbase/value.h"

namespace xbase {

// The declared type of a member. A value of another type assigned to a typed member is converted
// (see ConvertForMember in convert.h): to text by its text form, to a number from a text's
// numeric value, to a date from a text, to a logical from "T", "Y", "S" or ".T." in any case or
// from a number other than 0. kAny members take any value and replace the old one.
enum class MemberType : uint8_t { kAny, kText, kNumber, kDate, kLogical, kArray, kHash, kTimestamp, kBlock, kObject };

using MethodFunction = std::function<Value(Object& self, std::span<const Value> args)>;
// A method whose arguments may be written: what it writes reaches the caller's variables for the
// arguments passed as @name.
using RefMethodFunction = std::function<Value(Object& self, std::span<Value> args)>;
using GetterFunction = std::function<Value(const Object& self)>;
using SetterFunction = std::function<void(Object& self, const Value& converted)>;

// A declared data member: stored in the object (getter empty) or backed by C++ code.
struct MemberInfo {
  std::string name;  // as declared
  MemberType type = MemberType::kAny;
  Value default_value;
  GetterFunction get;  // empty: the value lives in the object's slot `slot`
  SetterFunction set;  // empty with `get` set: the member is read-only
  size_t slot = 0;
};

struct MethodInfo {
  std::string name;
  MethodFunction call;         // empty for a method that takes its arguments by reference
  RefMethodFunction call_ref;  // set for such a method
};

// What a class declares: its name, data members and methods. Built once per class (ClassBuilder)
// and shared by its instances; a derived class starts from a copy of its parent's.
class ClassInfo {
 public:
  explicit ClassInfo(std::string_view name) : name_(name) {}
  const std::string& name() const { return name_; }
  const MemberInfo* FindMember(std::string_view name) const;
  const MethodInfo* FindMethod(std::string_view name) const;
  const std::vector<MemberInfo>& members() const { return members_; }
  const std::vector<MethodInfo>& methods() const { return methods_; }
  size_t slot_count() const { return slot_count_; }

  // The class of generic objects: no declared members, all added at run time.
  static std::shared_ptr<const ClassInfo> Generic();

 private:
  template <class T>
  friend class ClassBuilder;
  friend class ClassInfoEditor;
  std::string name_;
  std::vector<MemberInfo> members_;
  std::vector<MethodInfo> methods_;
  NameMap<size_t> member_index_;
  NameMap<size_t> method_index_;
  size_t slot_count_ = 0;
};

// Adds declarations to a ClassInfo under construction (used by ClassBuilder).
class ClassInfoEditor {
 public:
  static void AddMember(ClassInfo& info, MemberInfo member);
  static void AddMethod(ClassInfo& info, MethodInfo method);
};

// An object with named members, compared without regard to case. Members are declared by the
// class (with a type and a default) or added to one object at run time with AddData (type kAny).
// Reading or writing a member that does not exist raises xbase::Error (kNoVarMethod); use
// HasMember first for optional members. Objects are held by ObjectRef (std::shared_ptr).
//
// A C++ class exposes itself by deriving from Object and passing its ClassInfo:
//
//   class Settings : public xbase::Object {
//    public:
//     Settings() : Object(Class()) {}
//     static std::shared_ptr<const xbase::ClassInfo> Class() {
//       static const auto info = xbase::ClassBuilder<Settings>("SETTINGS")
//           .Data("cTitle", xbase::MemberType::kText, xbase::Value::Text(""))
//           .Property("nTop", xbase::MemberType::kNumber, &Settings::GetTop, &Settings::SetTop)
//           .Method("Refresh", &Settings::Refresh)
//           .Build();
//       return info;
//     }
//     ...
//   };
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object();  // a generic object of class "OBJECT"
  explicit Object(std::shared_ptr<const ClassInfo> class_info);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const ClassInfo& class_info() const { return *class_; }
  const std::string& class_name() const { return class_->name(); }

  // Data members, declared or added.
  bool HasMember(std::string_view name) const;
  bool HasMethod(std::string_view name) const;
  virtual Value Get(std::string_view name) const;
  // Converts the value to the member's declared type; raises when the member does not exist,
  // is read-only or the value cannot be converted.
  virtual void Set(std::string_view name, const Value& value);
  // A store from the language (obj:name := value, the message "_name"): as Set, but first
  // refuses (see RefuseSelfHolding) a value that would make this object hold itself through a
  // member stored in the object. A member backed by C++ accessors is not searched: what its
  // setter keeps is the class's own affair.
  void Assign(std::string_view name, const Value& value);
  // Adds a member of type kAny to this object and assigns `value`; when a member of that name
  // exists already, assigns to it instead.
  void AddData(std::string_view name, const Value& value);
  // A message by name: a method is called with the arguments; a data member is read (no
  // arguments); "_name" with one argument assigns. Raises kNoMethod otherwise.
  virtual Value Send(std::string_view name, std::span<const Value> args);
  // The same with arguments the method may write (a call with @name arguments): a method
  // declared with MethodByRef writes into `args`; any other message is sent as by Send.
  Value SendByRef(std::string_view name, std::span<Value> args);

  // Declared members in declaration order, then added members in the order added.
  std::vector<std::string> MemberNames() const;

  // The values kept in the object's stored members (declared or added), for the walks that look
  // for a value holding itself. A class that keeps values of the language in C++ fields may
  // show them too.
  virtual void ForEachHeld(const std::function<void(const Value&)>& visit) const;

 private:
  std::shared_ptr<const ClassInfo> class_;
  std::vector<Value> slots_;                           // declared stored members
  std::vector<std::pair<std::string, Value>> added_;  // AddData members
  NameMap<size_t> added_index_;
};

// A generic object to which members are added with AddData.
ObjectRef NewObject();

// Builds the ClassInfo of a C++ class T derived from Object.
template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(std::string_view name, const std::shared_ptr<const ClassInfo>& parent = nullptr)
      : info_(std::make_shared<ClassInfo>(name)) {
    if (parent) {
      for (const MemberInfo& member : parent->members()) ClassInfoEditor::AddMember(*info_, member);
      for (const MethodInfo& method : parent->methods()) ClassInfoEditor::AddMethod(*info_, method);
    }
  }

  // A member stored in the object, with its declared type and default.
  ClassBuilder& Data(std::string_view name, MemberType type, Value default_value = {}) {
    ClassInfoEditor::AddMember(*info_, MemberInfo{std::string(name), type, std::move(default_value), {}, {}, 0});
    return *this;
  }
  // A member backed by C++ accessors; the setter receives the value already converted to `type`.
  // Pass nullptr as setter for a read-only member.
  ClassBuilder& Property(std::string_view name, MemberType type, Value (T::*getter)() const,
                         void (T::*setter)(const Value&)) {
    MemberInfo member{std::string(name), type, {}, nullptr, nullptr, 0};
    member.get = [getter](const Object& self) { return (static_cast<const T&>(self).*getter)(); };
    if (setter) member.set = [setter](Object& self, const Value& v) { (static_cast<T&>(self).*setter)(v); };
    ClassInfoEditor::AddMember(*info_, std::move(member));
    return *this;
  }
  // The same with callables that receive the object as T.
  ClassBuilder& Property(std::string_view name, MemberType type, std::function<Value(const T&)> getter,
                         std::function<void(T&, const Value&)> setter) {
    MemberInfo member{std::string(name), type, {}, nullptr, nullptr, 0};
    member.get = [getter](const Object& self) { return getter(static_cast<const T&>(self)); };
    if (setter) member.set = [setter](Object& self, const Value& v) { setter(static_cast<T&>(self), v); };
    ClassInfoEditor::AddMember(*info_, std::move(member));
    return *this;
  }
  ClassBuilder& Method(std::string_view name, Value (T::*method)(std::span<const Value>)) {
    ClassInfoEditor::AddMethod(*info_, MethodInfo{std::string(name),
                                                  [method](Object& self, std::span<const Value> a) {
                                                    return (static_cast<T&>(self).*method)(a);
                                                  },
                                                  {}});
    return *this;
  }
  ClassBuilder& Method(std::string_view name, MethodFunction function) {
    ClassInfoEditor::AddMethod(*info_, MethodInfo{std::string(name), std::move(function), {}});
    return *this;
  }
  // A method that may write its arguments (see SendByRef); sent without references, it writes
  // into copies.
  ClassBuilder& MethodByRef(std::string_view name, RefMethodFunction function) {
    ClassInfoEditor::AddMethod(*info_, MethodInfo{std::string(name), {}, std::move(function)});
    return *this;
  }
  std::shared_ptr<const ClassInfo> Build() { return info_; }

 private:
  std::shared_ptr<ClassInfo> info_;
};

}  // namespace xbase
