// The persistent integer store: across a restart, after a damaged file, its commits (one
// atomic write for all the changes of a step), its failures (reported, never silent) and
// the folder lock that keeps a second game from writing over the first.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/prefs/prefs.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

// Each test works in a folder of its own, named from the process id and the test name, so test
// processes running side by side do not meet in one store. SetUp only clears the path; the folder
// appears when write_file or the store makes it.
class PrefsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // In a parameterized test the name holds a slash, as in
    // "IsSetAsideReportedAndStartsEmpty/Truncated", so the path is then two levels deep and
    // write_file needs create_directories.
    dir = fs::temp_directory_path() / ("skyfront-prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Plants a store before a Prefs opens it. Binary mode keeps the bytes as given, and the unnamed
  // stream is closed at the end of the statement, so the text is in the file when this returns.
  void write_file(const std::string& text) {
    fs::create_directories(dir);
    std::ofstream(dir / "prefs.json", std::ios::binary) << text;
  }
  // A missing file gives an empty string here, the same as an empty one.
  std::string stored() {
    std::ifstream in(dir / "prefs.json");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<fs::path> set_aside() {
    std::vector<fs::path> out;
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) out.push_back(e.path());
    return out;
  }
  fs::path dir;
};

TEST_F(PrefsOnDisk, KeyNeverStoredReadsZero) {
  Prefs p(dir.string());
  EXPECT_EQ(p.get("odul"), 0);
  // A value of 0 alone cannot tell a missing key from a stored zero; has() can.
  EXPECT_FALSE(p.has("odul"));
  EXPECT_FALSE(p.problem());
  EXPECT_FALSE(p.unsaved());
}

TEST_F(PrefsOnDisk, ValuesSurviveARestart) {
  {
    Prefs p(dir.string());
    p.set("kayit", 3);
    // The smallest 32-bit integer, written as a difference because 2147483648 does not fit an int.
    p.set("reklamicinsayac", -2147483647 - 1);
    p.set("kayit", 4);
  }  // closing commits what is left
  Prefs again(dir.string());
  EXPECT_EQ(again.get("kayit"), 4);
  EXPECT_EQ(again.get("reklamicinsayac"), -2147483647 - 1);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "the aside file is renamed over the store";
}

TEST_F(PrefsOnDisk, ChangesReachTheDiskTogetherAtTheCommit) {
  Prefs p(dir.string());
  p.set("reklamicinsayac", 2);
  p.set("reklamicinsayac", 0);
  p.set("kayit", 5);
  EXPECT_TRUE(p.dirty());
  EXPECT_FALSE(fs::exists(dir / "prefs.json")) << "nothing is written between the steps of one frame";
  ASSERT_TRUE(p.commit());
  EXPECT_FALSE(p.dirty());
  // Comparing parsed JSON leaves key order and spacing out of the test. The counter that went 2,
  // then 0 is stored as 0, not dropped.
  EXPECT_EQ(nlohmann::json::parse(stored()), (nlohmann::json{{"kayit", 5}, {"reklamicinsayac", 0}}));
  EXPECT_TRUE(p.commit()) << "nothing to write is a success";
}

TEST_F(PrefsOnDisk, AStaleTemporaryFileFromAnOlderGameDoesNotMatter) {
  write_file("{\"kayit\": 1}");
  std::ofstream(dir / "prefs.json.tmp") << "{\"kayit\": 9";
  Prefs p(dir.string());
  p.set("kayit", 2);
  ASSERT_TRUE(p.commit());
  EXPECT_NE(stored().find("\"kayit\":2"), std::string::npos) << stored();
}

// A temporary file under the very name this game would take (in the browser every page is
// process 42 and counts its commits from 1, so a file left in its store has the next page's
// names) is swept when the game opens the folder, and one found at a commit is stepped over.
TEST_F(PrefsOnDisk, ATemporaryFileUnderThisGamesOwnNameDoesNotStopACommit) {
  write_file("{\"kayit\": 1}");
  const std::string own = "prefs.json.tmp-" + std::to_string(::getpid()) + "-";
  Prefs p(dir.string());
  for (int n = 1; n <= 3; ++n) std::ofstream(dir / (own + std::to_string(n))) << "{\"kayit\": 9";
  p.set("kayit", 2);
  ASSERT_TRUE(p.commit()) << p.problem().value_or("");
  EXPECT_EQ(nlohmann::json::parse(stored()), (nlohmann::json{{"kayit", 2}}));
}

// One row of the table below. The text is a std::string so that it can hold a NUL byte, the name
// becomes part of the test's name, and the reason is a piece of the expected message.
struct Damage {
  const char* name;
  std::string text;
  const char* reason;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Damage;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedStore : public PrefsOnDisk, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStore, IsSetAsideReportedAndStartsEmpty) {
  write_file(GetParam().text);
  Prefs p(dir.string());
  ASSERT_TRUE(p.problem());
  EXPECT_NE(p.problem()->find(GetParam().reason), std::string::npos) << *p.problem();
  EXPECT_NE(p.problem()->find("kept it as"), std::string::npos) << *p.problem();
  EXPECT_TRUE(p.all().empty());
  // The damaged file is kept aside, not lost.
  const auto aside = set_aside();
  // Stops the test here on a wrong count, since the next line takes the first element.
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream in(aside[0], std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), GetParam().text);
  // And the game goes on writing a good store.
  p.set("kayit", 1);
  ASSERT_TRUE(p.commit());
  EXPECT_FALSE(p.unsaved());
  EXPECT_NE(stored().find("\"kayit\":1"), std::string::npos);
}

// Each row fails for a different reason. 4294967296 is 2^32 and would turn into 0 if cut to 32
// bits; 1e400 is above the largest double, about 1.8e308. The NUL row gives its length, 12 bytes
// of valid JSON, the NUL and 7 more, because a plain literal would end at the NUL and read as a
// good store.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStore,
    ::testing::Values(Damage{"Truncated", "{\"kayit\": 3", "syntax error"},
                      Damage{"Empty", "", "syntax error"},
                      Damage{"NotAnObject", "[1, 2]", "expected an object"},
                      Damage{"NotAnInteger", "{\"kayit\": \"three\"}", "value of \"kayit\": expected a whole number"},
                      Damage{"TooBig", "{\"kayit\": 4294967296}", "from -2147483648 to 2147483647"},
                      Damage{"BeyondDouble", "{\"kayit\": 1e400}", "beyond the range of a double"},
                      Damage{"NotUtf8", "{\"kay\xff\": 1}", "not UTF-8"},
                      Damage{"NulByte", std::string("{\"kayit\": 1}\0garbage", 20), "NUL"},
                      Damage{"Nested", "{\"kayit\": [[[[[[1]]]]]]}", "nested more than"}),
    [](const auto& info) { return std::string(info.param.name); });

// prefs.json may be a link to a file kept elsewhere (a synced folder): the store reads and
// writes that file, made at the first save when it is not there yet, and the link stays;
// a damaged one is set aside beside it. No temporary file is left in either folder.
TEST_F(PrefsOnDisk, ALinkedStoreIsWrittenThroughAndStaysALink) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link (from the folder), its text
    std::string stored;                                      // what the linked file holds first, if anything
    bool damaged;
  };
  const fs::path elsewhere = dir.string() + "-elsewhere";
  const Case cases[] = {
      {"a link to a stored file", {{"prefs.json", (elsewhere / "store.json").string()}}, "{\"kayit\": 3}", false},
      {"a relative link", {{"prefs.json", "../" + elsewhere.filename().string() + "/store.json"}}, "{\"kayit\": 3}", false},
      {"a link to a file not there yet", {{"prefs.json", (elsewhere / "store.json").string()}}, "", false},
      {"a link to a link", {{"prefs.json", "mid.json"}, {"mid.json", (elsewhere / "store.json").string()}}, "{\"kayit\": 3}", false},
      {"a link to a damaged file", {{"prefs.json", (elsewhere / "store.json").string()}}, "{\"kayit\": 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::remove_all(elsewhere);
    fs::create_directories(dir);
    fs::create_directories(elsewhere);
    for (const auto& [link, text] : c.links) fs::create_symlink(text, dir / link);
    if (!c.stored.empty()) std::ofstream(elsewhere / "store.json") << c.stored;
    {
      Prefs p(dir.string());
      EXPECT_EQ(p.get("kayit"), c.stored.empty() || c.damaged ? 0 : 3);
      EXPECT_EQ(p.problem().has_value(), c.damaged) << p.problem().value_or("");
      p.set("kayit", 4);
      ASSERT_TRUE(p.commit()) << p.problem().value_or("");
      p.set("odul", 1);
    }
    for (const auto& [link, text] : c.links) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    std::ifstream in(elsewhere / "store.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(nlohmann::json::parse(text), (nlohmann::json{{"kayit", 4}, {"odul", 1}}));
    EXPECT_EQ(Prefs(dir.string()).get("kayit"), 4);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(elsewhere)) names.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"prefs.json", "prefs.lock", "store.json"};
    if (c.links.size() > 1) expected.insert(expected.begin(), "mid.json");
    if (c.damaged) {
      ASSERT_EQ(names.size(), expected.size() + 1);
      EXPECT_TRUE(names.back().starts_with("store.json.damaged-")) << names.back();
      std::ifstream aside(elsewhere / names.back());
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>()), c.stored);
      names.pop_back();
    }
    EXPECT_EQ(names, expected);
  }
  fs::remove_all(elsewhere);
}

TEST_F(PrefsOnDisk, TwoDamagedFilesInTheSameSecondKeepTheirOwnNames) {
  // Each Prefs below lives in its own block, so the first has released the folder before the
  // second opens it.
  write_file("{\"first\": ");
  { Prefs p(dir.string()); }
  write_file("{\"second\": ");
  { Prefs p(dir.string()); }
  const auto aside = set_aside();
  ASSERT_EQ(aside.size(), 2u);
  // A set, because the order of a directory listing is not specified.
  std::set<std::string> texts;
  for (const auto& a : aside) {
    std::ifstream in(a);
    texts.insert(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  EXPECT_EQ(texts, (std::set<std::string>{"{\"first\": ", "{\"second\": "}));
}

TEST_F(PrefsOnDisk, APipeInPlaceOfTheStoreIsSetAsideWithoutWaiting) {
  fs::create_directories(dir);
  // Opening a pipe for reading normally blocks until a writer comes, so a store that opened it
  // without care would hang this test.
  ASSERT_EQ(::mkfifo((dir / "prefs.json").c_str(), 0600), 0);
  Prefs p(dir.string());
  ASSERT_TRUE(p.problem());
  EXPECT_NE(p.problem()->find("not a regular file"), std::string::npos) << *p.problem();
  p.set("kayit", 1);
  EXPECT_TRUE(p.commit());
}

TEST_F(PrefsOnDisk, AFolderThatCannotBeMadeIsReportedAndEveryCommitFailsAloud) {
  write_file("{}");
  Prefs p((dir / "prefs.json" / "sub").string());  // under a regular file
  ASSERT_TRUE(p.problem());
  EXPECT_NE(p.problem()->find("cannot make the preferences folder"), std::string::npos) << *p.problem();
  EXPECT_TRUE(p.unsaved());
  std::vector<std::string> reported;
  // Set after the constructor, so it collects only the failure of the commit; the one from opening
  // is read through problem().
  p.on_problem = [&](const std::string& text) { reported.push_back(text); };
  p.set("kayit", 1);
  EXPECT_FALSE(p.commit());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("progress not saved"), std::string::npos) << reported[0];
  EXPECT_EQ(p.get("kayit"), 1) << "the game goes on with the value in memory";
}

// A preferences folder that cannot be made says why in plain words: a file in the way, or a
// link to a folder that is not there (the system's own word for it, "File exists", misleads).
TEST_F(PrefsOnDisk, AFolderThatCannotBeMadeSaysWhy) {
  write_file("{}");
  fs::create_symlink(dir / "nowhere", dir / "linked");
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "prefs.json" / "sub", " (Not a directory)"},
      {dir / "linked", ": it is a link to " + (dir / "nowhere").string() + ", which is not there"},
  };
  for (const auto& [folder, why] : cases) {
    Prefs p(folder.string());
    EXPECT_EQ(p.problem().value_or(""), "cannot make the preferences folder " + folder.string() + why + ": progress will not be saved");
  }
  EXPECT_FALSE(fs::exists(dir / "nowhere")) << "nothing is made where the link points";
}

// A full disk, made with a file size limit in a child process (the test runs as any user);
// the disk has room again when the game closes, and the commit that failed is tried again.
TEST_F(PrefsOnDisk, AFullDiskIsReportedTheOldStoreKeptAndTheCommitTriedAgainAtClose) {
  write_file("{\"kayit\": 1}");
  // The size limit belongs to the whole process, so a child takes it and the test runner stays
  // unlimited. The child reports through its exit code, as its own EXPECT failures would not reach
  // the parent.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default action of SIGXFSZ ends the process; once ignored, the write fails with an error
    // the store can report.
    std::signal(SIGXFSZ, SIG_IGN);
    bool ok = false;
    {
      Prefs p(dir.string());
      // Eight bytes is too little even for {"kayit":2}, which takes 11. Only the soft limit is
      // low; the hard one is unlimited, so the soft one can be raised again.
      rlimit lim{8, RLIM_INFINITY};
      ::setrlimit(RLIMIT_FSIZE, &lim);
      std::string seen;
      p.on_problem = [&](const std::string& text) { seen = text; };
      p.set("kayit", 2);
      p.set("a_long_key_that_does_not_fit", 3);
      // The commit must come first: it fills seen and leaves the store unsaved for the checks
      // after it.
      ok = !p.commit() && p.unsaved() && seen.find("progress not saved: cannot write") != std::string::npos &&
           nlohmann::json::parse(stored()) == nlohmann::json{{"kayit", 1}};
      // seen is declared after p and so destroyed before it, while closing p commits again; a
      // callback left in place could write to a dead string.
      p.on_problem = nullptr;
      // Raised before p goes out of scope, so the commit made at closing has room.
      lim.rlim_cur = RLIM_INFINITY;
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed write was not reported, or the old store not kept";
  EXPECT_EQ(nlohmann::json::parse(stored()), (nlohmann::json{{"a_long_key_that_does_not_fit", 3}, {"kayit", 2}}));
}

// Both stores live in one process, so the lock must also keep apart two openings by the same
// process; a POSIX fcntl lock, held per process, would let the second in.
TEST_F(PrefsOnDisk, ASecondGameOnTheFolderPlaysWithoutSaving) {
  Prefs first(dir.string());
  first.set("kayit", 3);
  ASSERT_TRUE(first.commit());
  Prefs second(dir.string());
  EXPECT_TRUE(first.owns_folder());
  EXPECT_FALSE(second.owns_folder());
  ASSERT_TRUE(second.problem());
  EXPECT_NE(second.problem()->find("another skyfront is using the preferences"), std::string::npos) << *second.problem();
  // True before the second game has set anything: it tells that saving is not possible, not just
  // that changes wait.
  EXPECT_TRUE(second.unsaved());
  EXPECT_EQ(second.get("kayit"), 3) << "it still reads the store";
  std::string reported;
  second.on_problem = [&](const std::string& text) { reported = text; };
  second.set("kayit", 7);
  EXPECT_FALSE(second.commit());
  EXPECT_NE(reported.find("progress not saved"), std::string::npos);
  first.set("odul", 1);
  ASSERT_TRUE(first.commit());
  // The 7 set by the second game is absent, and the first game's later commit still carries its
  // own 3.
  EXPECT_EQ(nlohmann::json::parse(stored()), (nlohmann::json{{"kayit", 3}, {"odul", 1}}));
}

TEST_F(PrefsOnDisk, TheFolderIsFreeAgainWhenTheGameCloses) {
  { Prefs first(dir.string()); }
  Prefs second(dir.string());
  EXPECT_TRUE(second.owns_folder());
  EXPECT_FALSE(second.problem());
}

// Without a folder there is no file to fall behind, so commit succeeds and unsaved stays false,
// unlike a second game that was refused its folder.
TEST(PrefsInMemory, WritesNothingAndReportsEachWrite) {
  Prefs p;
  std::vector<std::pair<std::string, int>> seen;
  p.on_write = [&](const std::string& k, std::int32_t v) { seen.emplace_back(k, v); };
  p.set("odul", 1);
  EXPECT_EQ(p.get("odul"), 1);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"odul", 1}}));
  EXPECT_TRUE(p.file().empty());
  EXPECT_TRUE(p.commit());
  EXPECT_FALSE(p.unsaved());
}

}  // namespace
}  // namespace sf
