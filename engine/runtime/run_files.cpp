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
  // The sink captures `this`, so the TraceFile must stay alive and at the same address for as long
  // as the world can emit trace events.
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

void check_output_place(const char* flag, const std::string& given) {
  namespace fs = std::filesystem;
  if (given.empty()) return;
  const auto refuse = [&](const std::string& why) { throw WriteError(std::string(flag) + ": cannot write " + given + ": " + why); };
  const fs::path path = written_path(given);
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (fs::is_directory(status)) refuse("it is a folder");
  if (fs::exists(status)) return;  // a file or a device, there already
  if (fs::is_symlink(fs::symlink_status(path, ec))) refuse("a loop of links");
  if (path.filename().empty()) refuse("it names a folder, not a file");
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const auto folder_status = fs::status(folder, ec);
  if (!fs::exists(folder_status)) refuse("the folder " + folder.string() + " is not there");
  if (!fs::is_directory(folder_status)) refuse(folder.string() + " is not a folder");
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
