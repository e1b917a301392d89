// A library of named art: what is registered is found, its name joins the content check,
// and what is made on first use is made once however many threads ask at the same time.
// The libraries here register into names of their own, so the game's shared names (what
// every later test's content is checked against) never list a test's.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/content/asset_names.h"
#include "engine/content/codecs.h"

namespace sf {
namespace {

struct Recipe {
  int value = 0;
  std::unique_ptr<int> made;  // made on first use
};

// The shared names hold none of this file's libraries' names once they are gone.
void expect_shared_names_untouched() {
  for (const char* name : {"library-test-a", "library-test-b", "library-test-lazy"})
    EXPECT_FALSE(AssetNames::instance().has(AssetKind::Material, name)) << name << " reached the game's names";
}

TEST(AssetLibrary, FindsWhatIsRegisteredAndChecksItsName) {
  AssetNames names;
  {
    AssetLibrary<Recipe> library(AssetKind::Material, names);
    library.add("library-test-b", {2, nullptr});
    library.add("library-test-a", {1, nullptr});
    EXPECT_EQ(library.names(), (std::vector<std::string>{"library-test-a", "library-test-b"}));
    EXPECT_TRUE(library.has("library-test-a"));
    EXPECT_FALSE(library.has("library-test-c"));
    EXPECT_EQ(library.with("library-test-b", [](Recipe& r) { return r.value; }, -1), 2);
    EXPECT_EQ(library.with("library-test-c", [](Recipe& r) { return r.value; }, -1), -1);
  }
  EXPECT_NO_THROW(names.check(AssetKind::Material, "library-test-a", "here"));
  try {
    names.check(AssetKind::Material, "library-test-c", "here");
    FAIL() << "an unregistered name passed";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("here: unknown material \"library-test-c\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("(materials: library-test-a, library-test-b)"), std::string::npos)
        << "these names and no others: " << e.what();
  }
  expect_shared_names_untouched();
}

TEST(AssetLibrary, WhatIsMadeOnFirstUseIsMadeOnceAcrossThreads) {
  AssetNames names;
  AssetLibrary<Recipe> library(AssetKind::Material, names);
  library.add("library-test-lazy", {7, nullptr});
  std::atomic<int> makes{0};
  std::vector<const int*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      seen[t] = library.with("library-test-lazy", [&](Recipe& r) -> const int* {
        if (!r.made) {
          ++makes;
          r.made = std::make_unique<int>(r.value);
        }
        return r.made.get();
      });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(makes, 1);
  for (const int* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(*seen[0], 7);
  expect_shared_names_untouched();
}

}  // namespace
}  // namespace sf
