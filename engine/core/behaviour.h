#pragma once
// A game class attached to a scene object. The frame loop calls its hooks in the order
// the game relies on; each call runs inside the loop's failure guard.
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/sequence/sequence.h"

namespace sf {

class Collider;
struct BehaviourClass;

// The per-frame hooks a behaviour class overrides. The frame calls a hook only on the
// behaviours whose class has it, so a field of objects whose behaviours only take
// trigger events costs nothing in update.
enum Hook : unsigned {
  kFixedUpdateHook = 1u << 0,
  kUpdateHook = 1u << 1,
  kLateUpdateHook = 1u << 2,
  kGuiHook = 1u << 3,
  kTriggerEnterHook = 1u << 4,
  kTriggerExitHook = 1u << 5,
  kAllHooks = (1u << 6) - 1,
};

class Behaviour : public Component {
 public:
  std::string_view kind() const override;
  void dump(nlohmann::json& out) const override;
  Behaviour* as_behaviour() override { return this; }

  // Hooks. Defaults do nothing.
  virtual void awake() {}  // on creation, after the scene's field values
  virtual void start() {}  // once, before the first tick
  virtual void update() {}
  virtual void fixed_update() {}
  virtual void late_update() {}
  virtual void on_trigger_enter(Collider& other) { (void)other; }
  virtual void on_trigger_exit(Collider& other) { (void)other; }
  virtual void on_gui() {}
  virtual void on_destroy() {}

  // Starts a timed sequence owned by this behaviour; it runs at once up to its first wait.
  void start_sequence(Sequence sequence);

  bool started() const { return started_; }
  const BehaviourClass* behaviour_class() const { return class_; }

  // The hooks of this object's class (every hook unless the class says which it has).
  virtual unsigned frame_hooks() const { return kAllHooks; }

 private:
  friend class World;
  friend class SceneSource;
  friend class SceneObject;
  bool started_ = false;
  bool awoken_ = false;
  const BehaviourClass* class_ = nullptr;
  unsigned hooks_ = kAllHooks;  // read once, when it starts
  std::uint64_t object_order_ = 0, attach_order_ = 0;  // its place in the frame's order
};

namespace detail {
// A hook counts as the class's own unless the member it names is still Behaviour's.
template <class Member, class Base>
constexpr unsigned hook_bit(unsigned bit) {
  return std::is_same_v<Member, Base> ? 0u : bit;
}
}  // namespace detail

// Declares a behaviour's registered name inside its class body, and the hooks the class
// overrides (a class derived from it without its own declaration gets every hook).
#define SF_BEHAVIOUR(NAME)                                                                                     \
 public:                                                                                                       \
  static constexpr std::string_view class_name = #NAME;                                                        \
  unsigned frame_hooks() const override {                                                                      \
    using Self = std::remove_cvref_t<decltype(*this)>;                                                         \
    if (typeid(*this) != typeid(Self)) return ::sf::kAllHooks;                                                 \
    using ::sf::detail::hook_bit;                                                                              \
    using Plain = void (::sf::Behaviour::*)();                                                                 \
    using Trigger = void (::sf::Behaviour::*)(::sf::Collider&);                                                \
    return hook_bit<decltype(&Self::fixed_update), Plain>(::sf::kFixedUpdateHook) |                            \
           hook_bit<decltype(&Self::update), Plain>(::sf::kUpdateHook) |                                       \
           hook_bit<decltype(&Self::late_update), Plain>(::sf::kLateUpdateHook) |                              \
           hook_bit<decltype(&Self::on_gui), Plain>(::sf::kGuiHook) |                                          \
           hook_bit<decltype(&Self::on_trigger_enter), Trigger>(::sf::kTriggerEnterHook) |                     \
           hook_bit<decltype(&Self::on_trigger_exit), Trigger>(::sf::kTriggerExitHook);                        \
  }

}  // namespace sf
