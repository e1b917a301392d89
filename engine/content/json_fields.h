#pragma once
// Reads the keys of one JSON object strictly: every key must be known, so a typo in a
// content file is an error that names it rather than a silently ignored value.
//
// A FieldTable says once, for one kind of object (a component, a part of the settings),
// every key it takes: the name, the kind of value, what it means, and where the value goes;
// the same table reads the files and describes them.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/content/codecs.h"

namespace sf {

// What `skyfront describe` prints of one key.
struct FieldDoc {
  std::string name, kind, default_value, meaning;
};

struct NoExtras {};

// One key of a FieldTable<S, X>. Its value is read into S (the thing being built), or into
// X, values read beside it that S has no place for (a label's first text).
template <class S, class X = NoExtras>
struct FieldRow {
  using Reader = std::function<void(JsonRef, S&, X&, LoadContext&)>;
  using Shower = std::function<nlohmann::json(const S&)>;
  using Copier = std::function<void(const S&, S&)>;

  // A key read into a member, as the member's type reads.
  template <class T, class B, class = std::enable_if_t<std::is_base_of_v<B, S>>>
  FieldRow(std::string_view n, T B::*member, std::string_view m, bool req = false)
      : name(n),
        kind(Codec<T>::type_name()),
        meaning(m),
        read([member](JsonRef j, S& s, X&, LoadContext& ctx) { Codec<T>::from_json(j, s.*member, ctx); }),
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
  FieldTable(std::string_view what, std::vector<FieldRow<S, X>> rows) : what_(what), rows_(std::move(rows)) {
    by_name_.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) by_name_[i] = i;
    std::stable_sort(by_name_.begin(), by_name_.end(), [&](std::size_t a, std::size_t b) { return rows_[a].name < rows_[b].name; });
    for (std::size_t i = 0; i < by_name_.size(); ++i) {
      names_.push_back(rows_[by_name_[i]].name);
      if (i == 0 || rows_[by_name_[i]].name != rows_[by_name_[i - 1]].name)
        expected_.append(expected_.empty() ? "" : ", ").append(rows_[by_name_[i]].name);
    }
  }

  // Reads every key of `j` into `out` and `extras`, in the table's order, with ctx.where at
  // the object; a missing required key or an unknown one is refused naming it (a value
  // that is wrong before either, as its row comes first).
  //
  // The object's keys and the table's rows are matched in one walk over both in name order,
  // and the place of a key is written after the object's own only while its value is read.
  void read(JsonRef j, LoadContext& ctx, S& out, X& extras) const {
    if (!j.is_object()) ctx.fail(std::string(what_) + " (a JSON object)", j);
    constexpr std::size_t kInline = 32;
    std::array<JsonRef, kInline> inline_values{};
    std::vector<JsonRef> more_values;
    JsonRef* values = inline_values.data();
    if (rows_.size() > kInline) values = (more_values.assign(rows_.size(), JsonRef()), more_values.data());
    std::string_view unknown;
    bool any_unknown = false;
    std::size_t r = 0;
    const std::size_t n = names_.size();
    for (const auto [key, value] : j.members()) {
      int order = 1;
      while (r < n && (order = compare_names(names_[r], key)) < 0) ++r;
      if (order != 0) {
        if (!any_unknown) unknown = key, any_unknown = true;
        continue;
      }
      for (std::size_t same = r; same < n && names_[same] == key; ++same) values[by_name_[same]] = value;
    }
    const std::size_t object_place = ctx.where.size();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const auto& row = rows_[i];
      if (values[i].absent()) {
        if (row.required) throw LoadError(place(ctx.where) + ": missing \"" + std::string(row.name) + "\"");
        continue;
      }
      ctx.where.append("/").append(row.name);
      row.read(values[i], out, extras, ctx);
      ctx.where.resize(object_place);  // every reader leaves the place as it found it
    }
    if (any_unknown)
      throw LoadError(place(ctx.where) + ": unknown key \"" + std::string(unknown) + "\" (expected one of: " + expected_ + ")");
  }
  void read(JsonRef j, LoadContext& ctx, S& out) const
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
  // The object's place for a message: a whole file's object stands at "file: ".
  static std::string place(const std::string& where) {
    return where.size() >= 2 && where.ends_with(": ") ? where.substr(0, where.size() - 2) : where;
  }
  // A key against a row's name: the first letters, where most keys differ, before the rest
  // (the same order as comparing the whole names).
  static int compare_names(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0]) return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
    return a.compare(b);
  }
  std::string_view what_;
  std::vector<FieldRow<S, X>> rows_;
  std::vector<std::size_t> by_name_;   // the rows in name order
  std::vector<std::string_view> names_;  // their names, in that order
  std::string expected_;              // "a, b, c": every key, in name order, for a message
};

}  // namespace sf
