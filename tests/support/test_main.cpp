// The test programs' main. Running tests is GoogleTest's own; only the listing differs.
//
// `--gtest_list_tests` notes every parameterised case's value after its name
// ("Rows/Suite.Case/NoName  # GetParam() = 40-byte object <27-1D ...>"), and CTest's test
// discovery keeps that note in the name of every case that already has a name of its own.
// Here the note is dropped for those cases and kept for numbered ones, whose value then
// becomes their name.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

bool numbered(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos || slash + 1 == name.size()) return false;
  for (auto i = slash + 1; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// A case line is "  Name  # GetParam() = value"; suite lines start without indentation.
std::string tidy_listing(const std::string& listing) {
  std::istringstream in(listing);
  std::string out, line;
  while (std::getline(in, line)) {
    const auto note = line.find("  # GetParam() = ");
    if (line.rfind("  ", 0) == 0 && note != std::string::npos && !numbered(line.substr(2, note - 2)))
      line.erase(note);
    out += line + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  ::testing::internal::CaptureStdout();
  const int status = RUN_ALL_TESTS();
  const std::string listing = tidy_listing(::testing::internal::GetCapturedStdout());
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return status;
}
