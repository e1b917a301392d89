// Fuzzes a recording played back: the input is the file given to `skyfront run --script`
// (a recording made with `--record`, as a player would send one with a bug report, or a
// plain script), replayed by the headless runner from the shipped content: its seed, start
// scene, fixed step, preferences and frame times are taken as a replay takes them, for at
// most 60 frames, with the trace and the dump written into a private folder. A find is an
// exit status other than 0 or 2, a refusal that does not name the recording, a replay that
// touches a preference folder when the recording brings its own preferences, or two
// replays of one recording that end in different dumps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/runtime/runner.h"
#include "engine/runtime/script.h"
#include "fuzz/fuzz_support.h"

namespace {

[[noreturn]] void find(const char* what, int status, const std::string& err) {
  std::fprintf(stderr, "fuzz_replay: %s (status %d)\n%s\n", what, status, err.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string files = sf::fuzz::fresh_dir("replay-files");
  sf::RunOptions o;
  o.content_dir = SKYFRONT_CONTENT_DIR;
  o.script_file = files + "/bug.json";
  o.trace_file = files + "/trace.jsonl";
  o.frames = 60;
  sf::fuzz::put(o.script_file, data, size);
  std::string dumps[2];
  std::string home;
  for (int round = 0; round < 2; ++round) {
    // The folder a replay uses when the recording brings no preferences: empty each time,
    // so both rounds start alike.
    home = sf::fuzz::fresh_dir("replay-home");
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    o.dump_file = files + "/end.json";
    std::filesystem::remove(o.dump_file);
    std::ostringstream out, err;
    const int status = sf::run_headless(o, out, err);
    if (status == 2) {
      if (err.str().find("bug.json") == std::string::npos) find("a refusal that does not name the recording", status, err.str());
      return 0;
    }
    if (status != 0) find("exit status other than 0 or 2", status, err.str());
    dumps[round] = sf::fuzz::text_of(o.dump_file);
    if (dumps[round].empty()) find("a replay that left no dump", status, err.str());
  }
  if (dumps[0] != dumps[1]) find("two replays of one recording ended differently", 0, dumps[0] + "\n----\n" + dumps[1]);
  if (sf::Script::load(o.script_file).recorded().prefs && std::filesystem::exists(home + "/skyfront"))
    find("a replay with its own preferences made a preference folder", 0, home);
  return 0;
}
