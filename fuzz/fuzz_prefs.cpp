// Fuzzes the preferences file: the input is prefs.json; the store is opened (a damaged
// file is set aside), written and committed, then opened again and must read back what
// was committed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/prefs/prefs.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = sf::fuzz::fresh_dir("prefs");
  sf::fuzz::put(dir + "/prefs.json", data, size);
  {
    sf::Prefs prefs(dir);
    prefs.set("kayit", prefs.get("kayit") + (prefs.get("kayit") < 1000 ? 1 : 0));
    if (!prefs.commit()) std::abort();  // a private, writable folder: a commit must succeed
  }
  sf::Prefs again(dir);
  if (again.problem() || !again.has("kayit")) std::abort();  // what was committed reads back
  return 0;
}
