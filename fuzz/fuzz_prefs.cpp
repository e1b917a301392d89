// Fuzzes the preferences file: the input is prefs.json (the browser keeps the same file in
// IndexedDB). The store is opened, written and committed, then opened again and must read
// back exactly what was committed. A damaged file must not be lost: it is set aside, byte
// for byte, under a name of its own, the problem names it, and the store starts empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/prefs/prefs.h"
#include "fuzz/fuzz_support.h"

namespace {

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_prefs: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = sf::fuzz::fresh_dir("prefs");
  const std::string given(reinterpret_cast<const char*>(data), size);
  sf::fuzz::put(dir + "/prefs.json", given);
  std::map<std::string, std::int32_t> committed;
  {
    sf::Prefs prefs(dir);
    if (const auto& problem = prefs.problem()) {
      if (problem->find("prefs.json") == std::string::npos || problem->find("damaged") == std::string::npos)
        fault("a refusal that does not name the damaged file", *problem);
      if (!prefs.all().empty()) fault("a damaged store that was not started empty", *problem);
      int kept = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0 &&
            sf::fuzz::text_of(e.path().string()) == given)
          ++kept;
      if (kept != 1) fault("a damaged store that was not set aside whole, once", *problem);
    }
    prefs.set("kayit", prefs.get("kayit") + (prefs.get("kayit") < 1000 ? 1 : 0));
    // A private, writable folder: a commit must succeed.
    if (!prefs.commit()) fault("a commit that failed", prefs.problem().value_or(""));
    committed = prefs.all();
  }
  sf::Prefs again(dir);
  if (again.problem()) fault("a committed store that reads back damaged", *again.problem());
  if (again.all() != committed) fault("a committed store that reads back other values", sf::fuzz::text_of(dir + "/prefs.json"));
  return 0;
}
