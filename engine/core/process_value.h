#pragma once
// Values that live as long as the process: they survive scene loads and go back to their
// first value only when a new world (a new run of the game) begins. Tests rely on that:
// each World they create starts a fresh "process".
#include <functional>
#include <vector>

namespace sf {

class ProcessValues {
 public:
  static void on_reset(std::function<void()> reset) { hooks().push_back(std::move(reset)); }
  static void reset_all() {
    for (auto& h : hooks()) h();
  }

 private:
  static std::vector<std::function<void()>>& hooks() {
    static std::vector<std::function<void()>> list;
    return list;
  }
};

template <class T>
class ProcessValue {
 public:
  explicit ProcessValue(T initial) : initial_(initial), value_(initial) {
    ProcessValues::on_reset([this] { value_ = initial_; });
  }
  ProcessValue(const ProcessValue&) = delete;
  ProcessValue& operator=(const ProcessValue&) = delete;
  ProcessValue& operator=(T v) {
    value_ = std::move(v);
    return *this;
  }
  operator T&() { return value_; }
  T& get() { return value_; }
  const T& get() const { return value_; }

 private:
  T initial_;
  T value_;
};

}  // namespace sf
