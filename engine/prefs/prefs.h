#pragma once
// The persistent integer store: string keys to 32-bit signed integers, a key never
// stored reads 0. Every write goes to disk at once, aside and then renamed over the old
// file, so a crash mid-write leaves either the old store or the new one, never a torn one.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace sf {

class Prefs {
 public:
  // In-memory only (tests that need no disk).
  Prefs() = default;
  // Opens the store in `dir` (created when missing). A damaged file is set aside under
  // another name and reported through `problem`; the store then starts empty.
  explicit Prefs(std::string dir);

  std::int32_t get(const std::string& key) const;
  bool has(const std::string& key) const { return values_.count(key) > 0; }
  void set(const std::string& key, std::int32_t value);
  const std::map<std::string, std::int32_t>& all() const { return values_; }

  const std::string& file() const { return file_; }
  // What went wrong opening or writing the store, if anything (shown to the player's log).
  const std::optional<std::string>& problem() const { return problem_; }
  std::function<void(const std::string& key, std::int32_t value)> on_write;

  // The per-user folder where the game keeps its store on this platform.
  static std::string default_dir();

 private:
  void load();
  void save();
  std::string dir_, file_;
  std::map<std::string, std::int32_t> values_;
  std::optional<std::string> problem_;
};

}  // namespace sf
