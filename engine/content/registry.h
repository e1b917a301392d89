#pragma once
// The registry: how each behaviour class fills its entry of the class table
// (engine/core/behaviour_class.h), once and next to its definition, with its name, its
// fields (with whether scenes set them) and its bound operations, each with a line of plain
// English saying what it means; and the component kinds a scene file's "components" take.
// No class needs a hand-written parser or a separate manual.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/codecs.h"
#include "engine/content/json_fields.h"
#include "engine/core/behaviour.h"
#include "engine/core/behaviour_class.h"

namespace sf {

// A component as compiled from a scene file: added, configured, to every instance.
struct ComponentPrototype {
  // Its settings (with whatever else its kind sets on each instance), and its type for
  // references to it.
  std::shared_ptr<const Component> sample;
  void (*adds)(const Component& sample, SceneObject&) = nullptr;  // its kind's: adds a configured copy
  void add(SceneObject& o) const { adds(*sample, o); }
};

// How a scene file's "components" entry of one kind becomes a component.
struct ComponentKind {
  std::string name;
  std::function<ComponentPrototype(JsonRef, LoadContext&)> compile;
  std::string meaning;                             // what the component does, in plain English
  std::function<std::vector<FieldDoc>()> fields;  // its keys, for `skyfront describe`
  // Whether what `compile` makes depends on the value alone (the context only names the
  // place of a refusal): equal values then share one compiled component, so a fragment
  // that several scenes include, or a template's base, is compiled once.
  bool reads_value_alone = false;
};

// Every component kind, by the name scene files give it.
class ComponentKinds {
 public:
  static ComponentKinds& instance();  // with the engine's own kinds in it
  void add(ComponentKind kind);
  const ComponentKind* find(std::string_view name) const;
  std::vector<const ComponentKind*> all() const;  // in name order

 private:
  std::map<std::string, ComponentKind, std::less<>> kinds_;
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
    f.compile = [member](JsonRef j, LoadContext& ctx) -> FieldSetter {
      if constexpr (requires { FieldCompiler<T>::template bind<B>(member, j, ctx); }) {
        return FieldCompiler<T>::template bind<B>(member, j, ctx);
      } else {
        return [member, set = FieldCompiler<T>::compile(j, ctx)](Behaviour& b, const BuiltObjects& objects) {
          set(static_cast<B&>(b).*member, objects);
        };
      }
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
    BehaviourClass& c = BehaviourClasses::instance().add(std::string(B::class_name));
    c.create = [] { return std::make_unique<B>(); };
    ClassBuilder<B> builder(c);
    describe(builder);
  }
};

}  // namespace sf
