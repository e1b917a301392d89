#include "engine/runtime/run_files.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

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
  // device such as /dev/full is left as it is).
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(path_, ec));
  if (regular && std::filesystem::remove(path_, ec))
    throw WriteError("--trace: could not write all of " + path_ + "; removed what was written");
  throw WriteError("--trace: could not write all of " + path_);
}

namespace {

void write_directly(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc | std::ios::binary);
  out << text;
  out.flush();
  if (!out) throw WriteError("cannot write " + path);
}

}  // namespace

void write_file_whole(const std::string& given, const std::string& text) {
  // A device or pipe (/dev/stdout) is written as it is, never replaced.
  std::error_code status_error;
  const auto status = std::filesystem::status(given, status_error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return write_directly(given, text);
  // A link to a file stays a link: the file it names is the one replaced.
  std::string path = given;
  if (std::filesystem::exists(status) && std::filesystem::is_symlink(std::filesystem::symlink_status(given, status_error)))
    if (auto target = std::filesystem::canonical(given, status_error); !status_error) path = target.string();
  // Beside it, under a short name of its own: the target's may already be as long as a name can be.
  const std::string temp =
      (std::filesystem::path(path).parent_path() / (".skyfront-" + std::to_string(::getpid()) + ".writing")).string();
  {
    std::ofstream out(temp, std::ios::trunc | std::ios::binary);
    // A folder that takes no new file may still hold a file that can be written: in place.
    if (!out.is_open() && std::filesystem::is_regular_file(status)) return write_directly(given, text);
    out << text;
    out.flush();
    if (out) out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      throw WriteError("cannot write " + given);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    const std::string why = ec.message();
    std::filesystem::remove(temp, ec);
    throw WriteError("cannot write " + given + ": " + why);
  }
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
