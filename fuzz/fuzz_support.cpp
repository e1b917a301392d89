/*
 * Gives the fuzz targets scratch folders, file reading and writing, and a scripted player. Folders
 * sit under one per-process root that base() makes on first use and removes at normal exit; the
 * caller's name picks the subfolder, so asking again with the same name wipes what was there. The
 * content makers copy from the shipped folder. play() needs no folder: it feeds a world a fixed
 * pattern of input worked out from the frame number.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/components.h"
#include "engine/core/script_actions.h"
#include "engine/core/world.h"

namespace sf::fuzz {

namespace fs = std::filesystem;

namespace {

// Under TMPDIR (fuzz/run.sh points it at a memory file system when there is one).
const fs::path& base() {
  // Never destroyed: the exit handler below still needs it.
  static const fs::path* dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. The process id keeps fuzzers running side by
    // side out of each other's folders.
    auto* d = new fs::path(fs::path(tmp && *tmp ? tmp : "/tmp") / ("skyfront-fuzz-" + std::to_string(::getpid())));
    fs::remove_all(*d);
    fs::create_directories(*d);
    // The error_code form is used because an exception leaving an exit handler ends in
    // std::terminate. std::abort runs no exit handlers, so after a find the folder stays on disk.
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
      // Attempts 0 to 19 may be retried, so f runs at most 21 times and must be able to start over
      // from a half-done copy.
      if (e.code() != std::errc::interrupted || attempt >= 20) throw;
    }
  }
}

}  // namespace

std::string make_content(const std::string& name, bool library) {
  const fs::path src(SKYFRONT_CONTENT_DIR);
  const fs::path d = base() / name;
  retrying([&] {
    // Wiped inside the retried step: copy_file refuses an existing target, so a second attempt
    // needs an empty folder.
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

std::string copy_content(const std::string& name) {
  const fs::path d = base() / name;
  retrying([&] {
    fs::remove_all(d);
    fs::copy(fs::path(SKYFRONT_CONTENT_DIR), d, fs::copy_options::recursive);
  });
  return d.string();
}

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// Holds or lets go of the on-screen control at `path`, when the scene has one there.
void hold_control(World& world, const char* path, bool held) {
  const Ref<SceneObject> o = world.find_path(path);
  if (Control* c = o ? o->get<Control>().get() : nullptr) c->set_held(held);
}

}  // namespace

void play(const SceneSource& scenes, int scene, int frames, const std::string& press) {
  Prefs prefs;
  WorldConfig config;
  config.seed = 7;
  World world(scenes, prefs, config);
  ScriptedGui gui;
  world.set_gui(&gui);
  world.load_scene_now(scene);
  Input& in = world.input();
  for (int f = 1; f <= frames && !world.quit_requested(); ++f) {
    // Integer division gives blocks of 15 frames: 1 to 14 turn right, 15 to 29 left, 30 to 44
    // right again.
    const bool left = (f / 15) % 2;
    // The pads of the levels and of the arcade: forward and fire held, a turn each way.
    for (const char* pads : {"Controls/", "ArcadeControls/"}) {
      const std::string p(pads);
      hold_control(world, (p + "Up").c_str(), true);
      hold_control(world, (p + "Fire").c_str(), true);
      hold_control(world, (p + "Left").c_str(), left);
      hold_control(world, (p + "Right").c_str(), !left);
    }
    hold_control(world, "Controls/TurnLeft", left);
    hold_control(world, "Controls/TurnRight", !left);
    in.set_button("Fire1", true);
    in.set_axis("Horizontal", left ? -1.0f : 1.0f);
    in.set_axis("Vertical", (f / 20) % 2 ? 0.5f : -0.5f);
    in.set_mouse_button(1, true);
    in.set_axis("Mouse X", f % 7 - 3.0f);
    // Frames 10, 20 and 30 tap F, frame 40 taps R, and so on.
    if (f % 10 == 0) in.tap_key(f % 40 == 0 ? "R" : "F");
    if (!press.empty()) gui.press(press);
    world.step(1.0 / 60.0);
    gui.end_frame();
  }
}

void put(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // The stream is a temporary, flushed and closed at the end of this statement, so the file can be
  // read back as soon as put returns.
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
