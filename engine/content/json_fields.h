#pragma once
// Reads the keys of one JSON object strictly: every key must be known, so a typo in a
// scene file is an error that names it rather than a silently ignored value.
#include <set>
#include <string>

#include "engine/content/codecs.h"

namespace sf {

class JsonFields {
 public:
  JsonFields(const nlohmann::json& j, LoadContext& ctx, std::string what) : j_(j), ctx_(ctx), base_(ctx.where) {
    if (!j_.is_object()) ctx_.fail(what + " (a JSON object)", j_);
  }
  ~JsonFields() { ctx_.where = base_; }

  template <class T>
  bool opt(const std::string& key, T& out) {
    known_.insert(key);
    auto it = j_.find(key);
    if (it == j_.end()) return false;
    ctx_.where = base_ + "/" + key;
    Codec<T>::from_json(*it, out, ctx_);
    ctx_.where = base_;
    return true;
  }
  template <class T>
  void req(const std::string& key, T& out) {
    if (!opt(key, out)) throw LoadError(base_ + ": missing \"" + key + "\"");
  }
  // The raw value of a key, marking it known; null when absent.
  const nlohmann::json* raw(const std::string& key) {
    known_.insert(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  void done() const {
    for (auto& [key, _] : j_.items())
      if (!known_.count(key)) {
        std::string list;
        for (const auto& k : known_) list += (list.empty() ? "" : ", ") + k;
        throw LoadError(base_ + ": unknown key \"" + key + "\" (expected one of: " + list + ")");
      }
  }
  const std::string& where() const { return base_; }

 private:
  const nlohmann::json& j_;
  LoadContext& ctx_;
  std::string base_;
  std::set<std::string> known_;
};

}  // namespace sf
