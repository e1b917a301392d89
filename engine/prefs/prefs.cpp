#include "engine/prefs/prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/json/json_input.h"
#include "engine/prefs/file_links.h"

namespace sf {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::strerror(err); }

// Reads the store; returns an error text when the file is not a flat object of integers.
std::optional<std::string> parse_store(const std::string& file, std::map<std::string, std::int32_t>& out) {
  nlohmann::json doc;
  try {
    // A store holds a few dozen keys: a megabyte is already a damaged file.
    doc = read_json_file(file, InputLimits{1u << 20, 4});
  } catch (const InputError& e) {
    return "unreadable (" + std::string(e.what()) + ")";
  }
  if (!doc.is_object()) return "expected an object of integer values";
  for (auto& [key, v] : doc.items()) {
    try {
      out[key] = get_as<std::int32_t>(v, "value of " + json_quote(nlohmann::json(key)));
    } catch (const InputError& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

// Moves `file` to a name no other file has: "<file>.damaged-<seconds>-<pid>-<n>". A link
// is made first (it fails rather than replace an existing name), then the old name goes;
// two damaged files set aside in the same second keep separate names.
std::optional<std::string> set_aside(const std::string& file, std::string& aside) {
  const auto stamp = std::chrono::system_clock::now().time_since_epoch() / std::chrono::seconds(1);
  const std::string base = file + ".damaged-" + std::to_string(stamp) + "-" + std::to_string(::getpid());
  for (int n = 0; n < 1000; ++n) {
    aside = n == 0 ? base : base + "-" + std::to_string(n);
    if (::link(file.c_str(), aside.c_str()) == 0) {
      ::unlink(file.c_str());
      return std::nullopt;
    }
    if (errno == EEXIST) continue;
    // Folders without hard links: rename, after checking the name is free.
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return std::nullopt;
    return "cannot set it aside as " + aside + " (" + errno_text(errno) + ")";
  }
  return "cannot find a free name to set it aside";
}

}  // namespace

Prefs::Prefs(std::string dir) : dir_(std::move(dir)) {
  file_ = (fs::path(dir_) / "prefs.json").string();
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    std::error_code link_error;
    const std::string why = fs::is_symlink(fs::symlink_status(dir_, link_error))
                                ? ": it is a link to " + written_path(dir_) + ", which is not there"
                                : " (" + ec.message() + ")";
    problem_ = "cannot make the preferences folder " + dir_ + why + ": progress will not be saved";
    unsaved_ = true;
  } else {
    store_ = written_path(file_);
    lock_folder();
  }
  if (store_.empty()) store_ = file_;
  load();
}

Prefs::~Prefs() {
  // A commit that failed earlier (a disk full for a moment) gets one more try at the end.
  if (unsaved_ && owns_folder() && !file_.empty()) dirty_ = true;
  if (dirty_) commit();
  release_folder();
}

std::string Prefs::default_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/skyfront";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/skyfront";
  return ".skyfront";
}

void Prefs::lock_folder() {
#if defined(__EMSCRIPTEN__)
  lock_fd_ = 0;  // one page, one game: nothing to share the folder with
#else
  const std::string lock_file = (fs::path(dir_) / "prefs.lock").string();
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    problem_ = "cannot lock the preferences folder " + dir_ + " (" + errno_text(errno) + "): progress will not be saved";
    unsaved_ = true;
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    problem_ = err == EWOULDBLOCK
                   ? "another skyfront is using the preferences in " + dir_ + ": this game plays without saving progress"
                   : "cannot lock the preferences folder " + dir_ + " (" + errno_text(err) + "): progress will not be saved";
    unsaved_ = true;
    return;
  }
  lock_fd_ = fd;
#endif
  // The folder is ours: a temporary file left here is from a game that died mid-commit.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir_, ec))
    if (e.path().filename().string().rfind("prefs.json.tmp", 0) == 0) fs::remove(e.path(), ec);
  // A linked store's temporary files are beside the file it links to.
  if (const fs::path store = store_; store != fs::path(file_)) {
    const std::string stem = store.filename().string() + ".tmp-";
    for (const auto& e : fs::directory_iterator(store.parent_path(), ec))
      if (e.path().filename().string().rfind(stem, 0) == 0) fs::remove(e.path(), ec);
  }
}

void Prefs::release_folder() {
#if !defined(__EMSCRIPTEN__)
  if (lock_fd_ >= 0) ::close(lock_fd_);  // closing releases the lock
#endif
  lock_fd_ = -1;
}

std::int32_t Prefs::get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void Prefs::set(const std::string& key, std::int32_t value) {
  values_[key] = value;
  if (!file_.empty()) dirty_ = true;
  if (on_write) on_write(key, value);
}

void Prefs::report(std::string text) {
  problem_ = text;
  unsaved_ = true;
  if (on_problem) on_problem(text);
}

void Prefs::load() {
  struct stat st {};
  if (::lstat(store_.c_str(), &st) != 0) return;  // first run: nothing stored yet
  std::map<std::string, std::int32_t> loaded;
  if (auto err = parse_store(store_, loaded)) {
    std::string text = "preferences file " + store_ + " is damaged: " + *err;
    if (!owns_folder()) {
      // Another game holds the folder: its file is not ours to move.
      problem_ = text + "; started with an empty store (" + problem_.value_or("") + ")";
      return;
    }
    std::string aside;
    if (auto move_err = set_aside(store_, aside)) {
      // Saving over it would lose it: play without saving instead.
      problem_ = text + "; " + *move_err + ", so progress will not be saved";
      unsaved_ = true;
      release_folder();
      return;
    }
    problem_ = text + "; kept it as " + aside + " and started with an empty store";
    return;
  }
  values_ = std::move(loaded);
}

bool Prefs::commit() {
  if (!dirty_) return true;
  if (!owns_folder()) {
    dirty_ = false;  // reported once per commit; the values stay in memory for this game
    report("progress not saved: " + problem_.value_or("the preferences folder is not this game's"));
    return false;
  }
  if (!write_store()) {
    dirty_ = false;  // tried; the next change (or quitting) tries again with everything
    return false;
  }
  dirty_ = false;
  unsaved_ = false;
  return true;
}

bool Prefs::write_store() {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [k, v] : values_) doc[k] = v;
  const std::string text = json_line(doc) + "\n";
  // A name of this process's own: two games (or a stale file from a crash) never share it.
  // A file already under the name (left by an earlier page of the browser, which is always
  // the same process) is stepped over.
  std::string tmp;
  int fd = -1;
  for (int tries = 0; tries < 100 && fd < 0; ++tries) {
    tmp = store_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++temp_serial_);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    report("progress not saved: cannot write " + tmp + ": " + errno_text(errno));
    return false;
  }
  auto fail = [&](const std::string& what, int err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    report("progress not saved: " + what + ": " + errno_text(err));
    return false;
  };
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write " + tmp, errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot flush " + tmp, errno);
  if (::close(fd) != 0) {
    fd = -1;
    const int err = errno;
    ::unlink(tmp.c_str());
    report("progress not saved: cannot write " + tmp + ": " + errno_text(err));
    return false;
  }
  if (::rename(tmp.c_str(), store_.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    report("progress not saved: cannot replace " + store_ + ": " + errno_text(err));
    return false;
  }
  // Make the rename itself durable.
  const std::string folder = fs::path(store_).parent_path().string();
  const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace sf
