#include "engine/json/json_value.h"

#include <algorithm>

namespace sf {

nlohmann::json JsonRef::to_json() const {
  if (lib_) return *lib_;
  switch (node_->kind) {
    case K::Null: return nullptr;
    case K::False: return false;
    case K::True: return true;
    case K::Integer: return node_->integer;
    case K::Unsigned: return node_->whole;
    case K::Double: return node_->number;
    case K::String: return nlohmann::json::string_t(node_->text, node_->size);
    case K::Array: {
      nlohmann::json out(nlohmann::json::value_t::array);
      auto& items = *out.get_ptr<nlohmann::json::array_t*>();
      items.reserve(node_->size);
      for (std::uint32_t i = 0; i < node_->size; ++i) items.push_back(JsonRef(node_->items[i]).to_json());
      return out;
    }
    case K::Object: {
      nlohmann::json out(nlohmann::json::value_t::object);
      auto& members = *out.get_ptr<nlohmann::json::object_t*>();
      for (std::uint32_t i = 0; i < node_->size; ++i)  // already in the map's order
        members.emplace_hint(members.end(), std::string(node_->members[i].key), JsonRef(node_->members[i].value).to_json());
      return out;
    }
  }
  return nullptr;
}

void* JsonDocument::allocate_bytes(std::size_t bytes, std::size_t align) {
  if (bytes == 0) return nullptr;
  if (!blocks_.empty()) {
    const std::size_t at = (used_ + align - 1) / align * align;
    if (at + bytes <= blocks_.back().size) {
      used_ = at + bytes;
      return blocks_.back().bytes.get() + at;
    }
  }
  // The first block is sized for the whole of a file as the game's are written (nodes take
  // about twice the bytes of their text); a larger one only when that runs out.
  const std::size_t size = std::max({bytes, blocks_.empty() ? text_.size() * 2 + 256 : blocks_.back().size * 2});
  blocks_.push_back({std::unique_ptr<char[]>(new char[size]), size});
  used_ = bytes;
  return blocks_.back().bytes.get();
}

}  // namespace sf
