#pragma once
// Reads the keys of one JSON object strictly: every key must be known, so a typo in a
// content file is an error that names it rather than a silently ignored value.
//
// JsonFields reads one object key by key. A FieldTable says once, for one kind of object
// (a component, a part of the settings), every key it takes: the name, the kind of value,
// what it means, and where the value goes; the same table reads the files and describes
// them.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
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
    const nlohmann::json* value = raw(key);
    if (!value) return false;
    at(key);
    Codec<T>::from_json(*value, out, ctx_);
    ctx_.where = base_;
    return true;
  }
  template <class T>
  void req(std::string_view key, T& out) {
    if (!opt(key, out)) missing(key);
  }
  // The raw value of a key, marking it known; null when absent.
  const nlohmann::json* raw(std::string_view key) {
    if (count_ < kInline) inline_[count_] = key;
    else more_.push_back(key);
    ++count_;
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  // Points the context at one key of the object ("file: /objects/0/mass").
  void at(std::string_view key) { ctx_.where.assign(base_).append("/").append(key); }
  [[noreturn]] void missing(std::string_view key) const {
    throw LoadError(place() + ": missing \"" + std::string(key) + "\"");
  }
  void done() const {
    const auto asked = inline_.begin() + static_cast<std::ptrdiff_t>(std::min(count_, kInline));
    for (auto& [key, _] : j_.items())
      if (std::find(inline_.begin(), asked, key) == asked && std::find(more_.begin(), more_.end(), key) == more_.end()) {
        std::vector<std::string_view> sorted(inline_.begin(), asked);
        sorted.insert(sorted.end(), more_.begin(), more_.end());
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        std::string list;
        for (const auto& k : sorted) list.append(list.empty() ? "" : ", ").append(k);
        throw LoadError(place() + ": unknown key \"" + key + "\" (expected one of: " + list + ")");
      }
  }
  const std::string& where() const { return base_; }

 private:
  // The object's place for a message: a whole file's object stands at "file: ".
  std::string place() const {
    return base_.size() >= 2 && base_.ends_with(": ") ? base_.substr(0, base_.size() - 2) : base_;
  }
  const nlohmann::json& j_;
  LoadContext& ctx_;
  std::string base_;
  // The keys asked for; an object's few fit here without a heap allocation each.
  static constexpr std::size_t kInline = 16;
  std::array<std::string_view, kInline> inline_;
  std::size_t count_ = 0;
  std::vector<std::string_view> more_;
};

// What `skyfront describe` prints of one key.
struct FieldDoc {
  std::string name, kind, default_value, meaning;
};

struct NoExtras {};

// One key of a FieldTable<S, X>. Its value is read into S (the thing being built), or into
// X, values read beside it that S has no place for (a label's first text).
template <class S, class X = NoExtras>
struct FieldRow {
  using Reader = std::function<void(const nlohmann::json&, S&, X&, LoadContext&)>;
  using Shower = std::function<nlohmann::json(const S&)>;
  using Copier = std::function<void(const S&, S&)>;

  // A key read into a member, as the member's type reads.
  template <class T, class B, class = std::enable_if_t<std::is_base_of_v<B, S>>>
  FieldRow(std::string_view n, T B::*member, std::string_view m, bool req = false)
      : name(n),
        kind(Codec<T>::type_name()),
        meaning(m),
        read([member](const nlohmann::json& j, S& s, X&, LoadContext& ctx) { Codec<T>::from_json(j, s.*member, ctx); }),
        show([member](const S& s) { return Codec<T>::to_json(s.*member); }),
        copy(copier(member)),
        required(req) {}
  // A key read its own way into a member; `sh` shows the member.
  template <class T, class B, class = std::enable_if_t<std::is_base_of_v<B, S>>>
  FieldRow(std::string_view n, T B::*member, std::string k, std::string_view m, Reader r, Shower sh)
      : name(n), kind(std::move(k)), meaning(m), read(std::move(r)), show(std::move(sh)), copy(copier(member)) {}
  // A key read its own way, into X or into a part of a member another key also sets; `sh`
  // shows the value it sets, when S holds one.
  FieldRow(std::string_view n, std::string k, std::string_view m, Reader r, Shower sh = {}, bool req = false)
      : name(n), kind(std::move(k)), meaning(m), read(std::move(r)), show(std::move(sh)), required(req) {}

  std::string_view name;
  std::string kind;  // "float", "list of string", "a colour [r, g, b, a]"...
  std::string_view meaning;
  Reader read;  // with ctx.where at the key
  Shower show;
  Copier copy;  // the member the key sets, from one S to another (none for a value in X)
  bool required = false;

 private:
  template <class T, class B>
  static Copier copier(T B::*member) {
    return [member](const S& from, S& to) { to.*member = from.*member; };
  }
};

template <class S, class X = NoExtras>
class FieldTable {
 public:
  // `what` names the object in messages: "a rigid body" -> "expected a rigid body (a JSON object)".
  FieldTable(std::string_view what, std::vector<FieldRow<S, X>> rows) : what_(what), rows_(std::move(rows)) {}

  // Reads every key of `j` into `out` and `extras`, in the table's order, with ctx.where at
  // the object; a missing required key or an unknown one is refused naming it.
  void read(const nlohmann::json& j, LoadContext& ctx, S& out, X& extras) const {
    JsonFields f(j, ctx, what_);
    for (const auto& row : rows_) {
      const nlohmann::json* value = f.raw(row.name);
      if (!value) {
        if (row.required) f.missing(row.name);
        continue;
      }
      f.at(row.name);
      row.read(*value, out, extras, ctx);
      ctx.where = f.where();
    }
    f.done();
  }
  void read(const nlohmann::json& j, LoadContext& ctx, S& out) const
    requires std::is_same_v<X, NoExtras>
  {
    NoExtras none;
    read(j, ctx, out, none);
  }

  // Each key with its kind, its default (as a new S holds it; "(required)" or "" where it
  // has none) and its meaning.
  std::vector<FieldDoc> docs() const
    requires std::is_default_constructible_v<S>
  {
    const S fresh{};
    std::vector<FieldDoc> out;
    for (const auto& row : rows_) {
      std::string value = row.required ? "(required)" : "";
      if (!row.required && row.show)
        value = row.show(fresh).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      out.push_back({std::string(row.name), row.kind, value, std::string(row.meaning)});
    }
    return out;
  }
  std::string_view what() const { return what_; }

  // Copies every member the table's keys set from `from` to `to` (a compiled sample to
  // each instance), in the table's order.
  void copy(const S& from, S& to) const {
    for (const auto& row : rows_)
      if (row.copy) row.copy(from, to);
  }

 private:
  std::string_view what_;
  std::vector<FieldRow<S, X>> rows_;
};

}  // namespace sf
