/*
 * Keeps a scene object's tag, activity, components and place in the tree in step with its world.
 * Each object stores whether it is active in the hierarchy, so a change of its own flag or of its
 * parent runs refresh_activity, which carries the result down the tree and tells the world and the
 * physics bridge. Paths are read upward through the transform's parents, so they follow renames
 * and moves without a cache.
 */
#include "engine/core/scene_object.h"

#include <nlohmann/json.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/behaviour_class.h"
#include "engine/core/physics_sync.h"
#include "engine/core/world.h"

namespace sf {

SceneObject::SceneObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this), order_(world.next_object_order_++) {}

SceneObject::~SceneObject() {
  // Components go first, in reverse order of attachment; then the transform links.
  while (!components_.empty()) components_.pop_back();
  transform_.set_parent(nullptr, false);
  // Every child is let go and becomes a root, since its parent pointer would otherwise outlive
  // this transform.
  transform_.release_children([](const Transform&) { return true; });
}

void SceneObject::set_tag(std::string tag) {
  std::string old = std::exchange(tag_, std::move(tag));
  world_.register_tag(*this, old);
}

// An object's result is its own flag and its parent's stored result, so a parent is settled before
// its children go on the stack. When a root is switched off, a child that was already off does not
// change, and the walk stops there.
void SceneObject::refresh_activity() {
  const auto settle = [](SceneObject& o) {
    const Transform* p = o.transform_.parent();
    const bool now = o.active_ && (!p || p->object().active_in_hierarchy_);
    if (now == o.active_in_hierarchy_) return false;  // nothing under it changes either
    o.active_in_hierarchy_ = now;
    // Its behaviours that wait for their start may run it in the next start pass.
    if (now && o.in_world_) o.world_.activity_gained();
    // Its bodies leave or join the simulation at the end of the frame.
    if (o.body_links_ && !o.activity_told_) o.world_.physics_sync().activity_changed(o);
    return true;
  };
  if (!settle(*this) || transform_.children().empty()) return;
  std::vector<SceneObject*> stack;
  for (Transform* c : transform_.children()) stack.push_back(&c->object());
  while (!stack.empty()) {
    SceneObject& o = *stack.back();
    stack.pop_back();
    if (settle(o))
      for (Transform* c : o.transform_.children()) stack.push_back(&c->object());
  }
}

void SceneObject::set_active(bool active) {
  const bool was = active_;
  active_ = active;
  if (active != was) refresh_activity();
}

std::string SceneObject::path() const {
  // Measured first, then written once: a deep object's path costs its length, not depth².
  std::size_t length = name_.size();
  for (const Transform* t = transform_.parent(); t; t = t->parent()) length += t->object().name().size() + 1;
  std::string p(length, '/');
  // For "Cart/CameraRig/Eye" the length is 18: Eye goes in at 15, CameraRig at 5 and Cart at 0,
  // and the slashes at 14 and 4 are left from the fill.
  std::size_t end = length;
  for (const SceneObject* o = this; o; o = o->transform_.parent() ? &o->transform_.parent()->object() : nullptr) {
    end -= o->name_.size();
    p.replace(end, o->name_.size(), o->name_);
    if (end > 0) --end;
  }
  return p;
}

bool SceneObject::has_path(std::string_view path) const {
  const SceneObject* o = this;
  while (true) {
    const std::string& name = o->name_;
    if (!path.ends_with(name)) return false;
    path.remove_suffix(name.size());
    const Transform* up = o->transform_.parent();
    // Text left over at the root means another path: "Level/Cart" does not match a root named
    // Cart.
    if (!up) return path.empty();
    if (!path.ends_with('/')) return false;
    path.remove_suffix(1);
    o = &up->object();
  }
}

void SceneObject::attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  if (components_.empty()) components_.reserve(4);
  // Taken before the move empties c; it stays good even if the vector grows, because the component
  // itself does not move.
  Component& ref = *c;
  components_.push_back(std::move(c));
  if (Behaviour* b = ref.as_behaviour()) world_.note_attached(*b);
  if (in_world_) {
    ref.on_attach();
    if (Behaviour* b = ref.as_behaviour()) world_.joined_live_object(*b);
  }
}

void SceneObject::bind_class(Behaviour& b, std::string_view class_name) {
  b.class_ = BehaviourClasses::instance().find(class_name);
}

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
void Component::dump(nlohmann::json& out) const { out = nlohmann::json::object(); }

std::string_view Behaviour::kind() const { return class_ ? std::string_view(class_->name) : "behaviour"; }

void Behaviour::dump(nlohmann::json& out) const {
  out = nlohmann::json::object();
  if (!class_) return;
  for (const auto& f : class_->fields) out[f.name] = f.read(*this);
}

void Behaviour::start_sequence(Sequence sequence) { world().start_sequence(*this, std::move(sequence)); }

}  // namespace sf
