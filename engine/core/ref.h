#pragma once
// Generation-checked handles. Every scene object, component and behaviour registers in
// one process-wide slot table; a Ref names a slot and the generation it expects, so a
// destroyed target is simply unreachable, never a dangling pointer.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace sf {

// Raised when code uses an empty or dead reference. The frame loop's guard catches it,
// reports it and abandons the rest of the hook that raised it.
struct NullReference : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Handle {
  std::uint32_t index = 0;  // 0 is the null slot
  std::uint32_t generation = 0;
  friend bool operator==(Handle, Handle) = default;
};

class Tracked;

class SlotTable {
 public:
  static Handle add(Tracked* t);
  static void remove(Handle h);
  static Tracked* get(Handle h) noexcept {
    auto& s = slots();
    if (h.index == 0 || h.index >= s.size()) return nullptr;
    const Slot& slot = s[h.index];
    return slot.generation == h.generation ? slot.target : nullptr;
  }

 private:
  struct Slot {
    Tracked* target = nullptr;
    std::uint32_t generation = 0;
  };
  static std::vector<Slot>& slots();
  static std::vector<std::uint32_t>& free_list();
};

class Tracked {
 public:
  Tracked() : handle_(SlotTable::add(this)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { SlotTable::remove(handle_); }
  Handle handle() const { return handle_; }

 private:
  Handle handle_;
};

// A readable name for the type behind a reference, used in failure reports.
std::string demangle(const char* mangled);
template <class T>
std::string type_label() {
  if constexpr (requires { T::class_name; }) {
    return std::string(T::class_name);
  } else {
    return demangle(typeid(T).name());
  }
}

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {
    if (target) handle_ = static_cast<const Tracked*>(target)->handle();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
  Ref(const Ref<U>& other) : handle_(other.handle()) {}

  // Null when empty or when the target has been destroyed.
  T* get() const noexcept { return static_cast<T*>(SlotTable::get(handle_)); }
  bool alive() const noexcept { return get() != nullptr; }
  explicit operator bool() const noexcept { return alive(); }

  T& operator*() const { return checked(); }
  T* operator->() const { return &checked(); }

  Handle handle() const { return handle_; }
  void reset() { handle_ = {}; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }

 private:
  T& checked() const {
    T* t = get();
    if (!t) throw NullReference("empty reference to " + type_label<T>());
    return *t;
  }
  Handle handle_;
};

}  // namespace sf
