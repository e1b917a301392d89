#pragma once
// Reads the keys of one JSON object strictly: every key must be known, so a typo in a
// scene file is an error that names it rather than a silently ignored value.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/codecs.h"

namespace sf {

class JsonFields {
 public:
  // `what` and every key must outlive the reader (they are string literals at every use).
  JsonFields(const nlohmann::json& j, LoadContext& ctx, std::string_view what) : j_(j), ctx_(ctx), base_(ctx.where) {
    if (!j_.is_object()) ctx_.fail(std::string(what) + " (a JSON object)", j_);
  }
  ~JsonFields() { ctx_.where = base_; }

  template <class T>
  bool opt(std::string_view key, T& out) {
    known_.push_back(key);
    auto it = j_.find(key);
    if (it == j_.end()) return false;
    ctx_.where.assign(base_).append("/").append(key);
    Codec<T>::from_json(*it, out, ctx_);
    ctx_.where = base_;
    return true;
  }
  template <class T>
  void req(std::string_view key, T& out) {
    if (!opt(key, out)) throw LoadError(base_ + ": missing \"" + std::string(key) + "\"");
  }
  // The raw value of a key, marking it known; null when absent.
  const nlohmann::json* raw(std::string_view key) {
    known_.push_back(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  void done() const {
    for (auto& [key, _] : j_.items())
      if (std::find(known_.begin(), known_.end(), key) == known_.end()) {
        std::vector<std::string_view> sorted = known_;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        std::string list;
        for (const auto& k : sorted) list.append(list.empty() ? "" : ", ").append(k);
        throw LoadError(base_ + ": unknown key \"" + key + "\" (expected one of: " + list + ")");
      }
  }
  const std::string& where() const { return base_; }

 private:
  const nlohmann::json& j_;
  LoadContext& ctx_;
  std::string base_;
  std::vector<std::string_view> known_;
};

}  // namespace sf
