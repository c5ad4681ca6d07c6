#pragma once

namespace kit {

// The busy (wait) cursor for as long as it lives; nothing without an application object.
// Nested guards stack: the cursor comes back when the outermost one ends.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool shown_ = false;
};

}  // namespace kit
