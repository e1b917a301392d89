#pragma once
// Timed sequences: coroutines that wait a number of seconds of game time between their
// steps. A behaviour starts one with start_sequence(); the world resumes it between
// frames once its wait is over, and drops it with its owner or its scene.
//
//   Sequence waves() {
//     co_await wait(baslangicbekle);
//     for (;;) { ...; co_await wait(0.5f); }
//   }
#include <coroutine>
#include <exception>
#include <utility>

namespace sf {

struct Wait {
  float seconds;
};
inline Wait wait(float seconds) { return Wait{seconds}; }

class Sequence {
 public:
  struct promise_type {
    double resume_at = 0;       // game time at which the next step may run
    double (*clock)(void*) = nullptr;
    void* clock_owner = nullptr;
    std::exception_ptr failure;

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { failure = std::current_exception(); }

    auto await_transform(Wait w) {
      struct Awaiter {
        promise_type& p;
        double seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) noexcept {
          p.resume_at = (p.clock ? p.clock(p.clock_owner) : 0.0) + seconds;
        }
        void await_resume() const noexcept {}
      };
      return Awaiter{*this, static_cast<double>(w.seconds)};
    }
  };

  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { destroy(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  promise_type& promise() const { return handle_.promise(); }
  // Runs the next step; a failure inside is rethrown here, and the sequence is then done.
  void resume() {
    handle_.resume();
    if (auto f = std::exchange(handle_.promise().failure, nullptr)) std::rethrow_exception(f);
  }

 private:
  void destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

}  // namespace sf
