#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kit/app/event_binding.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

namespace kit {

// Declares xbase members of the report classes backed by C++ fields, so that the running state
// of a report (read and written for every row) stays in plain fields while scripts still reach
// it by name.

// A number of the language as an int, clamped to the int range (NaN gives 0).
inline int ClampedInt(double number) {
  if (std::isnan(number)) return 0;
  return int(std::clamp(number, -2147483648.0, 2147483647.0));
}

template <class T, class Owner>
void IntField(xbase::ClassBuilder<T>& builder, std::string_view name, int Owner::*field) {
  builder.Property(
      name, xbase::MemberType::kNumber,
      std::function<xbase::Value(const T&)>([field](const T& self) { return xbase::Value::Integer(self.*field); }),
      std::function<void(T&, const xbase::Value&)>(
          [field](T& self, const xbase::Value& value) { self.*field = ClampedInt(value.number()); }));
}

template <class T, class Owner>
void BoolField(xbase::ClassBuilder<T>& builder, std::string_view name, bool Owner::*field) {
  builder.Property(
      name, xbase::MemberType::kLogical,
      std::function<xbase::Value(const T&)>([field](const T& self) { return xbase::Value::Logical(self.*field); }),
      std::function<void(T&, const xbase::Value&)>(
          [field](T& self, const xbase::Value& value) { self.*field = value.logical(); }));
}

// Text in code page 1252, as the run time holds it.
template <class T, class Owner>
void TextField(xbase::ClassBuilder<T>& builder, std::string_view name, std::string Owner::*field) {
  builder.Property(
      name, xbase::MemberType::kText,
      std::function<xbase::Value(const T&)>([field](const T& self) { return xbase::Value::Text(self.*field); }),
      std::function<void(T&, const xbase::Value&)>(
          [field](T& self, const xbase::Value& value) { self.*field = value.text(); }));
}

template <class T, class Owner>
void ValueField(xbase::ClassBuilder<T>& builder, std::string_view name, xbase::Value Owner::*field,
                xbase::MemberType type = xbase::MemberType::kAny) {
  builder.Property(
      name, type, std::function<xbase::Value(const T&)>([field](const T& self) { return self.*field; }),
      std::function<void(T&, const xbase::Value&)>([field](T& self, const xbase::Value& value) { self.*field = value; }));
}

// An event member: assigning a block binds the event of that name; reading answers nil.
template <class T>
void EventField(xbase::ClassBuilder<T>& builder, std::string_view name) {
  const std::string event(name);
  builder.Property(
      name, xbase::MemberType::kAny, std::function<xbase::Value(const T&)>([](const T&) { return xbase::Value(); }),
      std::function<void(T&, const xbase::Value&)>(
          [event](T& self, const xbase::Value& value) { self.SetEvent(event, Handler::Block(value)); }));
}

}  // namespace kit
