#include "engine/prefs/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace sf {

namespace fs = std::filesystem;

Prefs::Prefs(std::string dir) : dir_(std::move(dir)) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  file_ = (fs::path(dir_) / "prefs.json").string();
  load();
}

std::string Prefs::default_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/skyfront";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/skyfront";
  return ".skyfront";
}

std::int32_t Prefs::get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void Prefs::set(const std::string& key, std::int32_t value) {
  values_[key] = value;
  if (!file_.empty()) save();
  if (on_write) on_write(key, value);
}

namespace {

// Reads the store; returns an error text when the file is not a flat object of integers.
std::optional<std::string> parse_store(const std::string& text, std::map<std::string, std::int32_t>& out) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    return std::string("not valid JSON (") + e.what() + ")";
  }
  if (!doc.is_object()) return "expected an object of integer values";
  for (auto& [key, v] : doc.items()) {
    if (!v.is_number_integer()) return "value of \"" + key + "\" is not an integer";
    const auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
      return "value of \"" + key + "\" does not fit in 32 bits";
    out[key] = static_cast<std::int32_t>(n);
  }
  return std::nullopt;
}

}  // namespace

void Prefs::load() {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;  // first run: nothing stored yet
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::map<std::string, std::int32_t> loaded;
  if (auto err = parse_store(buffer.str(), loaded)) {
    const auto stamp = std::chrono::system_clock::now().time_since_epoch() / std::chrono::seconds(1);
    const std::string aside = file_ + ".damaged-" + std::to_string(stamp);
    std::error_code ec;
    fs::rename(file_, aside, ec);
    problem_ = "preferences file " + file_ + " is damaged: " + *err + "; kept it as " + aside +
               " and started with an empty store";
    return;
  }
  values_ = std::move(loaded);
}

void Prefs::save() {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [k, v] : values_) doc[k] = v;
  const std::string text = doc.dump(2) + "\n";
  const std::string tmp = file_ + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    problem_ = "cannot write " + tmp + ": " + std::strerror(errno);
    return;
  }
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      problem_ = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return;
    }
    written += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  if (::rename(tmp.c_str(), file_.c_str()) != 0) {
    problem_ = "cannot replace " + file_ + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return;
  }
  // Make the rename itself durable.
  int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace sf
