// How scene files describe the engine's own components.
#include <optional>

#include "engine/content/asset_names.h"
#include "engine/content/json_fields.h"
#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "engine/core/physics_components.h"

namespace sf {

// A body field reads, shows and is described as the value it holds.
template <class T>
struct Codec<BodyField<T>> {
  static std::string type_name() { return Codec<T>::type_name(); }
  static nlohmann::json to_json(const BodyField<T>& f) { return Codec<T>::to_json(f.get()); }
  // The codec works on a plain T that starts from the field's present value, and the field is
  // written once, by the assignment at the end. A refusal thrown in between leaves the field as it
  // was.
  static void from_json(JsonRef j, BodyField<T>& f, LoadContext& ctx) {
    T v = f;
    Codec<T>::from_json(j, v, ctx);
    f = v;
  }
};

namespace {

// Takes exactly four numbers: a list of three or five is refused like a string is. Both checks
// rely on ctx.fail not returning, since the elements are read right after them.
glm::vec4 read_vec4(JsonRef j, LoadContext& ctx, const char* what) {
  // The length is settled first, so that the indices 0 to 3 used below exist.
  if (!j.is_array() || j.size() != 4) ctx.fail(what, j);
  // All four are looked at before one is converted, so a refusal is made with the whole list and
  // the caller's words for it, not with a single element.
  for (const JsonRef e : j.items())
    if (!e.is_number()) ctx.fail(what, j);
  return {finite_float(j[0], ctx, 0), finite_float(j[1], ctx, 1), finite_float(j[2], ctx, 2), finite_float(j[3], ctx, 3)};
}

// A component's settings are read once into a sample, with what was read beside them (X);
// every instance gets a copy of what the table's keys set, then `finish` sets on it what
// was read beside them. One allocation a compiled component, none to share it.
template <class C, class X>
struct Sample final : C {
  // Value-initialised, so a key the file leaves out shows as an empty optional or an empty string
  // by the time `finish` looks here.
  X extras{};
};
// The table and `finish` are template arguments, not captured values: each combination becomes a
// plain function whose address a prototype can hold, with no state besides the sample.
template <class C, class X, const FieldTable<C, X>& (*Fields)(), void (*Finish)(const X&, C&) = nullptr>
void add_copy(const Component& sample, SceneObject& o) {
  // The cast is unchecked. It holds because prototype() takes the sample and this function's
  // address under the same C and X; a prototype put together by hand would have to keep that
  // pairing.
  const auto& from = static_cast<const Sample<C, X>&>(sample);
  // The instance is built by the object itself and filled afterwards, so a member without a key in
  // the table keeps what a new C has, whatever the sample holds there.
  C& made = o.add<C>();
  Fields().copy(from, made);
  // Runs after the copy, so that the table's copy can't overwrite what `finish` sets, and `finish`
  // finds the instance's settings already in place.
  if constexpr (Finish != nullptr) Finish(from.extras, made);
}
// Pairs a sample with the function that copies it. `Fields` must be the table the sample was read
// with, since add_copy copies by it. The sample is also used as a component in its own right:
// Compiler::object_has runs its type test on it, which works because Sample derives from C.
template <class C, class X, const FieldTable<C, X>& (*Fields)(), void (*Finish)(const X&, C&) = nullptr>
ComponentPrototype prototype(std::shared_ptr<Sample<C, X>> sample) {
  return {std::move(sample), &add_copy<C, X, Fields, Finish>};
}
// Reads `j` into a new sample of C by its table: the settings and what is read beside them.
template <class C, class X>
std::shared_ptr<Sample<C, X>> read_sample(const FieldTable<C, X>& fields, JsonRef j, LoadContext& ctx) {
  // The sample belongs to no object: it is made outside SceneObject::add and serves as a store of
  // values to copy from.
  auto s = std::make_shared<Sample<C, X>>();
  fields.read(j, ctx, *s, s->extras);
  return s;
}

using json = nlohmann::json;

// Readers for keys whose value is not read as its member's type reads: four numbers, as
// `kind` in the keys' descriptions, refused as `expected`.
template <class S, class X>
FieldRow<S, X> four_numbers(std::string_view name, glm::vec4 S::*member, std::string kind, const char* expected,
                            std::string_view meaning) {
  // Both functions keep the member pointer, and the reader keeps `expected` as a bare pointer. The
  // tables are static and last until the program ends, so `expected` has to last as long; the
  // callers below pass string literals.
  return {name, member, std::move(kind), meaning,
          [member, expected](JsonRef j, S& s, X&, LoadContext& ctx) { s.*member = read_vec4(j, ctx, expected); },
          [member](const S& s) { return json{(s.*member)[0], (s.*member)[1], (s.*member)[2], (s.*member)[3]}; }};
}
template <class S, class X = NoExtras>
FieldRow<S, X> rectangle(std::string_view name, glm::vec4 S::*member, std::string_view meaning) {
  return four_numbers<S, X>(name, member, "rectangle", "a rectangle [x, y, width, height] in 0..1 of the screen", meaning);
}
// X can't be deduced from the arguments. Tables without extras take the default, while
// label_fields has to spell out colour<TextLabel, FirstText> to get a row of its own table's type.
template <class S, class X = NoExtras>
FieldRow<S, X> colour(std::string_view name, glm::vec4 S::*member, std::string_view meaning) {
  return four_numbers<S, X>(name, member, "colour", "a colour [r, g, b, a]", meaning);
}

// The velocity a rigid body starts with, when its file gives one.
using StartVelocity = std::optional<vec3>;

// The velocity row writes to the extras and leaves the body alone. Its emplace(0) makes the
// optional hold a value before the codec fills it, so a written [0, 0, 0] counts as given and
// differs from a missing key.
const FieldTable<RigidBody, StartVelocity>& rigidbody_fields() {
  // Built on the first call and shared from then on: reading, copying to instances and listing the
  // docs all go through this one table.
  static const FieldTable<RigidBody, StartVelocity> table{
      "a rigid body",
      {{"mass", &RigidBody::mass, "how heavy the body is (above 0)"},
       {"use_gravity", &RigidBody::use_gravity, "whether gravity pulls it"},
       {"drag", &RigidBody::drag, "how much of its speed it loses, per second"},
       {"angular_drag", &RigidBody::angular_drag, "how much of its spin it loses, per second"},
       {"kinematic", &RigidBody::kinematic, "moved by its transform alone: forces and gravity leave it be"},
       {"velocity", "vector", "the velocity it starts with, in units a second",
        [](JsonRef j, RigidBody&, StartVelocity& v, LoadContext& ctx) { Codec<vec3>::from_json(j, v.emplace(0), ctx); },
        [](const RigidBody&) { return vec3_json(vec3{0}); }}}};
  return table;
}

// The `finish` step of a rigid body, run on each instance. Without a velocity in the file
// set_velocity isn't called at all, and the body keeps the motion it was made with.
void start_moving(const StartVelocity& v, RigidBody& made) {
  if (v) made.set_velocity(*v);
}

ComponentPrototype compile_rigidbody(JsonRef j, LoadContext& ctx) {
  auto rb = read_sample(rigidbody_fields(), j, ctx);
  // The table has been read by now and ctx.where is the component's place, so the key is added by
  // hand: "FILE: /objects/3/components/rigidbody/mass: expected a mass above 0". Zero is refused
  // too. Content::load compiles every scene and template, so this shows at load, not when an
  // object is built.
  if (rb->mass <= 0) throw LoadError(ctx.where + "/mass: expected a mass above 0");
  return prototype<RigidBody, StartVelocity, rigidbody_fields, start_moving>(std::move(rb));
}

// The reader of "shape" also writes `size`, so it has to run before those of "radius" and "size";
// run later, it would replace their values with the shape's defaults. Keep this in mind when
// moving rows.
const FieldTable<Collider>& collider_fields() {
  static const FieldTable<Collider> table{
      "a collider",
      {{"shape", &Collider::shape, "string", "\"box\", \"sphere\" or \"capsule\"",
        [](JsonRef j, Collider& c, NoExtras&, LoadContext& ctx) {
          std::string shape;
          Codec<std::string>::from_json(j, shape, ctx);
          // A box leaves `size` as it stands, unlike the two shapes below.
          if (shape == "box") {
            c.shape = ColliderShape::Box;
          } else if (shape == "sphere") {
            c.shape = ColliderShape::Sphere;
            c.size = {0.5f, 0.5f, 0.5f};
          } else if (shape == "capsule") {
            c.shape = ColliderShape::Capsule;
            // Radius in x and full height in y.
            c.size = {0.5f, 2, 0.5f};
          } else {
            // A row's reader uses ctx.where as it is, while the compile functions, which run after
            // the whole table, add the key's name themselves.
            throw LoadError(ctx.where + ": expected \"box\", \"sphere\" or \"capsule\", got \"" + shape + "\"");
          }
        },
        [](const Collider&) { return json("box"); }},
       {"radius", "float", "a sphere's or a capsule's radius (the first of `size`)",
        [](JsonRef j, Collider& c, NoExtras&, LoadContext& ctx) {
          // Reads into a copy and assigns the whole vector back, changing x alone. A capsule with
          // "radius": 0.3 goes from [0.5, 2, 0.5] to [0.3, 2, 0.5] and keeps its height.
          vec3 size = c.size;
          Codec<float>::from_json(j, size.x, ctx);
          c.size = size;
        }},
       {"size", &Collider::size,
        "a box's full size; a sphere's radius in x (default 0.5); a capsule's radius and height (default [0.5, 2, 0.5])"},
       {"center", &Collider::center, "where the shape sits, from the object's origin"},
       {"trigger", &Collider::trigger, "meets others without pushing them, and tells of it"},
       {"layer", &Collider::layer, "0 to 31; ray casts skip layer 2"}}};
  return table;
}

ComponentPrototype compile_collider(JsonRef j, LoadContext& ctx) {
  auto c = read_sample(collider_fields(), j, ctx);
  // Both ends are allowed: 0 and 31 pass, -1 and 32 are refused.
  if (c->layer < 0 || c->layer > 31) throw LoadError(ctx.where + "/layer: expected a layer from 0 to 31");
  // With no `finish` named, add_copy ends after the table's copy.
  return prototype<Collider, NoExtras, collider_fields>(std::move(c));
}

const FieldTable<AudioSource>& audio_fields() {
  static const FieldTable<AudioSource> table{
      "an audio source",
      {{"clip", &AudioSource::clip, "the registered clip it plays"},
       {"volume", &AudioSource::volume, "0 to 1"},
       {"play_on_start", &AudioSource::play_on_start, "plays once when the object starts"}}};
  return table;
}

ComponentPrototype compile_audio(JsonRef j, LoadContext& ctx) {
  auto a = read_sample(audio_fields(), j, ctx);
  // An empty clip means none and skips the check. A named one is checked while the scene compiles,
  // so the clips have to be registered before content is loaded.
  if (!a->clip.empty()) AssetNames::instance().check(AssetKind::Clip, a->clip, ctx.where + "/clip");
  return prototype<AudioSource, NoExtras, audio_fields>(std::move(a));
}

// The text a label starts with (set on each instance, so that it is traced).
struct FirstText {
  std::string text;
};

// The "text" row writes to FirstText and not to the label, so the sample's own text stays unset
// and show_first_text brings it to each instance.
const FieldTable<TextLabel, FirstText>& label_fields() {
  static const FieldTable<TextLabel, FirstText> table{
      "a text label",
      {{"text", "string", "the text it shows first",
        [](JsonRef j, TextLabel&, FirstText& first, LoadContext& ctx) { Codec<std::string>::from_json(j, first.text, ctx); },
        [](const TextLabel& l) { return json(l.text()); }},
       {"anchor", &TextLabel::anchor, "point", "where the text stands, [x, y] in 0..1 of the screen",
        [](JsonRef a, TextLabel& l, FirstText&, LoadContext& ctx) {
          // The tests run left to right and stop at the first that fails, so a[0] and a[1] are
          // touched only once the list is known to hold two entries.
          if (!a.is_array() || a.size() != 2 || !a[0].is_number() || !a[1].is_number())
            ctx.fail("an anchor [x, y] in 0..1 of the screen", a);
          l.anchor = {finite_float(a[0], ctx, 0), finite_float(a[1], ctx, 1)};
        },
        [](const TextLabel& l) { return json{l.anchor.x, l.anchor.y}; }},
       {"size", &TextLabel::size, "the text's height in points of a screen 720 pixels high"},
       {"wrap", &TextLabel::wrap, "the line width in 0..1 of the screen's width; 0: the room around the anchor"},
       {"sound", &TextLabel::sound, "a clip played when the text changes to something"},
       {"hide_after", &TextLabel::hide_after, "shown only for this many seconds of the scene (0: always)"},
       {"hide_once_held", &TextLabel::hide_once_held, "hidden once the control at this path is first held"},
       colour<TextLabel, FirstText>("color", &TextLabel::color, "the text's colour")}};
  return table;
}

// Called for each instance, even when the file gives no text; the label is then set to an empty
// string. Its size, sound and other keyed settings have been copied by this time.
void show_first_text(const FirstText& first, TextLabel& made) {
  made.set_text(first.text);  // the label's text is traced as it is set
}

ComponentPrototype compile_label(JsonRef j, LoadContext& ctx) {
  auto l = read_sample(label_fields(), j, ctx);
  if (!l->sound.empty()) AssetNames::instance().check(AssetKind::Clip, l->sound, ctx.where + "/sound");
  return prototype<TextLabel, FirstText, label_fields, show_first_text>(std::move(l));
}

const FieldTable<MeshRenderer>& mesh_fields() {
  static const FieldTable<MeshRenderer> table{
      "a mesh",
      {{"mesh", &MeshRenderer::mesh, "the registered mesh it draws", true},
       {"variants", &MeshRenderer::variants, "registered meshes drawn in its place, one picked for each object"},
       {"tint", &MeshRenderer::tint, "the colour the mesh is multiplied by"},
       {"scale", &MeshRenderer::scale, "the mesh's size on top of the object's scale"},
       {"emissive", &MeshRenderer::emissive, "lit by itself: no shading or fog"},
       {"burst_life", &MeshRenderer::burst_life, "a burst's life in seconds, over which it grows and fades (0: solid)"},
       {"burst_growth", &MeshRenderer::burst_growth, "how many times its size a burst grows to"}}};
  return table;
}

ComponentPrototype compile_mesh(JsonRef j, LoadContext& ctx) {
  auto m = read_sample(mesh_fields(), j, ctx);
  const AssetNames& names = AssetNames::instance();
  // Checked even when empty, unlike the optional clips and skies of other kinds: a mesh component
  // has to name a mesh.
  names.check(AssetKind::Mesh, m->mesh, ctx.where + "/mesh");
  // Each variant is checked under its own index, so a bad second entry is reported at
  // "/variants/1".
  for (std::size_t i = 0; i < m->variants.size(); ++i)
    names.check(AssetKind::Mesh, m->variants[i], ctx.where + "/variants/" + std::to_string(i));
  return prototype<MeshRenderer, NoExtras, mesh_fields>(std::move(m));
}

const FieldTable<Gauge>& gauge_fields() {
  static const FieldTable<Gauge> table{
      "a gauge",
      {{"caption", &Gauge::caption, "the text beside the bar"},
       rectangle("rect", &Gauge::rect, "the bar's place, [x, y, width, height] in 0..1 of the screen"),
       colour("color", &Gauge::color, "the bar's colour"),
       {"warn_below", &Gauge::warn_below, "below this fill (0..1) the bar blinks and warn_clip sounds now and then"},
       {"warn_clip", &Gauge::warn_clip, "the clip of the warning"},
       {"rise_by", &Gauge::rise_by, "a rise of at least this much in one frame plays rise_clip"},
       {"rise_clip", &Gauge::rise_clip, "the clip of a rise"},
       {"track_tag", &Gauge::track_tag, "shows how far the object with this tag has come instead of the x scale"},
       {"track_axis", &Gauge::track_axis, "the axis it is tracked along: 0 x, 1 y, 2 z"},
       {"track_from", &Gauge::track_from, "the position that shows empty"},
       {"track_to", &Gauge::track_to, "the position that shows full"}}};
  return table;
}

ComponentPrototype compile_gauge(JsonRef j, LoadContext& ctx) {
  auto g = read_sample(gauge_fields(), j, ctx);
  // The axis is kept as a plain number, so its range is settled here, once, before an instance can
  // carry it.
  if (g->track_axis < 0 || g->track_axis > 2) throw LoadError(ctx.where + "/track_axis: expected 0 (x), 1 (y) or 2 (z)");
  // Matters only when a tag is tracked; otherwise the two ends aren't compared. Equal ends, such
  // as 10 and 10, leave no distance between empty and full. Ends in falling order, 10 and then
  // -10, are accepted.
  if (!g->track_tag.empty() && g->track_to == g->track_from)
    throw LoadError(ctx.where + "/track_to: expected a value other than track_from");
  const AssetNames& names = AssetNames::instance();
  if (!g->warn_clip.empty()) names.check(AssetKind::Clip, g->warn_clip, ctx.where + "/warn_clip");
  if (!g->rise_clip.empty()) names.check(AssetKind::Clip, g->rise_clip, ctx.where + "/rise_clip");
  return prototype<Gauge, NoExtras, gauge_fields>(std::move(g));
}

const FieldTable<Backdrop>& backdrop_fields() {
  static const FieldTable<Backdrop> table{
      "a backdrop",
      {rectangle("rect", &Backdrop::rect, "the panel's place, [x, y, width, height] in 0..1 of the screen"),
       colour("color", &Backdrop::color, "the panel's colour"),
       {"corner", &Backdrop::corner, "corner rounding in 0..1 of the screen's height"}}};
  return table;
}

ComponentPrototype compile_backdrop(JsonRef j, LoadContext& ctx) {
  // The table's own readers do all the checking here; no rule ties one key to another or to a
  // registered name.
  return prototype<Backdrop, NoExtras, backdrop_fields>(read_sample(backdrop_fields(), j, ctx));
}

const FieldTable<Camera>& camera_fields() {
  // Two keys differ from their members: "near" and "far" fill near_plane and far_plane.
  static const FieldTable<Camera> table{
      "a camera",
      {{"fov", &Camera::fov, "the vertical field of view in degrees"},
       {"near", &Camera::near_plane, "the nearest distance drawn"},
       {"far", &Camera::far_plane, "the farthest distance drawn"},
       {"sky", &Camera::sky, "a registered sky; empty: a haze over the fog colour"},
       {"fog_color", &Camera::fog_color, "the colour things fade into with distance"},
       {"fog_start", &Camera::fog_start, "where the fog begins"},
       {"fog_end", &Camera::fog_end, "where the fog hides everything"}}};
  return table;
}

ComponentPrototype compile_camera(JsonRef j, LoadContext& ctx) {
  auto c = read_sample(camera_fields(), j, ctx);
  if (!c->sky.empty()) AssetNames::instance().check(AssetKind::Sky, c->sky, ctx.where + "/sky");
  return prototype<Camera, NoExtras, camera_fields>(std::move(c));
}

// The keys of one call. The same table serves "press", "hold" and "release", through read_binding.
const FieldTable<OpBinding>& call_fields() {
  static const FieldTable<OpBinding> table{
      "a call {\"tag\" or \"object\", \"behaviour\", \"op\", \"args\"}",
      {{"tag", &OpBinding::tag, "the tag of the object called"},
       {"object", &OpBinding::object, "or the path of the object called"},
       {"behaviour", &OpBinding::behaviour, "the behaviour class called", true},
       {"op", &OpBinding::op, "the operation called", true},
       {"args", &OpBinding::args, "list", "the operation's arguments",
        [](JsonRef a, OpBinding& b, NoExtras&, LoadContext& ctx) {
          if (!a.is_array()) ctx.fail("a list of arguments", a);
          // An empty list leaves `args` untouched, so "args": [] means the same as no "args" at
          // all.
          if (a.size() > 0) b.args = a.to_json();
        },
        [](const OpBinding& b) { return b.args.list(); }}}};
  return table;
}

// Reads one call and resolves its class and operation at load, so a misspelt name is refused with
// its place in the file. The target stays a tag or a path: no object is looked up here, which
// keeps the result independent of the scene around it.
OpBinding read_binding(JsonRef j, LoadContext& ctx) {
  OpBinding b;
  call_fields().read(j, ctx, b);
  const std::string& where = ctx.where;
  // The two sides are equal when both are empty (no target) and when both are filled (two
  // targets); either is refused. An empty string counts as not given.
  if (b.tag.empty() == b.object.empty()) throw LoadError(where + ": expected exactly one of \"tag\" and \"object\"");
  const BehaviourClass* cls = BehaviourClasses::instance().find(b.behaviour);
  if (!cls) throw LoadError(where + "/behaviour: unknown behaviour class \"" + b.behaviour + "\"");
  const OpInfo* op = cls->op(b.op);
  if (!op) throw LoadError(where + "/op: " + b.behaviour + " has no bound operation \"" + b.op + "\"");
  // Compares the number of arguments alone; their types aren't looked at in this function.
  if (op->arg_types.size() != b.args.size())
    throw LoadError(where + "/args: " + b.op + " takes " + std::to_string(op->arg_types.size()) + " argument(s)");
  // Plain pointers into the class registry, so the registered classes must stay in place for as
  // long as the binding is in use.
  b.cls = cls;
  b.op_info = op;
  return b;
}

// One call, or a list of calls made in order.
FieldRow<Control> calls(std::string_view name, OpBinding Control::*member, std::string_view meaning) {
  // A list is stored as its first call with the others in that call's `then`: [a, b, c] becomes a
  // with then = [b, c]. A single call is the same with `then` left empty, so both forms fit one
  // member.
  return {name, member, "call or list of calls", meaning, [member](JsonRef b, Control& c, NoExtras&, LoadContext& ctx) {
            OpBinding& out = c.*member;
            if (!b.is_array()) {
              out = read_binding(b, ctx);
              return;
            }
            // A copy, because ctx.where is overwritten for each call in the loop.
            const std::string base = ctx.where;
            // An empty list has no first call to fill the member with, so it is refused rather
            // than read as no call.
            if (b.size() == 0) throw LoadError(base + ": expected at least one call in the list");
            for (std::size_t i = 0; i < b.size(); ++i) {
              // read_binding takes its messages' place from ctx.where, so a fault in the second
              // call is reported under "/1".
              ctx.where = base + "/" + std::to_string(i);
              OpBinding call = read_binding(b[i], ctx);
              // This assignment replaces the whole binding, its `then` included, so it has to come
              // before the first push_back.
              if (i == 0) out = std::move(call);
              else out.then.push_back(std::move(call));
            }
            // Put back for whatever is read after this key. When a call is refused, the exception
            // skips this line and ctx.where stays at the faulty call.
            ctx.where = base;
          },
          {}};
}

const FieldTable<Control>& control_fields() {
  static const FieldTable<Control> table{
      "an on-screen control",
      {{"caption", &Control::caption, "the text on it"},
       rectangle("rect", &Control::rect, "its place, [x, y, width, height] in 0..1 of the screen"),
       {"keys", &Control::keys, "keys that work it too (\"Left\", \"Space\", ...)"},
       {"gamepad", &Control::gamepad, "a gamepad input that works it too (\"a\", \"lb\", \"lx-\", ...)"},
       {"visible", &Control::visible, "drawn on the screen (a hidden one still takes its keys)"},
       {"disabled", &Control::disabled, "shown dimmed and deaf to every press until a behaviour enables it"},
       calls("press", &Control::on_press, "called when it is pressed (alone: a button, fired on release over it)"),
       calls("hold", &Control::on_hold, "called every frame while it is held"),
       calls("release", &Control::on_release, "called when it is let go"),
       {"axis", &Control::axis, "an input axis that gets axis_value added while it is held"},
       {"axis_value", &Control::axis_value, "what it adds to the axis"},
       {"button", &Control::button, "an input button held while it is"}}};
  return table;
}

ComponentPrototype compile_control(JsonRef j, LoadContext& ctx) {
  // The calls are already resolved when read_sample returns, since the rows made by calls() do it
  // while the table is read.
  return prototype<Control, NoExtras, control_fields>(read_sample(control_fields(), j, ctx));
}

}  // namespace

// A kind, its meaning and its keys' table. Every kind here reads its value alone.
template <class Table>
ComponentKind kind(std::string name, ComponentPrototype (*compile)(JsonRef, LoadContext&), std::string meaning,
                   const Table& (*fields)()) {
  // The closing `true` is what Content::component tests before it compiles a value once and shares
  // the prototype among the objects that include it. A compile function registered through here
  // must therefore give the same result wherever its value stands: one that used ctx.object_index,
  // whose answer depends on the file being compiled, couldn't be shared this way.
  return {std::move(name), compile, std::move(meaning), [fields] { return fields().docs(); }, true};
}

// Has to run before content is loaded, because Compiler::add_here looks each component's key up
// among these names. Its message for an unknown kind lists the nine names by hand, so a kind added
// or renamed here needs the same change there.
void register_builtin_components(ComponentKinds& r) {
  r.add(kind("rigidbody", compile_rigidbody, "moves the object by its velocity, gravity, drag and forces", rigidbody_fields));
  r.add(kind("collider", compile_collider, "the object's shape for the physics: what it meets, triggers and ray hits",
             collider_fields));
  r.add(kind("audio", compile_audio, "a sound the object plays", audio_fields));
  r.add(kind("label", compile_label, "a line of HUD text", label_fields));
  r.add(kind("mesh", compile_mesh, "draws a registered mesh at the object", mesh_fields));
  r.add(kind("camera", compile_camera, "a view of the world, with its sky and fog", camera_fields));
  r.add(kind("gauge", compile_gauge, "a HUD bar filled to the object's x scale", gauge_fields));
  r.add(kind("backdrop", compile_backdrop, "a flat HUD panel", backdrop_fields));
  r.add(kind("control", compile_control,
             "an on-screen pad or button, with the calls it makes and the keys that work it too", control_fields));
}

}  // namespace sf
