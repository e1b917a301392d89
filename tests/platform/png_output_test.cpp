// A screenshot or a showcase picture is written whole or reported as not written: a full
// disk, a device that takes nothing, a missing folder or a folder in its place is a failure
// (the runner then says "--screenshot: cannot write ..." with exit status 1), and a picture
// that could not be written in full never replaces the one that was there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/image_io.h"
#include "engine/platform/window.h"
#include "support/disk_full.h"

namespace sf::platform {
namespace {

namespace fs = std::filesystem;

// Fills all four channels with varying bytes, alpha included, so a round trip that drops or alters
// alpha shows up in the comparison. For i = 1, 7919 >> 3 is 989, stored as 221; for i = 2, 1979 is
// stored as 187.
std::vector<std::uint8_t> picture(int w, int h) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 7919) >> 3);  // does not compress away
  return rgba;
}

// Binary mode keeps the bytes exact, and a file that can't be opened gives an empty string.
std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class PngOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("skyfront-png-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "a folder");
  }
  void TearDown() override { fs::remove_all(dir); }
  // Directory iteration has no set order, so the names are sorted to compare with a fixed list. A
  // temporary file left behind by a write would appear here as an extra name.
  std::vector<std::string> left() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
  const std::vector<std::uint8_t> rgba = picture(64, 48);
};

TEST_F(PngOutput, AWrittenPictureReadsBackAsItsPixels) {
  const std::string file = (dir / "shot.png").string();
  ASSERT_TRUE(write_png(file, rgba, 64, 48));
  std::vector<std::uint8_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(read_png(file, back, w, h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(back, rgba);
  EXPECT_EQ(left(), (std::vector<std::string>{"a folder", "shot.png"}));
}

TEST_F(PngOutput, APictureWithTheLongestNameIsWritten) {
  // 251 + 4 = 255 characters, the usual limit for one file name, so a temporary name made by
  // lengthening this one would be refused.
  const std::string name = std::string(251, 's') + ".png";
  ASSERT_TRUE(write_png((dir / name).string(), rgba, 64, 48));
  EXPECT_EQ(left(), (std::vector<std::string>{"a folder", name}));
}

TEST_F(PngOutput, APictureThroughALinkKeepsTheLink) {
  std::ofstream(dir / "real.png") << "old";
  // The target is relative to the link's own folder, so it means the real.png beside it.
  fs::create_symlink("real.png", dir / "link.png");
  ASSERT_TRUE(write_png((dir / "link.png").string(), rgba, 64, 48));
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  std::vector<std::uint8_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(read_png((dir / "real.png").string(), back, w, h));
  EXPECT_EQ(back, rgba);
  EXPECT_EQ(left(), (std::vector<std::string>{"a folder", "link.png", "real.png"}));
}

TEST_F(PngOutput, APlaceThatTakesNoPictureIsAFailure) {
  std::ofstream(dir / "a file") << "x";
  // /dev/full opens but refuses the data with "no space left"; the others fail on a missing
  // parent, a folder as target and a plain file as parent.
  for (const std::string& place : {std::string("/dev/full"), (dir / "missing" / "shot.png").string(), (dir / "a folder").string(),
                                  (dir / "a file" / "shot.png").string()}) {
    EXPECT_FALSE(write_png(place, rgba, 64, 48)) << place;
    EXPECT_EQ(left(), (std::vector<std::string>{"a file", "a folder"})) << place;
  }
}

TEST_F(PngOutput, APictureCutShortLeavesTheOneBeforeWhole) {
  const fs::path file = dir / "shot.png";
  ASSERT_TRUE(write_png(file.string(), rgba, 64, 48));
  const std::string before = text_of(file);
  // 100 times the pixels of the first picture, and hardly compressible, so its PNG far exceeds the
  // first one's size plus 1024 bytes.
  const std::vector<std::uint8_t> other = picture(640, 480);
  {
    test::DiskFullPast full(before.size() + 1024);
    EXPECT_FALSE(write_png(file.string(), other, 640, 480));
  }
  EXPECT_EQ(text_of(file), before);
  EXPECT_EQ(left(), (std::vector<std::string>{"a folder", "shot.png"}));
}

}  // namespace
}  // namespace sf::platform
