#include "engine/platform/start_up_log.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sf::platform {
namespace {

bool verbose_requested() {
  const char* v = std::getenv("SKYFRONT_VERBOSE");
  return v && *v && std::strcmp(v, "0") != 0;
}

// libasound's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void game_log(std::string_view line) {
  static const bool shown = [] {
    if (verbose_requested()) SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_VERBOSE);
    return true;
  }();
  (void)shown;
  SDL_LogVerbose(SDL_LOG_CATEGORY_APPLICATION, "%.*s", static_cast<int>(line.size()), line.data());
}

void report_problem(std::string_view line) {
  std::fprintf(stderr, "skyfront: %.*s\n", static_cast<int>(line.size()), line.data());
}

void quiet_sound_library() {
#if defined(__EMSCRIPTEN__)
  return;  // a browser has no ALSA, and no dlopen
#endif
  // Kept loaded for the life of the process, so SDL's own load of libasound finds this
  // same copy with the handler in place.
  static void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using SetHandler = int (*)(AlsaErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&ignore_alsa_error);
}

}  // namespace sf::platform
