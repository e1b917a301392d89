#pragma once
// A JSON value as the content's readers see it: either a value of the JSON library, or a
// value of a JsonDocument, the compact form a file is read into at start-up (every node in
// one block per file, keys and strings without escapes straight in the file's own text).
// The scene compiler, the field tables and the codecs read every value through JsonRef, so
// a file read at start-up never becomes the library's values (a map node and a string for
// every key, built and then torn down), and a value made in code (a test's scene, a merge
// of overrides) reads exactly as before.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sf {

struct JsonMember;

// One value of a JsonDocument.
struct JsonNode {
  enum class Kind : std::uint8_t { Null, False, True, Integer, Unsigned, Double, String, Array, Object };
  Kind kind = Kind::Null;
  std::uint32_t size = 0;  // a string's bytes, a list's items, an object's members
  union {
    std::int64_t integer;
    std::uint64_t whole;
    double number;
    const char* text;
    const JsonNode* items;
    const JsonMember* members;  // in key order, each key once (the last written of equal keys)
  };
  JsonNode() : integer(0) {}
};

struct JsonMember {
  std::string_view key;
  JsonNode value;
};

struct JsonMembers;
struct JsonItems;

// A value of either kind, or none (`absent()`: a key an object does not hold).
class JsonRef {
 public:
  JsonRef() = default;
  JsonRef(const nlohmann::json& j) : lib_(&j) {}  // NOLINT: a library value reads as itself
  explicit JsonRef(const JsonNode& n) : node_(&n) {}

  bool absent() const { return !lib_ && !node_; }
  bool is_null() const { return node_ ? node_->kind == K::Null : lib_->is_null(); }
  bool is_boolean() const { return node_ ? node_->kind == K::False || node_->kind == K::True : lib_->is_boolean(); }
  bool is_number() const { return node_ ? node_->kind >= K::Integer && node_->kind <= K::Double : lib_->is_number(); }
  bool is_number_integer() const {
    return node_ ? node_->kind == K::Integer || node_->kind == K::Unsigned : lib_->is_number_integer();
  }
  bool is_number_unsigned() const { return node_ ? node_->kind == K::Unsigned : lib_->is_number_unsigned(); }
  bool is_number_float() const { return node_ ? node_->kind == K::Double : lib_->is_number_float(); }
  bool is_string() const { return node_ ? node_->kind == K::String : lib_->is_string(); }
  bool is_array() const { return node_ ? node_->kind == K::Array : lib_->is_array(); }
  bool is_object() const { return node_ ? node_->kind == K::Object : lib_->is_object(); }

  // As the library counts: null 0, a list's items, an object's members, anything else 1.
  std::size_t size() const {
    if (!node_) return lib_->size();
    switch (node_->kind) {
      case K::Null: return 0;
      case K::Array:
      case K::Object: return node_->size;
      default: return 1;
    }
  }
  // Item `i` of a list (i < size()).
  JsonRef operator[](std::size_t i) const {
    return node_ ? JsonRef(node_->items[i]) : JsonRef((*lib_->get_ptr<const nlohmann::json::array_t*>())[i]);
  }
  // An object's value at `key`; absent when there is none, or this is not an object.
  JsonRef find(std::string_view key) const;
  bool contains(std::string_view key) const { return !find(key).absent(); }

  // The values themselves, each of its own kind only (as the library's get<T>() of it).
  bool boolean() const { return node_ ? node_->kind == K::True : lib_->get<bool>(); }
  std::string_view string() const {
    return node_ ? std::string_view(node_->text, node_->size) : std::string_view(*lib_->get_ptr<const std::string*>());
  }
  // Any number, converted as the library converts it.
  template <class T>
  T number() const {
    if (!node_) return lib_->get<T>();
    switch (node_->kind) {
      case K::Integer: return static_cast<T>(node_->integer);
      case K::Unsigned: return static_cast<T>(node_->whole);
      default: return static_cast<T>(node_->number);
    }
  }
  // As the library's get<T>() for the scalar types the readers take.
  template <class T>
  T get() const {
    if constexpr (std::is_same_v<T, bool>) return boolean();
    else if constexpr (std::is_same_v<T, std::string>) return std::string(string());
    else return number<T>();
  }

  // An object's members in key order (is_object() only), and a list's items (is_array() only).
  JsonMembers members() const;
  JsonItems items() const;

  // The value as the library's: for a message, or a copy to change.
  nlohmann::json to_json() const;
  // The library's value this is, or null for a document's.
  const nlohmann::json* library_value() const { return lib_; }
  // What tells two values apart for as long as they live (a cache of what was compiled from them).
  const void* identity() const { return node_ ? static_cast<const void*>(node_) : static_cast<const void*>(lib_); }

 private:
  using K = JsonNode::Kind;
  const nlohmann::json* lib_ = nullptr;
  const JsonNode* node_ = nullptr;
};

struct JsonMemberRef {
  std::string_view key;
  JsonRef value;
};

class JsonMemberIterator {
 public:
  JsonMemberRef operator*() const {
    return node_ ? JsonMemberRef{node_->key, JsonRef(node_->value)}
                 : JsonMemberRef{std::string_view(lib_->first), JsonRef(lib_->second)};
  }
  JsonMemberIterator& operator++() {
    if (node_) ++node_;
    else ++lib_;
    return *this;
  }
  bool operator!=(const JsonMemberIterator& o) const { return node_ != o.node_ || lib_ != o.lib_; }

 private:
  friend class JsonRef;
  const JsonMember* node_ = nullptr;
  nlohmann::json::object_t::const_iterator lib_{};
};

struct JsonMembers {
  JsonMemberIterator first, last;
  JsonMemberIterator begin() const { return first; }
  JsonMemberIterator end() const { return last; }
};

class JsonItemIterator {
 public:
  JsonItemIterator(const JsonRef& list, std::size_t i) : list_(&list), i_(i) {}
  JsonRef operator*() const { return (*list_)[i_]; }
  JsonItemIterator& operator++() { return ++i_, *this; }
  bool operator!=(const JsonItemIterator& o) const { return i_ != o.i_; }

 private:
  const JsonRef* list_;
  std::size_t i_;
};

struct JsonItems {
  JsonRef list;
  JsonItemIterator begin() const { return {list, 0}; }
  JsonItemIterator end() const { return {list, list.size()}; }
};

inline JsonItems JsonRef::items() const { return {*this}; }

inline JsonRef JsonRef::find(std::string_view key) const {
  if (node_) {
    if (node_->kind != K::Object) return {};
    // Members are in key order: most objects are a handful of keys, walked until passed.
    const JsonMember* m = node_->members;
    for (const JsonMember* end = m + node_->size; m != end; ++m) {
      const int order = m->key.compare(key);
      if (order == 0) return JsonRef(m->value);
      if (order > 0) break;
    }
    return {};
  }
  if (!lib_->is_object()) return {};
  const auto& object = *lib_->get_ptr<const nlohmann::json::object_t*>();
  const auto it = object.find(key);
  return it == object.end() ? JsonRef() : JsonRef(it->second);
}

inline JsonMembers JsonRef::members() const {
  JsonMembers r;
  if (node_) {
    r.first.node_ = node_->members;
    r.last.node_ = node_->members + node_->size;
  } else {
    const auto& object = *lib_->get_ptr<const nlohmann::json::object_t*>();
    r.first.lib_ = object.begin();
    r.last.lib_ = object.end();
  }
  return r;
}

// A file's text read into its compact form: the text, and every node in blocks of the
// document's own (one for most files). Not copied or moved once made: it is held by pointer.
class JsonDocument {
 public:
  JsonDocument() = default;
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  // Reads well-formed text as the quick pass does (see parse_json_text): false, and nothing
  // read but the text kept (text()), for anything the quick pass gives up at.
  bool read(std::string text, int max_depth);
  // The value read; or, for a document that holds a value of the library's (text the quick
  // pass gave up at, read the long way), that.
  JsonRef root() const { return library_ ? JsonRef(*library_) : JsonRef(root_); }
  void hold(nlohmann::json value) { library_ = std::make_unique<nlohmann::json>(std::move(value)); }
  const std::string& text() const { return text_; }

  // Room for `n` objects of T, aligned, for as long as the document lives.
  template <class T>
  T* allocate(std::size_t n) {
    return static_cast<T*>(allocate_bytes(n * sizeof(T), alignof(T)));
  }

 private:
  void* allocate_bytes(std::size_t bytes, std::size_t align);
  std::string text_;
  JsonNode root_;
  std::unique_ptr<nlohmann::json> library_;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  std::size_t used_ = 0;  // of the last block
};

}  // namespace sf
