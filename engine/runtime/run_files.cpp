/*
 * Writes a run's output files and turns stream failures into WriteError. The trace grows line by
 * line through a sink on the world and is checked in finish; the dump is written in one go at its
 * path; write_file_whole goes through a temporary file.
 */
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
  // The sink captures `this`, so the TraceFile must stay alive and at the same address for as long
  // as the world can emit trace events.
  world.trace().add_sink([this](const nlohmann::json& e) {
    out_ << e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  });
}

void TraceFile::finish() {
  if (path_.empty()) return;
  // Stream errors stick, so a line that failed mid-run is still seen here. Flushing first brings
  // out errors in buffered text, and close is checked separately because it can fail too.
  out_.flush();
  if (!out_) throw WriteError("--trace: could not write all of " + path_);
  out_.close();
  if (!out_) throw WriteError("--trace: could not write all of " + path_);
}

namespace {

void write_directly(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc | std::ios::binary);
  out << text;
  out.flush();
  if (!out) throw WriteError("cannot write " + path);
}

}  // namespace

void write_file_whole(const std::string& path, const std::string& text) {
  // A device or pipe (/dev/stdout) is written as it is, never replaced.
  std::error_code status_error;
  const auto status = std::filesystem::status(path, status_error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return write_directly(path, text);
  // The temporary file sits beside the target, so the rename stays within one folder, and the
  // process id keeps two running processes from sharing it.
  const std::string temp = path + ".writing-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::trunc | std::ios::binary);
    out << text;
    out.flush();
    // On a failed write the partial temporary file is removed and whatever stood at `path` is left
    // as it was.
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      throw WriteError("cannot write " + path);
    }
  }
  std::error_code ec;
  // The block above has already closed the stream, so the complete text is in the file before it
  // takes the target's name.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw WriteError("cannot write " + path + ": " + ec.message());
  }
}

void write_dump(const World& world, const std::string& path) {
  if (path.empty()) return;
  try {
    write_directly(path, dump_world(world).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
  } catch (const WriteError& e) {
    throw WriteError(std::string("--dump: ") + e.what());
  }
}

}  // namespace sf
