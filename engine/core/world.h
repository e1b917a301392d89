#pragma once
// The engine runtime: the objects of the active scene (and those that survive loads),
// the frame loop in the order the game relies on, time, scene loads, the failure guard,
// and the services behaviours reach: physics, input, preferences, random numbers, log.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/gui.h"
#include "engine/core/input.h"
#include "engine/core/physics_components.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/scene_source.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"

namespace sf {

class Control;
namespace physics {
class PhysicsWorld;
}
class PhysicsSync;
struct OpInfo;

struct WorldConfig {
  float fixed_step = 0.02f;
  int max_physics_ticks_per_frame = 8;
  std::uint64_t seed = 1;
  // Objects alive at once. A template that creates itself stops here, reported once, and
  // the game goes on; no level comes near it.
  std::size_t max_live_objects = 20000;
};

enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight };

class World {
 public:
  World(const SceneSource& scenes, Prefs& prefs, WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- the frame
  // Runs one frame of `dt` real seconds (scaled by the time scale for game time).
  void step(double dt);
  int frame() const { return frame_; }

  // ---- scenes
  void load_scene(std::string_view name);  // takes effect after the current frame
  void load_scene(int build_index);
  // Loads at once (start-up, tests). Throws LoadError for an unknown scene. Asked while
  // objects are being removed (from an on_destroy) or while a load is under way, it waits
  // for that to finish and then loads; of several asked meanwhile the last one loads.
  void load_scene_now(std::string_view name);
  void load_scene_now(int build_index);
  const std::string& scene_name() const { return scene_name_; }
  int scene_index() const { return scene_index_; }

  // ---- objects
  SceneObject& create_object(std::string name);
  // Creates a template at a position and rotation; throws MissingTemplate for an empty one.
  Ref<SceneObject> instantiate(const Template& t, vec3 position, quat rotation = kIdentity);
  void destroy(SceneObject& o);
  void destroy(SceneObject& o, float delay_seconds);
  void destroy(Component& c);
  void dont_destroy_on_load(SceneObject& o);
  Ref<SceneObject> find_with_tag(std::string_view tag) const;  // active objects only
  Ref<SceneObject> find(std::string_view name) const;
  Ref<SceneObject> find_path(std::string_view path) const;
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
  // The on-screen controls of active objects, as references (their calls may destroy them).
  std::vector<Ref<Control>> live_controls() const;
  void register_control(Control& c, bool attached);
  std::size_t live_objects() const { return objects_.size(); }

  // ---- time
  float time() const { return static_cast<float>(in_physics_ ? fixed_time_ : time_); }
  double time_precise() const { return in_physics_ ? fixed_time_ : time_; }
  // Physics ticks only run while time moves, so their delta is always the fixed step.
  float delta_time() const { return in_physics_ ? config_.fixed_step : delta_; }
  float fixed_delta_time() const { return config_.fixed_step; }
  float time_scale() const { return time_scale_; }
  // Game time since the active scene loaded.
  double scene_time() const { return time_ - scene_loaded_at_; }
  void set_time_scale(float s) { time_scale_ = s < 0 ? 0 : s; }
  int physics_ticks_last_frame() const { return ticks_last_frame_; }

  // ---- resources
  // The material at a resource path (the same one on every load), or empty when none.
  Ref<Material> load_material(std::string_view path);
  void set_skybox(Ref<Material> m) { skybox_ = m; }
  Ref<Material> skybox() const { return skybox_; }

  // ---- services
  physics::PhysicsWorld& physics();
  RayHit raycast(vec3 origin, vec3 direction, float max_length, std::uint32_t layer_mask) const;
  Input& input() { return input_; }
  Random& random() { return random_; }
  Prefs& prefs() { return prefs_; }
  Trace& trace() { return trace_; }
  void log(std::string_view line);
  std::function<void(std::string_view)> log_sink;  // the platform log (quiet in a window build)
  std::function<void(std::string_view)> failure_sink;  // reported failures; log_sink when unset
  std::function<void(std::string_view clip, float volume)> audio_sink;
  // Run at the top of every frame with the real (unscaled) frame time: platform services
  // such as the advertising network deliver their events here, on the main thread.
  std::vector<std::function<void(World&, double)>> frame_start_hooks;
  // Run at the end of a frame that asked for another scene, before the old one goes.
  std::function<void(World&)> before_scene_change;
  Gui* gui() const { return gui_; }
  void set_gui(Gui* g) { gui_ = g; }
  void quit();
  bool quit_requested() const { return quit_requested_; }
  void set_screen_orientation(ScreenOrientation o) { orientation_ = o; }
  ScreenOrientation screen_orientation() const { return orientation_; }

  // ---- the failure guard
  // Runs `fn` as hook `hook` of `b`; a failure is reported and abandons only that call.
  template <class F>
  bool guarded(Behaviour* b, std::string_view hook, F&& fn) {
    try {
      fn();
      return true;
    } catch (const std::exception& e) {
      report_failure(b, hook, e);
      return false;
    }
  }
  // Calls a bound operation by name ("open", "steer" with [1]) on the behaviour of class
  // `behaviour` on `target`; failures are reported like any hook's.
  bool call_op(const Ref<SceneObject>& target, std::string_view behaviour, std::string_view op,
               const nlohmann::json& args);
  bool call_binding(const struct OpBinding& binding);
  int failures() const { return failures_; }

  void emit(nlohmann::json event);  // adds frame and time, then traces

  // ---- engine internals used by behaviours and components
  void start_sequence(Behaviour& owner, Sequence seq);
  PhysicsSync& physics_sync() { return *physics_sync_; }

 private:
  // Building: the scene source makes objects owned by the world, then lets them join the
  // frame loop.
  friend class SceneSource;
  friend class SceneObject;
  void enter_world(SceneObject& root);  // a freshly built tree joins the frame loop
  void wake(Behaviour& b);  // its awake, once
  void joined_live_object(Behaviour& b);  // attached to an object already in the world
  void activity_gained() { has_pending_starts_ = true; }  // an object in the world turned active
  SceneObject& adopt(std::unique_ptr<SceneObject> o);  // owned, not yet in the frame loop
  void register_tag(SceneObject& o, const std::string& old_tag);

  void report_failure(Behaviour* b, std::string_view hook, const std::exception& e);
  bool call_op(const Ref<SceneObject>& target, std::string_view behaviour, std::string_view op,
               const BehaviourClass* cls, const OpInfo* info, const nlohmann::json& args);
  void run_starts();
  void tick_held_controls();
  void physics_tick();
  void deliver_trigger_events();
  // A behaviour's place in the frame's order: its object's creation, then its attachment.
  struct Entry {
    std::uint64_t object_order, attach_order;
    Handle handle;
    bool operator<(const Entry& o) const {
      return object_order != o.object_order ? object_order < o.object_order : attach_order < o.attach_order;
    }
  };
  // The started behaviours whose class has one hook, in the frame's order.
  struct HookList {
    std::vector<Entry> entries;
    bool sorted = true;
    void add(const Entry& e) {
      if (!entries.empty() && e < entries.back()) sorted = false;
      entries.push_back(e);
    }
  };
  void note_attached(Behaviour& b);  // joins the behaviours waiting for their start
  void note_started(Behaviour& b);
  template <class F>
  void for_each_behaviour(std::string_view hook, HookList& list, F&& call);
  void run_sequences();
  void run_gui();
  void process_destroy_queue();
  void process_scene_request();
  void leave_world(SceneObject& o);  // it and all under it, keeping its own parent
  void erase_leavers();  // frees the objects that left in this pass of the destroy queue
  std::vector<SceneObject*> leavers_;  // those, in the order they left
  bool leavers_irregular_ = false;     // some other object may be gone too: look at them all
  int leaving_passes_ = 0;             // passes under way: one inside another (a scene loaded from an
                                       // on_destroy) looks at them all too
  std::vector<std::size_t> leaver_places_;
  static bool out_of_world(const Transform& child);  // left the frame loop: its parent lets go
  void mark_destroyed(SceneObject& o);
  int resolve_scene(std::string_view name) const;
  void run_waiting_loads();  // the scene loads asked at once, one after another
  int removals_ = 0;         // process_destroy_queue calls under way
  bool loading_ = false;     // a scene is being loaded
  int waiting_load_ = -1;    // a scene asked at once while either ran

  const SceneSource& scenes_;
  Prefs& prefs_;
  WorldConfig config_;
  std::unique_ptr<physics::PhysicsWorld> physics_;
  std::unique_ptr<PhysicsSync> physics_sync_;
  Input input_;
  Random random_;
  Trace trace_;
  Gui* gui_ = nullptr;

  std::map<std::string, std::unique_ptr<Material>, std::less<>> materials_;
  Ref<Material> skybox_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Control*> controls_;  // few, so the frame need not search every object
  // The objects of each tag in the order they took it; a leaving one leaves a gap, closed
  // once gaps are half the list, so find_with_tag still finds the first that took it.
  struct Tagged {
    std::vector<SceneObject*> objects;
    std::size_t gaps = 0;
  };
  std::unordered_map<std::string, Tagged> tags_;
  void tag_join(SceneObject& o);
  void tag_leave(SceneObject& o, const std::string& tag);
  std::vector<Ref<SceneObject>> destroy_queue_;
  std::vector<Ref<Component>> component_destroy_queue_;
  struct Delayed {
    Ref<SceneObject> object;
    double due;
  };
  std::vector<Delayed> delayed_destroys_;
  struct Running {
    Ref<Behaviour> owner;
    Sequence sequence;
  };
  std::vector<Running> sequences_;
  bool has_pending_starts_ = false;
  std::vector<Entry> pending_starts_;  // attached, not started yet
  HookList fixed_updates_, updates_, late_updates_, guis_;
  std::uint64_t next_object_order_ = 0, next_attach_order_ = 0;
  // The behaviours an event is being delivered to: the pointers hold while nothing has
  // been freed since they were taken (frees_), the references tell once something was.
  struct TriggerTarget {
    Behaviour* behaviour;
    Ref<Behaviour> ref;
  };
  std::vector<TriggerTarget> trigger_targets_;
  // Bumped before objects or components are freed: a pointer taken before a handler ran
  // is still good while it has not moved.
  std::uint64_t frees_ = 0;
  static void list_trigger_behaviours(SceneObject& o);

  std::string scene_name_;
  int scene_index_ = -1;
  int requested_scene_ = -1;

  double time_ = 0, fixed_time_ = 0, fixed_accumulator_ = 0;
  double scene_loaded_at_ = 0;
  float delta_ = 0;
  float time_scale_ = 1;
  bool in_physics_ = false;
  int frame_ = 0;
  int ticks_last_frame_ = 0;
  int failures_ = 0;
  bool quit_requested_ = false;
  bool object_limit_reported_ = false;
  bool at_object_limit(std::string_view what);
  ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
};

}  // namespace sf
