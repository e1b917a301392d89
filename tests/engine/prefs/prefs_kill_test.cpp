// The store under kill -9 and with two games on one folder, in real processes: a kill at
// any moment leaves the previous commit or the next one, every key kept; a second game
// never writes over the first, and the live file never reads empty or torn.
//
// The suite runs a few hundred kills; the long measure is the same test with more:
//   SKYFRONT_PREFS_KILLS=1000 SKYFRONT_PREFS_SECOND_WRITES=20000 build/default/tests/skyfront_tests --gtest_filter='PrefsKills.*'
// Each test prints its figures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/prefs/prefs.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

int from_env(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

fs::path test_dir() {
  return fs::temp_directory_path() / ("skyfront-prefs-kill-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// A game's frames as far as the store sees them: each step changes three keys that must
// stay in step with each other, and commits.
[[noreturn]] void play_steps(const std::string& dir, const char* own_key) {
  Prefs p(dir);
  for (std::int32_t step = p.get("step");;) {
    ++step;
    p.set("step", step);
    p.set("twice", 2 * step);
    p.set("negated", -step);
    if (own_key) p.set(own_key, step);
    p.commit();
  }
}

TEST(PrefsKills, EveryKillLeavesTheOldOrTheNewCommitWithEveryKey) {
  const fs::path dir = test_dir();
  fs::remove_all(dir);
  {
    Prefs seed(dir.string());
    seed.set("kayit", 2);
    seed.set("jokersayaci", 1);
  }
  const int kills = from_env("SKYFRONT_PREFS_KILLS", 200);
  std::mt19937 rng(20261225);
  std::int32_t last = 0;
  for (int k = 0; k < kills; ++k) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) play_steps(dir.string(), nullptr);
    std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 4000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    Prefs after(dir.string());
    ASSERT_FALSE(after.problem()) << "kill " << k << ": " << *after.problem();
    const std::int32_t step = after.get("step");
    ASSERT_GE(step, last) << "kill " << k << ": a commit was lost";
    EXPECT_EQ(after.get("twice"), 2 * step) << "kill " << k << ": torn between two writes of one step";
    EXPECT_EQ(after.get("negated"), -step) << "kill " << k;
    EXPECT_EQ(after.get("kayit"), 2) << "kill " << k << ": a key was lost";
    EXPECT_EQ(after.get("jokersayaci"), 1) << "kill " << k;
    last = step;
  }
  EXPECT_GT(last, 0) << "the children never committed";
  std::cout << kills << " kills during commits: the store read whole after every one, " << last << " commits kept\n";
  // Temporary files of killed games are cleared by the next game that owns the folder.
  int temporaries = 0;
  for (const auto& e : fs::directory_iterator(dir)) temporaries += e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(temporaries, 0);
  fs::remove_all(dir);
}

TEST(PrefsKills, TwoGamesAtOnceNeverShareTheStore) {
  const fs::path dir = test_dir();
  fs::remove_all(dir);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) play_steps(dir.string(), "first");
  // Wait until the first game holds the folder and has committed.
  for (int i = 0; i < 2000 && !fs::exists(dir / "prefs.json"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int writes = from_env("SKYFRONT_PREFS_SECOND_WRITES", 200);
  const pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    Prefs p(dir.string());
    bool ok = !p.owns_folder() && p.unsaved();
    int reported = 0;
    p.on_problem = [&](const std::string&) { ++reported; };
    for (int i = 0; i < writes; ++i) {
      p.set("second", i);
      ok = ok && !p.commit();
    }
    ::_exit(ok && reported == writes ? 0 : 1);
  }
  // Meanwhile the live file always reads as a whole store.
  int reads = 0, bad = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  int status = 0;
  for (bool second_done = false; !second_done || std::chrono::steady_clock::now() < until;) {
    second_done = second_done || ::waitpid(second, &status, WNOHANG) == second;
    std::ifstream in(dir / "prefs.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++reads;
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.contains("step") || j["twice"] != 2 * j["step"].get<int>()) ++bad;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second game saved, or did not say it could not";
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  Prefs after(dir.string());
  EXPECT_FALSE(after.has("second"));
  EXPECT_GT(after.get("first"), 0);
  std::cout << "two games on one folder: " << writes << " commits of the second refused and reported, " << reads
            << " reads of the live file, " << bad << " empty or torn; " << after.get("first") << " commits of the first kept\n";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sf
