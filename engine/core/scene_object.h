#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace sf {

class World;

class SceneObject : public Tracked {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;

  static constexpr std::string_view class_name = "scene object";

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag);
  bool active_self() const { return active_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return world_; }

  // Path of names from the scene root ("Cart/CameraRig/Eye").
  std::string path() const;
  bool has_path(std::string_view path) const;  // path() == path, without building it
  const std::string& template_name() const { return template_name_; }

  // A behaviour is bound to its registered class before attach, because attach may enter it into
  // the world at once.
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    if constexpr (std::is_base_of_v<Behaviour, T>) bind_class(ref, T::class_name);
    attach(std::move(c));
    return ref;
  }
  void attach(std::unique_ptr<Component> c);

  // The first attached component or behaviour of type T; empty when there is none.
  template <class T>
  Ref<T> get() const {
    // Searches in order of attachment and skips components already marked for destruction; the
    // dynamic_cast lets T be a base class.
    for (const auto& c : components_)
      if (!c->destroy_requested())
        if (auto* t = dynamic_cast<T*>(c.get())) return Ref<T>(t);
    return {};
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool destroy_requested() const { return destroy_requested_; }
  bool survives_loads() const { return survives_loads_; }

 private:
  friend class World;
  friend class SceneSource;
  friend class Transform;
  friend class PhysicsSync;
  // Brings the kept active_in_hierarchy of this object and those under it up to date.
  void refresh_activity();
  static void bind_class(Behaviour& b, std::string_view class_name);
  // Laid out so that the transform, aligned to a cache line, starts on the first one after
  // the handle: what comes before it fills that line.
  World& world_;
  std::string name_;
  bool active_ = true;
  bool active_in_hierarchy_ = true;  // active_ here and on every object above
  bool destroy_requested_ = false;
  bool survives_loads_ = false;
  bool in_world_ = false;
  bool activity_told_ = false;
  bool pose_told_ = false;  // its transform (or one above it) moved since the bridge last looked
  bool left_world_ = false;  // it was in the world and has left it: it goes at the end of the removals
  Transform transform_;
  // Its colliders and rigid bodies the physics bridge lists, live or parked: a change of
  // activity is told to the bridge only then, and once a frame.
  std::uint16_t body_links_ = 0;
  std::string tag_;
  std::uint64_t order_;  // creation order in its world: the frame visits objects in it
  std::size_t tag_slot_ = 0;  // its place in the world's list of its tag
  std::string template_name_;
  std::vector<std::unique_ptr<Component>> components_;
  // Its started behaviours whose class takes trigger events, in the order of components_:
  // what an event on its collider is delivered to, without a look at every component.
  std::vector<Behaviour*> trigger_behaviours_;
};

// A transform reference: the transform of another scene object.
class TransformRef {
 public:
  TransformRef() = default;
  TransformRef(Ref<SceneObject> o) : object_(o) {}
  Transform& operator*() const { return object_->transform(); }
  Transform* operator->() const { return &object_->transform(); }
  explicit operator bool() const { return object_.alive(); }
  const Ref<SceneObject>& object() const { return object_; }

 private:
  Ref<SceneObject> object_;
};

}  // namespace sf
