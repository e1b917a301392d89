/*
 * Hands out numbered slots to tracked objects and turns mangled type names into readable ones.
 * Freed slots wait on a list and are reused, last freed first.
 */
#include "engine/core/ref.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace sf {

std::vector<SlotTable::Slot>& SlotTable::slots() {
  static std::vector<Slot> table(1);  // slot 0 stays null
  return table;
}

std::vector<std::uint32_t>& SlotTable::free_list() {
  static std::vector<std::uint32_t> list;
  return list;
}

Handle SlotTable::add(Tracked* t) {
  auto& s = slots();
  auto& free = free_list();
  std::uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(s.size());
    s.push_back({});
  }
  s[index].target = t;
  return {index, s[index].generation};
}

void SlotTable::remove(Handle h) {
  auto& s = slots();
  // A stale handle or a second removal stops here, so no index enters the free list twice: after
  // {5, 0} is removed, slot 5 holds generation 1.
  if (h.index == 0 || h.index >= s.size() || s[h.index].generation != h.generation) return;
  s[h.index].target = nullptr;
  ++s[h.index].generation;  // every Ref still naming the old generation now reads null
  free_list().push_back(h.index);
}

std::string demangle(const char* mangled) {
  int status = 0;
  // The demangler allocates with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string result = status == 0 && name ? name.get() : mangled;
  if (result.rfind("sf::", 0) == 0) result.erase(0, 4);
  return result;
}

}  // namespace sf
