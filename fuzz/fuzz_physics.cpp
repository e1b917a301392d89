// Fuzzes the physics world's grid of drifting triggers against Bullet's tree: the input is
// a sequence of changes, steps and rays (see fuzz_physics.h) played on
// a world with the grid and one with every body in the tree; any difference in events,
// ray hits or poses is a find.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fuzz/fuzz_physics.h"

// FUZZ_PHYSICS_LOG=1 prints every operation an input plays (to read a find);
// FUZZ_PHYSICS_SOLID=1 plays solid dynamic bodies too, FUZZ_PHYSICS_TIES=1 holds rays' ties
// to one answer and FUZZ_PHYSICS_HUGE=1 lets bodies grow past what Bullet's tree keeps
// exact (see grid_check::Options).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool tell = std::getenv("FUZZ_PHYSICS_LOG") != nullptr;
  static const sf::physics::grid_check::Options options{std::getenv("FUZZ_PHYSICS_SOLID") != nullptr,
                                                    std::getenv("FUZZ_PHYSICS_TIES") != nullptr,
                                                    std::getenv("FUZZ_PHYSICS_HUGE") != nullptr};
  sf::physics::grid_check::GridVsTree worlds(options);
  std::ostringstream log;
  if (const auto difference = worlds.play(data, size, tell ? &log : nullptr)) {
    std::fprintf(stderr, "%sgrid and tree differ %s\n", log.str().c_str(), difference->c_str());
    std::abort();
  }
  return 0;
}
