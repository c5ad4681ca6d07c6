#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace xbase {

// Arrays, hashes, blocks and objects are shared by reference, so an array could hold itself,
// directly or through what it keeps: the arrays and hashes inside it, the variables a block
// inside it captured, the stored members of an object inside it; and so could an object. Such
// a value would make every recursive walk endless and, held by reference counts, would never be
// released. The run time keeps it from forming: every store of a value into an array or hash
// (element assignment, AAdd, AFill, HB_HSet and the helpers that append to a caller's array)
// and every store of the language into an object's member (Object::Assign) goes through
// RefuseSelfHolding. A block cannot close a cycle by itself: what it captures is fixed when it
// is made, and it keeps its context object and variables weakly. Recursive walks keep a
// NestingPath all the same, so a cycle that C++ code might build still ends in an error instead
// of a stack overflow.

// Raises kArgument "Array holds itself" ("Object holds itself" for an object), naming
// `operation`, when `stored` is `container` or reaches it through the values kept inside it
// (see above). Scalars and texts pass at once; a stored value is searched once per distinct
// array, hash, block or object it reaches.
// requires: container is an array, a hash or an object.
void RefuseSelfHolding(const Value& container, const Value& stored, std::string_view operation);
void RefuseSelfHolding(const Array& container, const Value& stored, std::string_view operation);
void RefuseSelfHolding(const Object& container, const Value& stored, std::string_view operation);

// The containers a recursive walk is inside of, outermost first. Enter raises kArgument "Array
// holds itself" when the container is already open on the path, and kComplexity when the path
// grows deeper than max_depth; scalars, blocks and objects are not containers and pass.
//
//   NestingPath path("VARRAY2LIST");
//   void Walk(const Value& value, NestingPath& path) {
//     NestingPath::Step step(path, value);
//     for (const Value& element : value.array()) if (element.is_array()) Walk(element, path);
//   }
class NestingPath {
 public:
  explicit NestingPath(std::string_view operation, size_t max_depth = 256)
      : operation_(operation), max_depth_(max_depth) {}

  // Enters the value's array or hash for the life of the step (other values enter nothing).
  class Step {
   public:
    Step(NestingPath& path, const Value& value);
    Step(NestingPath& path, const Array& array) : Step(path, static_cast<const void*>(&array)) {}
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    Step(NestingPath& path, const void* container);
    NestingPath& path_;
    bool entered_ = false;
  };

 private:
  std::string operation_;
  size_t max_depth_;
  std::vector<const void*> open_;
};

// A copy of an array in which every array inside it is copied too (AClone); hashes, blocks and
// objects inside are shared. Other values are answered as they are. A value that holds itself
// raises as NestingPath says.
Value DeepCopy(const Value& value);

}  // namespace xbase
