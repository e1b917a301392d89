#pragma once
// A game class attached to a scene object. The frame loop calls its hooks in the order
// the game relies on; each call runs inside the loop's failure guard.
#include <string_view>

#include "engine/core/component.h"
#include "engine/sequence/sequence.h"

namespace sf {

class Collider;
struct BehaviourClass;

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

 private:
  friend class World;
  friend class Content;
  friend class SceneObject;
  bool started_ = false;
  bool awoken_ = false;
  const BehaviourClass* class_ = nullptr;
};

// Declares a behaviour's registered name inside its class body.
#define SF_BEHAVIOUR(NAME) \
 public:                   \
  static constexpr std::string_view class_name = #NAME;

}  // namespace sf
