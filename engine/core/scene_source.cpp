/*
 * Gives the classes derived from SceneSource their building access: SceneObject makes SceneSource
 * a friend, and friendship is not inherited.
 */
#include "engine/core/scene_source.h"

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace sf {

SceneObject& SceneSource::adopt(World& world, std::unique_ptr<SceneObject> o) { return world.adopt(std::move(o)); }

void SceneSource::enter_world(World& world, SceneObject& root) { world.enter_world(root); }

// Keeps the address of cls, so the class must outlive the behaviour.
void SceneSource::bind_class(Behaviour& b, const BehaviourClass& cls) { b.class_ = &cls; }

void SceneSource::set_template_name(SceneObject& root, std::string name) { root.template_name_ = std::move(name); }

}  // namespace sf
