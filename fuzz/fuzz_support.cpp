#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace sf::fuzz {

namespace fs = std::filesystem;

namespace {

// Under TMPDIR (fuzz/run.sh points it at a memory file system when there is one).
const fs::path& base() {
  // Never destroyed: the exit handler below still needs it.
  static const fs::path* dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* d = new fs::path(fs::path(tmp && *tmp ? tmp : "/tmp") / ("skyfront-fuzz-" + std::to_string(::getpid())));
    fs::remove_all(*d);
    fs::create_directories(*d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(base(), ec);
    });
    return d;
  }();
  return *dir;
}

// The fuzzer's timer signal can interrupt a copy (EINTR): try again.
template <class F>
void retrying(F f) {
  for (int attempt = 0;; ++attempt) {
    try {
      f();
      return;
    } catch (const fs::filesystem_error& e) {
      if (e.code() != std::errc::interrupted || attempt >= 20) throw;
    }
  }
}

}  // namespace

std::string make_content(const std::string& name, bool library) {
  const fs::path src(SKYFRONT_CONTENT_DIR);
  const fs::path d = base() / name;
  retrying([&] {
    fs::remove_all(d);
    fs::create_directories(d / "scenes");
    for (const char* f : {"settings.json", "ads.json"})
      if (fs::exists(src / f)) fs::copy_file(src / f, d / f);
    if (library)
      for (const char* sub : {"templates", "fragments", "resources"})
        if (fs::exists(src / sub)) fs::copy(src / sub, d / sub, fs::copy_options::recursive);
  });
  put((d / "build.json").string(), R"({"scenes": ["fuzz"]})");
  put((d / "scenes/fuzz.json").string(), R"({"objects": []})");
  return d.string();
}

void put(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void put(const std::string& path, const std::string& text) {
  put(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string fresh_dir(const std::string& name) {
  const fs::path d = base() / name;
  std::error_code ec;
  fs::remove_all(d, ec);
  fs::create_directories(d);
  return d.string();
}

void check_names_a_file(const std::runtime_error& e) {
  if (std::strstr(e.what(), ".json")) return;
  std::fprintf(stderr, "fuzz: a refusal that names no file: %s\n", e.what());
  std::abort();
}

}  // namespace sf::fuzz
