#pragma once
// The persistent integer store: string keys to 32-bit signed integers, a key never
// stored reads 0.
//
// Writes are kept in memory and committed together: the world commits once at the end of
// every frame that changed something, and at once when the game quits. A commit writes
// the whole store to a temporary file of this process, flushes it to disk and renames it
// over the old file, so a crash at any moment leaves either the previous commit or the new
// one on disk — never a state between two writes of the same frame.
//
// One game at a time owns a preferences folder: the store locks it while open. A second
// game on the same folder reads the store, says so, and plays without saving. Every write
// that fails (read-only or full disk, a folder that cannot be made, a locked folder) is
// reported through `on_problem` and leaves `unsaved()` set, so the window can show that
// progress is not being kept.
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
  // Opens the store in `dir` (created when missing) and locks the folder. A damaged file
  // is set aside under a name of its own and reported through `problem`; the store then
  // starts empty.
  explicit Prefs(std::string dir);
  // Commits what is left and releases the folder.
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  std::int32_t get(const std::string& key) const;
  bool has(const std::string& key) const { return values_.count(key) > 0; }
  // Changes the value in memory; it reaches the disk with the next commit.
  void set(const std::string& key, std::int32_t value);
  const std::map<std::string, std::int32_t>& all() const { return values_; }

  // Writes every change since the last commit as one atomic step. Returns false when
  // the store could not be written (reported through `on_problem` and `problem`);
  // nothing to write counts as success.
  bool commit();
  bool dirty() const { return dirty_; }

  const std::string& file() const { return file_; }
  // False when another game holds the folder (this one plays without saving).
  bool owns_folder() const { return lock_fd_ >= 0 || file_.empty(); }
  // Progress is not being saved: the last commit failed, or the folder is not ours.
  bool unsaved() const { return unsaved_; }
  // What went wrong opening or writing the store, if anything (shown to the player's log).
  const std::optional<std::string>& problem() const { return problem_; }

  std::function<void(const std::string& key, std::int32_t value)> on_write;
  // Every failed commit (and a folder that cannot be saved to), as one line of text.
  std::function<void(const std::string& text)> on_problem;

  // The per-user folder where the game keeps its store on this platform.
  static std::string default_dir();

 private:
  void lock_folder();
  void release_folder();
  void load();
  bool write_store();
  void report(std::string text);
  std::string dir_, file_;
  // The file read and written: prefs.json, or the file it links to (kept a link, written
  // through, as an editor writes through a link).
  std::string store_;
  std::map<std::string, std::int32_t> values_;
  std::optional<std::string> problem_;
  bool dirty_ = false;
  bool unsaved_ = false;
  int lock_fd_ = -1;  // the browser build holds 0: one page, one game, no descriptor
  unsigned temp_serial_ = 0;
};

}  // namespace sf
