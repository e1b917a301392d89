// How scene files describe the engine's own components.
#include "engine/content/asset_names.h"
#include "engine/content/json_fields.h"
#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "engine/core/physics_components.h"

namespace sf {

namespace {

// Checks the shape and the element types before converting, so [1, 0, 0] or a list holding a
// string fails with the caller's own wording in `what`. The index given to finite_float ties a
// number that is not a finite float to its element.
glm::vec4 read_vec4(const nlohmann::json& j, LoadContext& ctx, const char* what) {
  if (!j.is_array() || j.size() != 4) ctx.fail(what, j);
  for (const auto& e : j)
    if (!e.is_number()) ctx.fail(what, j);
  return {finite_float(j[0], ctx, 0), finite_float(j[1], ctx, 1), finite_float(j[2], ctx, 2), finite_float(j[3], ctx, 3)};
}

// A component's settings are read once into a sample; every instance gets a copy of them.
template <class C, class Copy>
ComponentPrototype prototype(std::shared_ptr<C> sample, Copy copy) {
  // The sample is shared by the prototype, where object_has() tests its type before any object
  // exists, and by the function that adds a new C to an instance. That function sets only what
  // `copy` assigns, so a setting read from JSON but left out of the copy never reaches the
  // instance.
  return {sample, [sample, copy](SceneObject& o) { copy(*sample, o.add<C>()); }};
}

// Starts from the defaults of a new RigidBody, so a key left out of the file keeps the engine's
// value.
ComponentPrototype compile_rigidbody(const nlohmann::json& j, LoadContext& ctx) {
  auto rb = std::make_shared<RigidBody>();
  JsonFields f(j, ctx, "a rigid body");
  f.opt("mass", rb->mass);
  f.opt("use_gravity", rb->use_gravity);
  f.opt("drag", rb->drag);
  f.opt("angular_drag", rb->angular_drag);
  f.opt("kinematic", rb->kinematic);
  // The velocity stays outside the sample because it is applied through set_velocity() on the new
  // body. `moving` records whether the file gave one, so set_velocity() is not called for a body
  // without the key.
  vec3 v{0};
  const bool moving = f.opt("velocity", v);
  f.done();
  // Zero is refused as well as negative values; the default mass passes through the same check.
  if (rb->mass <= 0) throw LoadError(f.where() + "/mass: expected a mass above 0");
  return prototype(rb, [moving, v](const RigidBody& from, RigidBody& to) {
    to.mass = from.mass;
    to.use_gravity = from.use_gravity;
    to.drag = from.drag;
    to.angular_drag = from.angular_drag;
    to.kinematic = from.kinematic;
    if (moving) to.set_velocity(v);
  });
}

// The shape has to be read first: it picks the default size, which "radius" and "size" may then
// override.
ComponentPrototype compile_collider(const nlohmann::json& j, LoadContext& ctx) {
  auto c = std::make_shared<Collider>();
  JsonFields f(j, ctx, "a collider");
  std::string shape = "box";
  f.opt("shape", shape);
  if (shape == "box") {
    c->shape = ColliderShape::Box;
  } else if (shape == "sphere") {
    c->shape = ColliderShape::Sphere;
    // x holds the radius, as the "radius" key below writes to it, so a sphere without further keys
    // has radius 0.5.
    c->size = {0.5f, 0.5f, 0.5f};
  } else if (shape == "capsule") {
    c->shape = ColliderShape::Capsule;
    // Only x follows "radius": a capsule with "radius": 0.3 ends up with size {0.3, 2, 0.5}.
    c->size = {0.5f, 2, 0.5f};
  } else {
    throw LoadError(f.where() + "/shape: expected \"box\", \"sphere\" or \"capsule\", got \"" + shape + "\"");
  }
  float radius = 0;
  // Read before "size", so a file that gives both ends up with the whole of "size", including its
  // x.
  if (f.opt("radius", radius)) c->size.x = radius;
  f.opt("size", c->size);
  f.opt("center", c->center);
  f.opt("trigger", c->trigger);
  f.opt("layer", c->layer);
  f.done();
  // That makes 32 layers, as many as a LayerMask has bits.
  if (c->layer < 0 || c->layer > 31) throw LoadError(f.where() + "/layer: expected a layer from 0 to 31");
  return prototype(c, [](const Collider& from, Collider& to) {
    to.shape = from.shape;
    to.size = from.size;
    to.center = from.center;
    to.trigger = from.trigger;
    to.layer = from.layer;
  });
}

// An empty clip means none was chosen and skips the name check; any other name is checked while
// content loads, with its place in the file.
ComponentPrototype compile_audio(const nlohmann::json& j, LoadContext& ctx) {
  auto a = std::make_shared<AudioSource>();
  JsonFields f(j, ctx, "an audio source");
  f.opt("clip", a->clip);
  f.opt("volume", a->volume);
  f.opt("play_on_start", a->play_on_start);
  f.done();
  if (!a->clip.empty()) AssetNames::instance().check(AssetKind::Clip, a->clip, f.where() + "/clip");
  return prototype(a, [](const AudioSource& from, AudioSource& to) {
    to.clip = from.clip;
    to.volume = from.volume;
    to.play_on_start = from.play_on_start;
  });
}

// The text is kept beside the sample and captured by the copy function, because each instance must
// receive it through set_text(). The sample's own text is therefore left unset and must not be
// copied from.
ComponentPrototype compile_label(const nlohmann::json& j, LoadContext& ctx) {
  auto l = std::make_shared<TextLabel>();
  JsonFields f(j, ctx, "a text label");
  std::string text;
  f.opt("text", text);
  // raw() hands back the JSON value itself, or null when the key is absent, which suits a pair of
  // numbers that has no codec. Without the key the label keeps its default anchor.
  if (const auto* a = f.raw("anchor")) {
    if (!a->is_array() || a->size() != 2 || !(*a)[0].is_number() || !(*a)[1].is_number())
      ctx.fail("an anchor [x, y] in 0..1 of the screen", *a);
    l->anchor = {finite_float((*a)[0], ctx, 0), finite_float((*a)[1], ctx, 1)};
  }
  f.opt("size", l->size);
  f.opt("wrap", l->wrap);
  f.opt("sound", l->sound);
  f.opt("hide_after", l->hide_after);
  f.opt("hide_once_held", l->hide_once_held);
  if (const auto* c = f.raw("color")) l->color = read_vec4(*c, ctx, "a colour [r, g, b, a]");
  f.done();
  if (!l->sound.empty()) AssetNames::instance().check(AssetKind::Clip, l->sound, f.where() + "/sound");
  return prototype(l, [text](const TextLabel& from, TextLabel& to) {
    to.set_text(text);  // the label's text is traced as it is set
    to.anchor = from.anchor;
    to.size = from.size;
    to.wrap = from.wrap;
    to.sound = from.sound;
    to.hide_after = from.hide_after;
    to.hide_once_held = from.hide_once_held;
    to.color = from.color;
  });
}

// "mesh" is the one key that must be present; the rest fall back to the defaults of MeshRenderer.
ComponentPrototype compile_mesh(const nlohmann::json& j, LoadContext& ctx) {
  auto m = std::make_shared<MeshRenderer>();
  JsonFields f(j, ctx, "a mesh");
  f.req("mesh", m->mesh);
  f.opt("variants", m->variants);
  f.opt("tint", m->tint);
  f.opt("scale", m->scale);
  f.opt("emissive", m->emissive);
  f.opt("burst_life", m->burst_life);
  f.opt("burst_growth", m->burst_growth);
  f.done();
  const AssetNames& names = AssetNames::instance();
  names.check(AssetKind::Mesh, m->mesh, f.where() + "/mesh");
  // Variants are checked one by one so that the message points at the wrong entry: the second one
  // is reported at /variants/1.
  for (std::size_t i = 0; i < m->variants.size(); ++i)
    names.check(AssetKind::Mesh, m->variants[i], f.where() + "/variants/" + std::to_string(i));
  return prototype(m, [](const MeshRenderer& from, MeshRenderer& to) {
    to.mesh = from.mesh;
    to.variants = from.variants;
    to.tint = from.tint;
    to.scale = from.scale;
    to.emissive = from.emissive;
    to.burst_life = from.burst_life;
    to.burst_growth = from.burst_growth;
  });
}

// The settings are checked as a group after reading, since the rule for the tracked range depends
// on three of them and must see defaults as well as given values.
ComponentPrototype compile_gauge(const nlohmann::json& j, LoadContext& ctx) {
  auto g = std::make_shared<Gauge>();
  JsonFields f(j, ctx, "a gauge");
  f.opt("caption", g->caption);
  if (const auto* r = f.raw("rect")) g->rect = read_vec4(*r, ctx, "a rectangle [x, y, width, height] in 0..1 of the screen");
  if (const auto* c = f.raw("color")) g->color = read_vec4(*c, ctx, "a colour [r, g, b, a]");
  f.opt("warn_below", g->warn_below);
  f.opt("warn_clip", g->warn_clip);
  f.opt("rise_by", g->rise_by);
  f.opt("rise_clip", g->rise_clip);
  f.opt("track_tag", g->track_tag);
  f.opt("track_axis", g->track_axis);
  f.opt("track_from", g->track_from);
  f.opt("track_to", g->track_to);
  f.done();
  if (g->track_axis < 0 || g->track_axis > 2) throw LoadError(f.where() + "/track_axis: expected 0 (x), 1 (y) or 2 (z)");
  // Equal ends are refused only for a gauge that tracks a tag. With track_tag empty, track_from
  // and track_to may both be 0.
  if (!g->track_tag.empty() && g->track_to == g->track_from)
    throw LoadError(f.where() + "/track_to: expected a value other than track_from");
  const AssetNames& names = AssetNames::instance();
  if (!g->warn_clip.empty()) names.check(AssetKind::Clip, g->warn_clip, f.where() + "/warn_clip");
  if (!g->rise_clip.empty()) names.check(AssetKind::Clip, g->rise_clip, f.where() + "/rise_clip");
  return prototype(g, [](const Gauge& from, Gauge& to) {
    to.caption = from.caption;
    to.rect = from.rect;
    to.color = from.color;
    to.warn_below = from.warn_below;
    to.warn_clip = from.warn_clip;
    to.rise_by = from.rise_by;
    to.rise_clip = from.rise_clip;
    to.track_tag = from.track_tag;
    to.track_axis = from.track_axis;
    to.track_from = from.track_from;
    to.track_to = from.track_to;
  });
}

// Both lists of four go through read_vec4; the text passed in is what tells a bad rectangle from a
// bad colour in the message.
ComponentPrototype compile_backdrop(const nlohmann::json& j, LoadContext& ctx) {
  auto b = std::make_shared<Backdrop>();
  JsonFields f(j, ctx, "a backdrop");
  if (const auto* r = f.raw("rect")) b->rect = read_vec4(*r, ctx, "a rectangle [x, y, width, height] in 0..1 of the screen");
  if (const auto* c = f.raw("color")) b->color = read_vec4(*c, ctx, "a colour [r, g, b, a]");
  f.opt("corner", b->corner);
  f.done();
  return prototype(b, [](const Backdrop& from, Backdrop& to) {
    to.rect = from.rect;
    to.color = from.color;
    to.corner = from.corner;
  });
}

// The scene keys "near" and "far" fill near_plane and far_plane; the other keys match their
// members.
ComponentPrototype compile_camera(const nlohmann::json& j, LoadContext& ctx) {
  auto c = std::make_shared<Camera>();
  JsonFields f(j, ctx, "a camera");
  f.opt("fov", c->fov);
  f.opt("near", c->near_plane);
  f.opt("far", c->far_plane);
  f.opt("sky", c->sky);
  f.opt("fog_color", c->fog_color);
  f.opt("fog_start", c->fog_start);
  f.opt("fog_end", c->fog_end);
  f.done();
  if (!c->sky.empty()) AssetNames::instance().check(AssetKind::Sky, c->sky, f.where() + "/sky");
  return prototype(c, [](const Camera& from, Camera& to) {
    to.fov = from.fov;
    to.near_plane = from.near_plane;
    to.far_plane = from.far_plane;
    to.sky = from.sky;
    to.fog_color = from.fog_color;
    to.fog_start = from.fog_start;
    to.fog_end = from.fog_end;
  });
}

// Resolves the behaviour class and operation by name while content loads, so a misspelt name stops
// the load instead of waiting for the control to be used. The argument check here compares the
// count, not the types.
OpBinding read_binding(const nlohmann::json& j, LoadContext& ctx) {
  OpBinding b;
  JsonFields f(j, ctx, "a call {\"tag\" or \"object\", \"behaviour\", \"op\", \"args\"}");
  f.opt("tag", b.tag);
  f.opt("object", b.object);
  f.req("behaviour", b.behaviour);
  f.req("op", b.op);
  if (const auto* a = f.raw("args")) {
    if (!a->is_array()) ctx.fail("a list of arguments", *a);
    b.args = *a;
  }
  f.done();
  // The two sides are equal when both names are missing and also when both are given, so this one
  // test refuses both cases.
  if (b.tag.empty() == b.object.empty()) throw LoadError(f.where() + ": expected exactly one of \"tag\" and \"object\"");
  const BehaviourClass* cls = Registry::instance().behaviour(b.behaviour);
  if (!cls) throw LoadError(f.where() + "/behaviour: unknown behaviour class \"" + b.behaviour + "\"");
  const OpInfo* op = cls->op(b.op);
  if (!op) throw LoadError(f.where() + "/op: " + b.behaviour + " has no bound operation \"" + b.op + "\"");
  if (op->arg_types.size() != b.args.size())
    throw LoadError(f.where() + "/args: " + b.op + " takes " + std::to_string(op->arg_types.size()) + " argument(s)");
  // The binding keeps these pointers next to the names, so the class and its operation must stay
  // where they are for as long as bindings exist.
  b.cls = cls;
  b.op_info = op;
  return b;
}

ComponentPrototype compile_control(const nlohmann::json& j, LoadContext& ctx) {
  auto control = std::make_shared<Control>();
  Control& c = *control;
  JsonFields f(j, ctx, "an on-screen control");
  f.opt("caption", c.caption);
  if (const auto* r = f.raw("rect")) c.rect = read_vec4(*r, ctx, "a rectangle [x, y, width, height] in 0..1 of the screen");
  f.opt("keys", c.keys);
  f.opt("gamepad", c.gamepad);
  f.opt("visible", c.visible);
  // The place is moved for each call below and put back from this copy, so later errors on the
  // control itself do not point into one of its calls.
  const std::string base = ctx.where;
  // One call, or a list of calls made in order.
  auto binding = [&](const char* key, OpBinding& out) {
    const auto* b = f.raw(key);
    if (!b) return;
    if (!b->is_array()) {
      ctx.where = base + "/" + key;
      out = read_binding(*b, ctx);
      ctx.where = base;
      return;
    }
    // An empty list is an error because there would be no first call to store in `out`.
    if (b->empty()) throw LoadError(base + "/" + key + ": expected at least one call in the list");
    for (std::size_t i = 0; i < b->size(); ++i) {
      ctx.where = base + "/" + key + "/" + std::to_string(i);
      OpBinding call = read_binding((*b)[i], ctx);
      // The first call is the binding itself and the others go side by side into its `then`: for
      // three calls, `out` is call 0 and `out.then` holds calls 1 and 2.
      if (i == 0) out = std::move(call);
      else out.then.push_back(std::move(call));
    }
    ctx.where = base;
  };
  binding("press", c.on_press);
  binding("hold", c.on_hold);
  binding("release", c.on_release);
  f.opt("axis", c.axis);
  f.opt("axis_value", c.axis_value);
  f.opt("button", c.button);
  f.done();
  // Calls that follow the first travel inside the `then` list of each copied binding.
  return prototype(control, [](const Control& from, Control& to) {
    to.caption = from.caption;
    to.rect = from.rect;
    to.keys = from.keys;
    to.gamepad = from.gamepad;
    to.visible = from.visible;
    to.on_press = from.on_press;
    to.on_hold = from.on_hold;
    to.on_release = from.on_release;
    to.axis = from.axis;
    to.axis_value = from.axis_value;
    to.button = from.button;
  });
}

}  // namespace

// These names are the keys a scene file uses under "components", and Compiler::add looks them up
// there. The message for an unknown kind in that method spells the names out by hand, so a new
// kind must be added to it too.
void register_builtin_components(Registry& r) {
  r.add_component_kind({"rigidbody", compile_rigidbody});
  r.add_component_kind({"collider", compile_collider});
  r.add_component_kind({"audio", compile_audio});
  r.add_component_kind({"label", compile_label});
  r.add_component_kind({"mesh", compile_mesh});
  r.add_component_kind({"camera", compile_camera});
  r.add_component_kind({"gauge", compile_gauge});
  r.add_component_kind({"backdrop", compile_backdrop});
  r.add_component_kind({"control", compile_control});
}

}  // namespace sf
