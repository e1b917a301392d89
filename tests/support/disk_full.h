#pragma once
// A disk as good as full for a test: writes to a file past a size fail, as they do when
// the disk fills up (the limit on a file's size, with its signal ignored, makes write()
// fail instead of ending the process). Only regular files are limited.
#include <sys/resource.h>

#include <csignal>

namespace sf::test {

// Writes past `bytes` fail while this lives.
class DiskFullPast {
 public:
  explicit DiskFullPast(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = saved_;
    cut.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &cut);
  }
  ~DiskFullPast() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  DiskFullPast(const DiskFullPast&) = delete;
  DiskFullPast& operator=(const DiskFullPast&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int) = SIG_DFL;
};

}  // namespace sf::test
