#include "engine/runtime/run_files.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/whole_file.h"
#include "engine/core/world.h"
#include "engine/runtime/dump.h"
#include "engine/runtime/game.h"

namespace sf {

TraceFile::TraceFile(World& world, const std::string& path) : path_(path) {
  if (path.empty()) return;
  out_.open(path, std::ios::trunc);
  if (!out_) throw WriteError("--trace: cannot write " + path);
  world.trace().add_sink([this](const nlohmann::json& e) {
    out_ << e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  });
}

void TraceFile::finish() {
  if (path_.empty()) return;
  out_.flush();
  if (out_) out_.close();
  if (out_) return;
  // A trace cut short would read as the whole of a shorter run: a file is taken away (a
  // device such as /dev/full is left as it is), through a link the file it names.
  std::error_code ec;
  const std::string file = written_path(path_);
  const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec));
  if (regular && std::filesystem::remove(file, ec))
    throw WriteError("--trace: could not write all of " + path_ + "; removed what was written");
  throw WriteError("--trace: could not write all of " + path_);
}

void write_file_whole(const std::string& path, const std::string& text) {
  std::string why;
  if (!write_whole_file(path, text, &why)) throw WriteError("cannot write " + path + (why.empty() ? "" : ": " + why));
}

void write_dump(const World& world, const std::string& path) {
  if (path.empty()) return;
  try {
    // Whole or not at all: a dump cut short by a full disk is not left as if it were the end state.
    write_file_whole(path, dump_world(world).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
  } catch (const WriteError& e) {
    throw WriteError(std::string("--dump: ") + e.what());
  }
}

}  // namespace sf
