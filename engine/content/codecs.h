#pragma once
// How each field type reads from a scene file and shows in a state dump.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/json/json_input.h"
#include "engine/core/behaviour_class.h"
#include "engine/core/physics_components.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/scene_source.h"
#include "engine/core/trace.h"
#include "engine/math/world_math.h"

namespace sf {

// Resolves names while a scene or a template is compiled into its prototype. References to
// objects become indices into the prototype's objects, resolved again for every instance.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // The index of the object at a path of names in the same file ("Cart/Wheel"). Throws LoadError.
  virtual int object_index(std::string_view path) = 0;
  // Whether the object at `index` will carry a component for which `is` holds.
  virtual bool object_has(int index, bool (*is)(const Component&)) const = 0;
  virtual Template template_named(const std::string& name) = 0;  // throws LoadError
  [[noreturn]] void fail(const std::string& expected, JsonRef got) const;
  std::string where;  // "content/scenes/yard.json: /objects/0/behaviours/0/fields/top_speed"
};

std::string path_of(const SceneObject* o);
std::string json_type_name(JsonRef j);

template <class T, class = void>
struct Codec;

// Numbers are read in range for their field: an int never wraps, a float is finite.
#define SF_NUMBER_CODEC(T, NAME, CHECK)                                                   \
  template <>                                                                             \
  struct Codec<T> {                                                                       \
    static std::string type_name() { return NAME; }                                       \
    static nlohmann::json to_json(const T& v) { return v; }                               \
    static void from_json(JsonRef j, T& v, LoadContext& ctx) {              \
      if (!(CHECK)) ctx.fail(NAME, j);                                                    \
      try {                                                                               \
        v = get_as<T>(j, ctx.where);                                                      \
      } catch (const InputError& e) {                                                     \
        throw LoadError(e.what());                                                        \
      }                                                                                   \
    }                                                                                     \
  };
SF_NUMBER_CODEC(float, "float", j.is_number())
SF_NUMBER_CODEC(double, "double", j.is_number())
SF_NUMBER_CODEC(int, "int", j.is_number_integer())
SF_NUMBER_CODEC(bool, "bool", j.is_boolean())
#undef SF_NUMBER_CODEC

template <>
struct Codec<std::string> {
  static std::string type_name() { return "string"; }
  static nlohmann::json to_json(const std::string& v) { return v; }
  static void from_json(JsonRef j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("string", j);
    v = j.get<std::string>();
  }
};

vec3 read_vec3(JsonRef j, LoadContext& ctx);
// Element `index` of a list at ctx.where, as a finite float.
float finite_float(JsonRef j, LoadContext& ctx, std::size_t index);

template <>
struct Codec<vec3> {
  static std::string type_name() { return "vector"; }
  static nlohmann::json to_json(const vec3& v) { return vec3_json(v); }
  static void from_json(JsonRef j, vec3& v, LoadContext& ctx) { v = read_vec3(j, ctx); }
};

template <>
struct Codec<quat> {
  static std::string type_name() { return "rotation"; }
  static nlohmann::json to_json(const quat& q) { return quat_json(q); }
  static void from_json(JsonRef j, quat& q, LoadContext& ctx);
};

template <>
struct Codec<Template> {
  static std::string type_name() { return "template"; }
  static nlohmann::json to_json(const Template& t) { return t ? nlohmann::json(t.name) : nlohmann::json(); }
  static void from_json(JsonRef j, Template& t, LoadContext& ctx) {
    if (j.is_null()) {
      t = {};
      return;
    }
    if (!j.is_string()) ctx.fail("a template name", j);
    t = ctx.template_named(j.get<std::string>());
  }
};

template <>
struct Codec<LayerMask> {
  static std::string type_name() { return "layer mask"; }
  static nlohmann::json to_json(const LayerMask& m) { return m.bits; }
  static void from_json(JsonRef j, LayerMask& m, LoadContext& ctx) {
    if (!j.is_number_integer() || (j.is_number_unsigned() ? j.get<std::uint64_t>() > 0xFFFFFFFFu : j.get<std::int64_t>() < 0))
      ctx.fail("a layer mask (a whole number from 0 to 4294967295)", j);
    m.bits = static_cast<std::uint32_t>(j.get<std::uint64_t>());
  }
};

template <>
struct Codec<RayHit> {
  static std::string type_name() { return "ray hit"; }
  static nlohmann::json to_json(const RayHit& h);
  static void from_json(JsonRef j, RayHit&, LoadContext& ctx) { ctx.fail("no scene value (a ray hit is computed)", j); }
};

template <>
struct Codec<TransformRef> {
  static std::string type_name() { return "transform"; }
  static nlohmann::json to_json(const TransformRef& t) { return t.object().alive() ? nlohmann::json(path_of(t.object().get())) : nlohmann::json(); }
};

template <>
struct Codec<TextureRef> {
  static std::string type_name() { return "texture"; }
  static nlohmann::json to_json(const TextureRef& t) { return t.name.empty() ? nlohmann::json() : nlohmann::json(t.name); }
  static void from_json(JsonRef j, TextureRef& t, LoadContext& ctx) {
    if (j.is_null()) {
      t = {};
      return;
    }
    if (!j.is_string()) ctx.fail("a texture name", j);
    t.name = j.get<std::string>();
  }
};

template <>
struct Codec<Ref<Material>> {
  static std::string type_name() { return "material"; }
  static nlohmann::json to_json(const Ref<Material>& m) { return m ? nlohmann::json(m->path) : nlohmann::json(); }
  static void from_json(JsonRef j, Ref<Material>&, LoadContext& ctx) {
    ctx.fail("no scene value (materials are loaded by path at run time)", j);
  }
};

// References to scene objects, components and behaviours: a path in the same file.
template <class T>
struct Codec<Ref<T>> {
  static std::string type_name() {
    if constexpr (std::is_same_v<T, SceneObject>) return "object";
    else return "ref<" + type_label<T>() + ">";
  }
  static nlohmann::json to_json(const Ref<T>& r) {
    T* t = r.get();
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) return path_of(t);
    else return path_of(&t->object());
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static std::string type_name() { return "list of " + Codec<T>::type_name(); }
  static nlohmann::json to_json(const std::vector<T>& v) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(Codec<T>::to_json(e));
    return out;
  }
  static void from_json(JsonRef j, std::vector<T>& v, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("a list", j);
    v.clear();
    v.reserve(j.size());
    const std::size_t base = ctx.where.size();  // each element's place is the list's and its index
    for (std::size_t i = 0; i < j.size(); ++i) {
      ctx.where.append("/").append(std::to_string(i));
      T e{};
      Codec<T>::from_json(j[i], e, ctx);
      v.push_back(std::move(e));
      ctx.where.resize(base);
    }
  }
};

// How a behaviour field is set from its scene value. The value is decoded once, when the
// content is compiled; every instance then gets a copy. Object references are compiled to
// indices and looked up among the instance's own objects.
//
// `bind` makes the setter of a behaviour's member straight away (one function object that
// writes the member, where `compile`'s setter would need another to reach it); a type
// without `bind` is set through `compile`.
template <class T>
struct FieldCompiler {
  using Setter = std::function<void(T&, const BuiltObjects&)>;
  static Setter compile(JsonRef j, LoadContext& ctx) {
    T value{};
    Codec<T>::from_json(j, value, ctx);
    return [value = std::move(value)](T& out, const BuiltObjects&) { out = value; };
  }
  template <class B>
  static FieldSetter bind(T B::*member, JsonRef j, LoadContext& ctx) {
    T value{};
    Codec<T>::from_json(j, value, ctx);
    return [member, value = std::move(value)](Behaviour& b, const BuiltObjects&) { static_cast<B&>(b).*member = value; };
  }
};

// Null, or the index of the object at the path the value names.
inline int compile_object_path(JsonRef j, LoadContext& ctx) {
  if (j.is_null()) return -1;
  if (!j.is_string()) ctx.fail("an object path", j);
  return ctx.object_index(j.string());
}

template <class T>
struct FieldCompiler<Ref<T>> {
  using Setter = std::function<void(Ref<T>&, const BuiltObjects&)>;
  // The object a reference names, among those of the instance being built.
  static Ref<T> resolve(int index, const BuiltObjects& objects) {
    if (index < 0) return {};
    if constexpr (std::is_same_v<T, SceneObject>) return Ref<SceneObject>(objects[index]);
    else return objects[index]->template get<T>();
  }
  // Null (-1), or the index of the object the value names, with what it must carry checked.
  static int index_of(JsonRef j, LoadContext& ctx) {
    const int index = compile_object_path(j, ctx);
    if constexpr (!std::is_same_v<T, SceneObject>) {
      if (index >= 0 && !ctx.object_has(index, +[](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }))
        ctx.fail("an object with a " + type_label<T>(), j);
    }
    return index;
  }
  static Setter compile(JsonRef j, LoadContext& ctx) {
    return [index = index_of(j, ctx)](Ref<T>& out, const BuiltObjects& objects) { out = resolve(index, objects); };
  }
  template <class B>
  static FieldSetter bind(Ref<T> B::*member, JsonRef j, LoadContext& ctx) {
    return [member, index = index_of(j, ctx)](Behaviour& b, const BuiltObjects& objects) {
      static_cast<B&>(b).*member = resolve(index, objects);
    };
  }
};

template <>
struct FieldCompiler<TransformRef> {
  using Setter = std::function<void(TransformRef&, const BuiltObjects&)>;
  static TransformRef resolve(int index, const BuiltObjects& objects) {
    return index < 0 ? TransformRef{} : TransformRef(Ref<SceneObject>(objects[index]));
  }
  static Setter compile(JsonRef j, LoadContext& ctx) {
    return [index = compile_object_path(j, ctx)](TransformRef& out, const BuiltObjects& objects) { out = resolve(index, objects); };
  }
  template <class B>
  static FieldSetter bind(TransformRef B::*member, JsonRef j, LoadContext& ctx) {
    return [member, index = compile_object_path(j, ctx)](Behaviour& b, const BuiltObjects& objects) {
      static_cast<B&>(b).*member = resolve(index, objects);
    };
  }
};

template <class T>
struct FieldCompiler<std::vector<T>> {
  using Setter = std::function<void(std::vector<T>&, const BuiltObjects&)>;
  static Setter compile(JsonRef j, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("a list", j);
    std::vector<typename FieldCompiler<T>::Setter> items;
    const std::string base = ctx.where;
    for (std::size_t i = 0; i < j.size(); ++i) {
      ctx.where = base + "/" + std::to_string(i);
      items.push_back(FieldCompiler<T>::compile(j[i], ctx));
    }
    ctx.where = base;
    return [items = std::move(items)](std::vector<T>& out, const BuiltObjects& objects) {
      out.clear();
      out.reserve(items.size());
      for (const auto& set : items) {
        T e{};
        set(e, objects);
        out.push_back(std::move(e));
      }
    };
  }
};

// Arguments of bound operations, from scripts and control bindings.
template <class T>
struct ArgCodec {
  static std::string type_name() { return Codec<T>::type_name(); }
  static T from_json(const nlohmann::json& j, std::size_t index) {
    const bool ok = [&] {
      if constexpr (std::is_same_v<T, bool>) return j.is_boolean();
      else if constexpr (std::is_integral_v<T>) return j.is_number_integer();
      else if constexpr (std::is_floating_point_v<T>) return j.is_number();
      else if constexpr (std::is_same_v<T, std::string>) return j.is_string();
      else return false;
    }();
    if (!ok)
      throw std::invalid_argument("argument " + std::to_string(index + 1) + " must be " + type_name() + ", got " +
                                  json_quote(j));
    try {
      return get_as<T>(j, "argument " + std::to_string(index + 1));
    } catch (const InputError& e) {
      throw std::invalid_argument(e.what());
    }
  }
};

}  // namespace sf
