// The persistent integer store: across a restart, after a damaged file, and its
// write-aside-then-rename discipline.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/prefs/prefs.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

class PrefsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("skyfront-prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void write_file(const std::string& text) {
    fs::create_directories(dir);
    std::ofstream(dir / "prefs.json") << text;
  }
  fs::path dir;
};

TEST_F(PrefsOnDisk, KeyNeverStoredReadsZero) {
  Prefs p(dir.string());
  EXPECT_EQ(p.get("odul"), 0);
  EXPECT_FALSE(p.has("odul"));
  EXPECT_FALSE(p.problem());
}

TEST_F(PrefsOnDisk, ValuesSurviveARestart) {
  {
    Prefs p(dir.string());
    p.set("kayit", 3);
    p.set("reklamicinsayac", -2147483647 - 1);
    p.set("kayit", 4);
  }
  Prefs again(dir.string());
  EXPECT_EQ(again.get("kayit"), 4);
  EXPECT_EQ(again.get("reklamicinsayac"), -2147483647 - 1);
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp")) << "the aside file is renamed over the store";
}

struct Damage {
  const char* name;
  const char* text;
  const char* reason;
};

class DamagedStore : public PrefsOnDisk, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStore, IsSetAsideReportedAndStartsEmpty) {
  write_file(GetParam().text);
  Prefs p(dir.string());
  ASSERT_TRUE(p.problem());
  EXPECT_NE(p.problem()->find(GetParam().reason), std::string::npos) << *p.problem();
  EXPECT_TRUE(p.all().empty());
  // The damaged file is kept aside, not lost.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) {
      ++aside;
      std::ifstream in(e.path());
      std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept, GetParam().text);
    }
  EXPECT_EQ(aside, 1);
  // And the game goes on writing a good store.
  p.set("kayit", 1);
  EXPECT_EQ(Prefs(dir.string()).get("kayit"), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStore,
                         ::testing::Values(Damage{"Truncated", "{\"kayit\": 3", "not valid JSON"},
                                           Damage{"Empty", "", "not valid JSON"},
                                           Damage{"NotAnObject", "[1, 2]", "expected an object"},
                                           Damage{"NotAnInteger", "{\"kayit\": \"three\"}", "\"kayit\" is not an integer"},
                                           Damage{"TooBig", "{\"kayit\": 4294967296}", "does not fit in 32 bits"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsInMemory, WritesNothingAndReportsEachWrite) {
  Prefs p;
  std::vector<std::pair<std::string, int>> seen;
  p.on_write = [&](const std::string& k, std::int32_t v) { seen.emplace_back(k, v); };
  p.set("odul", 1);
  EXPECT_EQ(p.get("odul"), 1);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"odul", 1}}));
  EXPECT_TRUE(p.file().empty());
}

}  // namespace
}  // namespace sf
