#pragma once
// The files a run writes about itself: the trace (JSON lines, written as the run goes) and
// the dump of its final state. A file that cannot be written is a WriteError naming it.
#include <fstream>
#include <string>

namespace sf {

class World;

class TraceFile {
 public:
  // Opens `path` (empty: no trace) and adds it as a sink of the world's trace.
  TraceFile(World& world, const std::string& path);
  // Throws WriteError when any line could not be written.
  void finish();

 private:
  std::string path_;
  std::ofstream out_;
};

// Throws WriteError naming `flag` and the file when `path` can take no file: its folder is
// not there or is a file, it is a folder itself, or it is a loop of links. A run checks its
// outputs before it starts, so that a long one is not played for nothing. Empty: no file.
void check_output_place(const char* flag, const std::string& path);

// Writes the dump of `world` to `path` (empty: nothing); throws WriteError.
void write_dump(const World& world, const std::string& path);

// Writes `text` to `path` through a temporary file renamed over it, so a reader never sees
// half a file; throws WriteError.
void write_file_whole(const std::string& path, const std::string& text);

}  // namespace sf
