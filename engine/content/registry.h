#pragma once
// Reflection for behaviours and components. Each behaviour class declares, once and next
// to its definition, its name, its fields (with whether scenes set them) and its bound
// operations, each with a line of plain English saying what it means. Scene values, state
// dumps, on-screen control bindings, scripts and `skyfront describe` all go through this
// table, so no class needs a hand-written parser or a separate manual.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/codecs.h"
#include "engine/content/json_fields.h"
#include "engine/core/behaviour.h"

namespace sf {

enum class Access { Scene, Own };

// Sets one field of a new behaviour from its compiled scene value.
using FieldSetter = std::function<void(Behaviour&, const BuiltObjects&)>;

struct FieldInfo {
  std::string name;
  std::string type;  // "float", "ref<health_bar>", "template", ...
  Access access = Access::Scene;
  std::string meaning;  // what the field does, in plain English, with its unit if it has one
  std::function<nlohmann::json(const Behaviour&)> read;
  // Decodes a scene value once; throws LoadError naming ctx.where.
  std::function<FieldSetter(const nlohmann::json&, LoadContext&)> compile;
};

struct OpInfo {
  std::string name;
  std::vector<std::string> arg_types;
  std::string meaning;  // what calling it does, in plain English
  std::function<void(Behaviour&, const nlohmann::json& args)> call;  // args: a JSON array
};

struct BehaviourClass {
  std::string name;
  std::string meaning;  // what the behaviour is for, in plain English
  std::function<std::unique_ptr<Behaviour>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

// A component as compiled from a scene file: added, configured, to every instance.
struct ComponentPrototype {
  std::shared_ptr<const Component> sample;  // its settings, and its type for references to it
  std::function<void(SceneObject&)> add;
};

// How a scene file's "components" entry of one kind becomes a component.
struct ComponentKind {
  std::string name;
  std::function<ComponentPrototype(const nlohmann::json&, LoadContext&)> compile;
  std::string meaning;                             // what the component does, in plain English
  std::function<std::vector<FieldDoc>()> fields;  // its keys, for `skyfront describe`
};

class Registry {
 public:
  static Registry& instance();
  BehaviourClass& add_behaviour(std::string name);
  const BehaviourClass* behaviour(std::string_view name) const;
  // Every behaviour class in name order (`skyfront describe` prints them).
  std::vector<const BehaviourClass*> behaviours() const;
  void add_component_kind(ComponentKind kind);
  const ComponentKind* component_kind(std::string_view name) const;
  std::vector<const ComponentKind*> component_kinds() const;  // in name order

 private:
  std::map<std::string, std::unique_ptr<BehaviourClass>, std::less<>> behaviours_;
  std::map<std::string, ComponentKind, std::less<>> components_;
};

template <class B>
class ClassBuilder {
 public:
  explicit ClassBuilder(BehaviourClass& c) : c_(c) {}

  // What the class is for, one line, shown by `skyfront describe` above its fields.
  ClassBuilder& meaning(std::string words) {
    c_.meaning = std::move(words);
    return *this;
  }

  // A field scenes may set (or, with Access::Own, the behaviour's own state), and what it means.
  template <class T>
  ClassBuilder& field(std::string name, T B::*member, Access access, std::string meaning = {}) {
    FieldInfo f;
    f.name = std::move(name);
    f.type = Codec<T>::type_name();
    f.access = access;
    f.meaning = std::move(meaning);
    f.read = [member](const Behaviour& b) { return Codec<T>::to_json(static_cast<const B&>(b).*member); };
    f.compile = [member](const nlohmann::json& j, LoadContext& ctx) -> FieldSetter {
      return [member, set = FieldCompiler<T>::compile(j, ctx)](Behaviour& b, const BuiltObjects& objects) {
        set(static_cast<B&>(b).*member, objects);
      };
    };
    c_.fields.push_back(std::move(f));
    return *this;
  }
  template <class T>
  ClassBuilder& field(std::string name, T B::*member, std::string meaning = {}) {
    return field(std::move(name), member, Access::Scene, std::move(meaning));
  }
  template <class T>
  ClassBuilder& own(std::string name, T B::*member, std::string meaning = {}) {
    return field(std::move(name), member, Access::Own, std::move(meaning));
  }

  template <class... A>
  ClassBuilder& op(std::string name, void (B::*fn)(A...), std::string meaning = {}) {
    OpInfo o;
    o.name = std::move(name);
    o.meaning = std::move(meaning);
    o.arg_types = {ArgCodec<std::decay_t<A>>::type_name()...};
    o.call = [fn, n = o.name](Behaviour& b, const nlohmann::json& args) {
      if (!args.is_array() || args.size() != sizeof...(A))
        throw std::invalid_argument(n + " takes " + std::to_string(sizeof...(A)) + " argument(s), got " +
                                    (args.is_array() ? std::to_string(args.size()) : json_quote(args)));
      call_with(static_cast<B&>(b), fn, args, std::index_sequence_for<A...>{});
    };
    c_.ops.push_back(std::move(o));
    return *this;
  }

 private:
  template <class... A, std::size_t... I>
  static void call_with(B& b, void (B::*fn)(A...), const nlohmann::json& args, std::index_sequence<I...>) {
    (b.*fn)(ArgCodec<std::decay_t<A>>::from_json(args[I], I)...);
  }
  BehaviourClass& c_;
};

// Registers a behaviour class: `const sf::Registration<mover> reg([](auto& c) {...});`
template <class B>
struct Registration {
  template <class F>
  explicit Registration(F describe) {
    BehaviourClass& c = Registry::instance().add_behaviour(std::string(B::class_name));
    c.create = [] { return std::make_unique<B>(); };
    ClassBuilder<B> builder(c);
    describe(builder);
  }
};

}  // namespace sf
