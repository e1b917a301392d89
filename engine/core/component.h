#pragma once
// Anything attached to a scene object: behaviours and the engine's own components
// (rigid body, collider, audio source, text label, mesh, camera, on-screen control).
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "engine/core/ref.h"

namespace sf {

class SceneObject;
class World;
class Transform;

class Behaviour;

class Component : public Tracked {
 public:
  ~Component() override = default;
  // Cheaper than a dynamic_cast in the frame loop's inner loops.
  virtual Behaviour* as_behaviour() { return nullptr; }
  SceneObject& object() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  // Name used in scene files and dumps ("rigidbody", "mover", ...).
  virtual std::string_view kind() const = 0;
  virtual void dump(nlohmann::json& out) const;
  // Called when the owner becomes part of the world, and when it leaves it.
  virtual void on_attach() {}
  virtual void on_detach() {}
  bool destroy_requested() const { return destroy_requested_; }

 private:
  friend class SceneObject;
  friend class World;
  SceneObject* owner_ = nullptr;
  bool destroy_requested_ = false;
};

}  // namespace sf
