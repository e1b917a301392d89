// The physics world's grid of drifting triggers against Bullet's tree: the same sequences of
// changes, steps and rays on a world with the grid and one with every body in the tree
// raise the same events in the same order, hit the same things and leave every body in the
// same place. The sequences are seeded random bytes and the inputs fuzz_physics found.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_physics.h"

namespace sf::physics::grid_check {
namespace {

std::vector<std::uint8_t> seeded_bytes(std::uint32_t seed, std::size_t size) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() & 0xff);
  return bytes;
}

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

void expect_same(const std::vector<std::uint8_t>& bytes, const std::string& name, Options options = {}) {
  GridVsTree worlds(options);
  std::ostringstream log;
  const auto difference = worlds.play(bytes.data(), bytes.size(), &log);
  EXPECT_FALSE(difference) << name << ": " << *difference << "\n" << log.str();
}

TEST(GridVsTree, SeededSequencesMeetTheSame) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    expect_same(seeded_bytes(seed, 4000), "seed " + std::to_string(seed));
    if (HasFailure()) return;  // one sequence told in full is enough
  }
}

// Inputs fuzz_physics found, minimised, as hex bytes (FUZZ_PHYSICS_LOG=1 fuzz_physics FILE
// tells what each plays).
struct Found {
  const char* name;
  const char* bytes;
};
const Found kFound[] = {
    // A ray straight at a tiny drifting trigger 1e6 out, after a step: the leaf Bullet's tree
    // keeps for it is grown by the tree's margin, so it still holds the trigger where the
    // box's sides round onto its centre; the grid's bounds lacked the margin and the ray missed.
    {"ray at a tiny trigger far out, bounds without the tree's margin",
     "41af909af7c93d5552266ab7b94e9bc51d05059bc51d054c7f9af7c93d551d056a9bc51d05"},
};

TEST(GridVsTree, FoundSequencesMeetTheSame) {
  for (const Found& f : kFound) expect_same(from_hex(f.bytes), f.name);
}

// Where the two worlds still part, each played with the option that lets it through (see
// Options); run with --gtest_also_run_disabled_tests to see what each world says.
struct Known {
  const char* name;
  const char* bytes;
  Options options;
};
const Known kKnown[] = {
    // A ray from a point on two triggers' surfaces names the one Bullet's tree hands over
    // first: the grid's world says the box (1000001) that a reconfigure took out of the grid
    // into the tree, the tree's the big sphere (2), distance 0 for both.
    {"ray's tie between two triggers at distance 0",
     "60be31201e69fedaa0eee8b9997f5c7c2999fdafe593253cd654af4dfad71427a0aeb3fee9232f8af2211f9ee491c5b10becb5563bfc1e6fb6d47"
     "ccc5080d8f7e90ad15da705c7fa3613806f521fff8eb8406ecce4dd9f9b418032249962c685720005b00705",
     {.solid_bodies = true, .exact_ties = true}},
    // A kinematic sphere scaled to a radius of two million units and placed over a small
    // drifting trigger: the grid's world raises enter 1-2, the tree's nothing (Bullet leaves
    // the bounds of a moving body with a diagonal of a million or more where they were).
    {"kinematic sphere too large for Bullet's tree over a drifting trigger",
     "294189f1901f47869343a02c542f6c816eff3aae0000000000000004a1974dba39b2fe15fe1553576e191b866646fe15fc136cba7261b25e6cfe15",
     {.huge_bodies = true}},
    // A solid capsule pushed out of two static boxes at once ends its step a rounding apart
    // (body 3, at (45.3286667, -516.244019, 319.749298) in both worlds to nine digits, not
    // to the bit): Bullet's solver meets its contacts in its pair cache's order, and the
    // tree's world keeps the drifting triggers' pairs in that cache too.
    {"solid body pushed by two contacts",
     "a54dca18253f00b3cc3b92da44bff5a623bf5c34600100000000000000e593253cd654070961f37de47c9617eb5e5089e40186baa8a57d11"
     "9e6fb65d00abb8db8c188f341a924c7f88f8194157f1d4af90988285cf7a9af7c93d5552266afe70e7aae6da47627c2e59af2ea37abc8467"
     "0ad3c4d36bc08aad1fff9b4180df3932249962c6857200059aeb8ea17cf3787e0ed29d1c0b63ffd7298374d9bd74fc11add7b9ca65039522"
     "692e4886b8438f39ba76fef8c90c5101fbe6cf9a48d5a13da9201f836320adb98bab1686a28d9801210c7736f3eec580dcfc43fe5d049b4d"
     "78a7a3ebb92865c8517ed02111f6a652da3524872b6a31d7ffe4587744d5eb783e96968f7cdcd775755c3fdd08bdafd2e96b5ec83eb69640"
     "f0b50cf8db2bb94e9bc51d2b0002b00705",
     {.solid_bodies = true}},
    // A drifting trigger a hundred million units across moved out to 1e8 from a small static
    // box it touched: the grid's world keeps the pair (no exit 1000012-13), the tree's raises
    // exit. Bullet's boxes no longer meet, but the exact test, rounding at 1e8, says touching
    // while the pair is still in Bullet's cache, which a tree holding more pairs clears later.
    {"giant trigger leaving a small box at 1e8",
     "16f882cea0c86a6eb4ce36bb92db1004802b44d3a8dd5411da5f72511b944100d1c2e352c2dd6da9b118e1eaded3d57a7616a951dd7e9e75"
     "6dfc066f6067f557bb8e4bcc18868f0e96e5f29ebe4324b830e79f33248d2d39908954ec718f5a69f217b837163d22af30852a39e854f232"
     "13f79929ab59b380b69bf78b5d5881fbb4be24296508fa7bc915f7430d469adc6cf0e1200ccee6768efac7eb98082476e9056ccc6627d26e"
     "3b40e775741aa663e9fc5912a11724c31fd42200f134290ccb81a98a9521e2dbed63d9220f5287da54108410ffa087c72f12a9e40cb650e5"
     "1f71a6c3957a0c4750747287c6fc806795ae5222466b33df6897588883b267a36f321da15ef52402d66d8d335b4ddddde6e626dee28df937"
     "53f4ba661869a8edc93d9a8f4811d247d2e43477833fa33205506f83cc288af2f1e842d32ddf23be5f8d11d5d21b78d83607ea2cdcf048d8"
     "83264cf5fa2664f59f61f929f1f2b6a54ce8e0b40d63b32a85e6cf1b530c1e166eab086baedb54b4bbc84b6e2d17311f2162927291b50bf3"
     "80b4e975c0f832b635020b2c42e7f965e2b892aa9c9e5547e644ec4d6ad13fa1ce8bee879639f7d10fb0c761047367e3e0b0cd1817dff9f6"
     "ffd7e572d0fd924374206a8be46aaa4ceecf5c8862da53b41d6a2f7942868613cc75b52734efca8dff21f969fe6c5b0aec1fb1758176c8bc"
     "660cfab9836db5fc9d9081b993aa45510f31ef879c69308f32ae0c9dcc95ddb4f1455021e4999cfb6bc95d6c4328262c342f781054c65933"
     "7de693af9b6247cc2c6b7391e30f94b80750dc68edae4bac8f7afc84e5e0ecba19efa24ee3bb49924fffcef6f53956f5cd0076837bd8e3ba"
     "833899b924493e1f1f8558d24d",
     {.huge_bodies = true}},
};

TEST(GridVsTree, DISABLED_KnownDifferences) {
  for (const Known& k : kKnown) expect_same(from_hex(k.bytes), k.name, k.options);
}

}  // namespace
}  // namespace sf::physics::grid_check
