#include "engine/core/world.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/core/behaviour_class.h"
#include "engine/core/components.h"
#include "engine/core/physics_sync.h"
#include "engine/core/process_value.h"
#include "engine/physics/physics_world.h"

namespace sf {

World::World(const SceneSource& scenes, Prefs& prefs, WorldConfig config)
    : scenes_(scenes),
      prefs_(prefs),
      config_(config),
      physics_(std::make_unique<physics::PhysicsWorld>()),
      physics_sync_(std::make_unique<PhysicsSync>(*this)),
      random_(config.seed) {
  ProcessValues::reset_all();  // a new world is a new run of the game
  prefs_.on_write = [this](const std::string& key, std::int32_t value) {
    emit({{"event", "pref"}, {"key", key}, {"value", value}});
  };
  // A save that fails is never silent: the log, the trace, and prefs().unsaved() for the HUD.
  prefs_.on_problem = [this](const std::string& text) { log(text); };
}

World::~World() {
  // Leave the world in reverse order of creation; hooks do not run at shutdown.
  sequences_.clear();
  // Every component detaches while all objects still exist; the objects are freed only afterwards,
  // in one go.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
    for (auto& c : (*it)->components_) c->on_detach();
  objects_.clear();
  prefs_.on_write = nullptr;
  prefs_.on_problem = nullptr;
}

physics::PhysicsWorld& World::physics() { return *physics_; }

// ---------------------------------------------------------------- the frame

void World::step(double dt) {
  ++frame_;
  delta_ = static_cast<float>(dt * time_scale_);
  time_ += dt * time_scale_;

  for (std::size_t i = 0; i < frame_start_hooks.size(); ++i) frame_start_hooks[i](*this, dt);
  run_starts();
  tick_held_controls();  // after the starts: a control's call may need what a start found

  // Physics ticks catch up with game time at the fixed step; none while time stands.
  ticks_last_frame_ = 0;
  if (time_scale_ > 0) {
    fixed_accumulator_ += dt * time_scale_;
    const double step = config_.fixed_step;
    while (fixed_accumulator_ + 1e-9 >= step) {
      fixed_accumulator_ -= step;
      if (ticks_last_frame_ >= config_.max_physics_ticks_per_frame) {
        fixed_accumulator_ = 0;  // too far behind: drop the rest rather than spiral
        break;
      }
      ++ticks_last_frame_;
      physics_tick();
    }
  }

  run_starts();
  for_each_behaviour("update", updates_, [](Behaviour& b) { b.update(); });
  run_sequences();
  for_each_behaviour("late_update", late_updates_, [](Behaviour& b) { b.late_update(); });
  run_gui();

  process_destroy_queue();
  physics_sync_->sync_activity();
  input_.end_frame();
  process_scene_request();
  // The preference changes of this frame reach the disk together, as one commit.
  prefs_.commit();
}

void World::tick_held_controls() {
  // Controls held down repeat their hold call once a frame, before the frame's ticks.
  for (auto& r : live_controls())
    if (Control* c = r.get(); c && c->held()) c->tick_hold();
}

std::vector<Ref<Control>> World::live_controls() const {
  std::vector<Ref<Control>> out;
  for (Control* c : controls_)
    if (!c->object().destroy_requested() && c->object().active_in_hierarchy()) out.emplace_back(c);
  return out;
}

void World::register_control(Control& c, bool attached) {
  // Erasing first keeps one entry per control: attaching twice moves it to the end of the list
  // instead of listing it twice.
  std::erase(controls_, &c);
  if (attached) controls_.push_back(&c);
}

void World::physics_tick() {
  in_physics_ = true;
  fixed_time_ += config_.fixed_step;
  run_starts();
  for_each_behaviour("fixed_update", fixed_updates_, [](Behaviour& b) { b.fixed_update(); });
  physics_sync_->before_step();
  physics_->step(config_.fixed_step);
  physics_sync_->after_step();
  deliver_trigger_events();
  in_physics_ = false;
}

void World::deliver_trigger_events() {
  for (const auto& e : physics_->events()) {
    Collider* a = physics_sync_->collider_of(e.a);
    Collider* b = physics_sync_->collider_of(e.b);
    if (!a || !b) continue;
    // Handlers may free objects at once (a scene loaded now): once anything has been
    // freed since the event began, each pointer is found again through its reference.
    const std::uint64_t frees_before = frees_;
    const Ref<Collider> ra(a), rb(b);
    const auto live = [&](Collider* c, const Ref<Collider>& r) { return frees_ == frees_before ? c : r.get(); };
    const unsigned hook = e.enter ? kTriggerEnterHook : kTriggerExitHook;
    auto deliver = [&](Collider* self, const Ref<Collider>& self_ref, Collider* other, const Ref<Collider>& other_ref) {
      Collider* s = live(self, self_ref);
      if (!s || !live(other, other_ref)) return;
      // Snapshot: handlers may add behaviours.
      std::vector<TriggerTarget>& targets = trigger_targets_;
      targets.clear();
      for (Behaviour* bh : s->object().trigger_behaviours_)
        if (bh->hooks_ & hook) targets.push_back({bh, Ref<Behaviour>(bh)});
      for (const TriggerTarget& t : targets) {
        Behaviour* bh = frees_ == frees_before ? t.behaviour : t.ref.get();
        Collider* oc = live(other, other_ref);
        if (!bh || !oc) continue;
        if (e.enter)
          guarded(bh, "on_trigger_enter", [&] { bh->on_trigger_enter(*oc); });
        else
          guarded(bh, "on_trigger_exit", [&] { bh->on_trigger_exit(*oc); });
      }
    };
    deliver(a, ra, b, rb);
    deliver(b, rb, a, ra);
  }
}

void World::list_trigger_behaviours(SceneObject& o) {
  o.trigger_behaviours_.clear();
  for (auto& c : o.components_)
    if (auto* bh = c->as_behaviour(); bh && bh->started_ && (bh->hooks_ & (kTriggerEnterHook | kTriggerExitHook)))
      o.trigger_behaviours_.push_back(bh);
}

void World::note_attached(Behaviour& b) {
  b.object_order_ = b.object().order_;
  b.attach_order_ = next_attach_order_++;
  pending_starts_.push_back({b.object_order_, b.attach_order_, b.handle()});
}

void World::note_started(Behaviour& b) {
  b.started_ = true;  // a failed start still counts as run
  b.hooks_ = b.frame_hooks();
  const Entry e{b.object_order_, b.attach_order_, b.handle()};
  if (b.hooks_ & kFixedUpdateHook) fixed_updates_.add(e);
  if (b.hooks_ & kUpdateHook) updates_.add(e);
  if (b.hooks_ & kLateUpdateHook) late_updates_.add(e);
  if (b.hooks_ & kGuiHook) guis_.add(e);
  if (b.hooks_ & (kTriggerEnterHook | kTriggerExitHook)) list_trigger_behaviours(b.object());
}

namespace {
Behaviour* behaviour_at(Handle h) { return static_cast<Behaviour*>(SlotTable::get(h)); }
}  // namespace

void World::run_starts() {
  if (!has_pending_starts_) return;
  // Starts run in the frame's order over the objects that exist when the pass begins.
  // Starting may create objects and behaviours: those on objects the pass has not reached
  // yet start in the same pass, the others in another pass straight after.
  for (bool again = true; again;) {
    again = false;
    has_pending_starts_ = false;
    const std::uint64_t boundary = next_object_order_;
    std::vector<Entry> round = std::move(pending_starts_);
    pending_starts_.clear();
    if (!std::is_sorted(round.begin(), round.end())) std::sort(round.begin(), round.end());
    std::vector<Entry> heap;  // added by this pass's starts, ahead of it
    const auto later = [](const Entry& a, const Entry& b) { return b < a; };
    std::vector<Entry> waiting;  // not startable in this pass
    std::size_t next = 0;
    while (next < round.size() || !heap.empty()) {
      Entry e;
      if (!heap.empty() && (next == round.size() || heap.front() < round[next])) {
        std::pop_heap(heap.begin(), heap.end(), later);
        e = heap.back();
        heap.pop_back();
      } else {
        e = round[next++];
      }
      Behaviour* b = behaviour_at(e.handle);
      if (!b || b->started_) continue;
      SceneObject& o = b->object();
      if (o.destroy_requested_ || b->destroy_requested()) continue;  // it never starts
      if (!o.in_world_ || !o.active_in_hierarchy()) {
        waiting.push_back(e);
        continue;
      }
      note_started(*b);
      guarded(b, "start", [b] { b->start(); });
      for (const Entry& added : pending_starts_) {
        if (added.object_order < boundary && e < added) {
          heap.push_back(added);
          std::push_heap(heap.begin(), heap.end(), later);
        } else {
          waiting.push_back(added);
        }
      }
      pending_starts_.clear();
    }
    pending_starts_ = std::move(waiting);
    if (has_pending_starts_) again = true;
  }
}

template <class F>
void World::for_each_behaviour(std::string_view hook, HookList& list, F&& call) {
  auto& entries = list.entries;
  if (!list.sorted) {
    std::sort(entries.begin(), entries.end());
    list.sorted = true;
  }
  // Hooks never start behaviours, so the list only shrinks here: the gone are dropped.
  std::size_t kept = 0;
  const std::size_t n = entries.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Entry e = entries[i];
    Behaviour* b = behaviour_at(e.handle);
    if (!b) continue;
    entries[kept++] = e;
    SceneObject& o = b->object();
    if (!o.in_world_ || o.destroy_requested_ || b->destroy_requested() || !o.active_in_hierarchy()) continue;
    guarded(b, hook, [&] { call(*b); });
  }
  entries.resize(kept);
}

void World::start_sequence(Behaviour& owner, Sequence seq) {
  if (!seq.valid()) return;
  auto& p = seq.promise();
  // The promise reads time through a plain function and an untyped pointer to this world.
  // Sequences must therefore not outlive the world, and the destructor clears them first.
  p.clock = [](void* w) { return static_cast<World*>(w)->time_precise(); };
  p.clock_owner = this;
  // The first step runs at once, up to its first wait.
  const bool ok = guarded(&owner, "sequence", [&] { seq.resume(); });
  // A sequence that failed, or that ended without reaching a wait, is not stored.
  if (ok && !seq.done()) sequences_.push_back({Ref<Behaviour>(&owner), std::move(seq)});
}

void World::run_sequences() {
  if (time_scale_ <= 0) return;  // waits count game time, which stands still
  // Sequences started during this pass lie beyond n and are first looked at in the next frame.
  // Each stored one is resumed at most once per frame, even if its next wait is already over.
  const std::size_t n = sequences_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Running& r = sequences_[i];
    Behaviour* owner = r.owner.get();
    // Whether the owner is active is not tested, so the sequences of a hidden object go on.
    if (!owner || owner->object().destroy_requested_ || r.sequence.done()) continue;
    // With resume_at at 2.0, a time_ of 1.9999995 already counts as due, so rounding does not cost
    // a sequence an extra frame.
    if (time_ + 1e-6 < r.sequence.promise().resume_at) continue;
    // resume() may start new sequences, which grows the vector: resume through a local.
    Sequence local = std::move(r.sequence);
    const bool ok = guarded(owner, "sequence", [&] { local.resume(); });
    // The slot is reached by index again because r may dangle once the vector has grown. After a
    // failure or the end, the slot keeps its moved-from sequence, and the sweep below relies on
    // done() being true for that.
    if (ok && !local.done()) sequences_[i].sequence = std::move(local);
  }
  std::erase_if(sequences_, [](const Running& r) { return !r.owner.alive() || r.sequence.done(); });
}

void World::run_gui() {
  if (!gui_) return;
  for_each_behaviour("on_gui", guis_, [](Behaviour& b) { b.on_gui(); });
}

// ---------------------------------------------------------------- failures and calls

void World::report_failure(Behaviour* b, std::string_view hook, const std::exception& e) {
  ++failures_;
  std::string cls = b ? std::string(b->kind()) : "engine";
  std::string obj = b ? b->object().path() : "";
  // The cast sees the real type because the exception is passed by reference; a copy into
  // std::exception would lose it.
  const bool null_ref = dynamic_cast<const NullReference*>(&e) != nullptr;
  const std::string what = e.what();
  // A null reference in hook open of a behaviour of kind Door on object Gate reads: NullReference
  // in Door.open on "Gate": followed by the exception's text.
  std::string line = std::string(null_ref ? "NullReference" : "Error") + " in " + cls + "." + std::string(hook) +
                     (obj.empty() ? "" : " on \"" + obj + "\"") + ": " + what;
  // One sink at most gets the line, with failure_sink going first. The trace event below is sent
  // in either case.
  if (failure_sink) failure_sink(line);
  else if (log_sink) log_sink(line);
  emit({{"event", "failure"},
        {"behaviour", cls},
        {"object", obj},
        {"hook", std::string(hook)},
        {"kind", null_ref ? "null reference" : "error"},
        {"what", what}});
}

bool World::call_op(const Ref<SceneObject>& target, std::string_view behaviour, std::string_view op,
                    const nlohmann::json& args) {
  const BehaviourClass* cls = BehaviourClasses::instance().find(behaviour);
  return call_op(target, behaviour, op, cls, cls ? cls->op(op) : nullptr, args);
}

// A call whose class and operation are already found (content compiled them), or null.
bool World::call_op(const Ref<SceneObject>& target, std::string_view behaviour, std::string_view op,
                    const BehaviourClass* cls, const OpInfo* info, const nlohmann::json& args) {
  const std::string hook = std::string(op);
  SceneObject* o = target.get();
  if (!o) {
    report_failure(nullptr, hook, NullReference("no object for the call of " + std::string(behaviour) + "." + hook));
    return false;
  }
  Behaviour* b = nullptr;
  // The first behaviour of that kind wins if the object has several. One that waits for removal is
  // passed over, so a replacement added in the same frame can take the call.
  for (auto& c : o->components_)
    if (auto* bh = c->as_behaviour(); bh && bh->kind() == behaviour && !bh->destroy_requested()) {
      b = bh;
      break;
    }
  if (!cls || !b) {
    report_failure(nullptr, hook,
                   NullReference("\"" + o->path() + "\" has no behaviour " + std::string(behaviour)));
    return false;
  }
  if (!info) {
    report_failure(b, hook, std::invalid_argument(std::string(behaviour) + " has no operation " + hook));
    return false;
  }
  return guarded(b, hook, [&] { info->call(*b, args); });
}

bool World::call_binding(const OpBinding& binding) {
  if (binding.empty()) return true;
  // A tag takes precedence over a path. The two searches differ: find_with_tag() returns active
  // objects only, while find_path() also finds hidden ones, so a binding that shows a hidden
  // object has to name it by path.
  Ref<SceneObject> target = binding.tag.empty() ? find_path(binding.object) : find_with_tag(binding.tag);
  bool ok = binding.op_info ? call_op(target, binding.behaviour, binding.op, binding.cls, binding.op_info, binding.args)
                            : call_op(target, binding.behaviour, binding.op, binding.args);
  // Each call of a list finds its own target when its turn comes: an earlier one may
  // have shown or hidden it.
  for (const OpBinding& next : binding.then) ok = call_binding(next) && ok;
  // False when any call of the list failed. The recursive call stands to the left of the && above,
  // so a failure does not keep the later calls from running.
  return ok;
}

void World::log(std::string_view line) {
  if (log_sink) log_sink(line);
  emit({{"event", "log"}, {"text", std::string(line)}});
}

void World::emit(nlohmann::json event) {
  if (!trace_.enabled()) return;
  event["frame"] = frame_;
  // Stamped with time_ and not time(), so an event sent from inside a physics tick carries the
  // game time of its frame.
  event["time"] = time_;
  trace_.emit(std::move(event));
}

void World::quit() {
  // Traced once, however often quit() is called. The flag stops nothing by itself: the running
  // frame goes on to its end, and the caller of step() has to look at quit_requested().
  if (!quit_requested_) emit({{"event", "quit"}});
  quit_requested_ = true;
  prefs_.commit();  // nothing the frame changed so far is left behind
}

RayHit World::raycast(vec3 origin, vec3 direction, float max_length, std::uint32_t layer_mask) const {
  RayHit out;
  const auto h = physics_->raycast(origin, direction, max_length, layer_mask);
  if (!h.hit) return out;
  out.hit = true;
  out.point = h.point;
  out.normal = h.normal;
  out.distance = h.distance;
  out.collider = Ref<Collider>(physics_sync_->collider_of(h.user));
  return out;
}

// ---------------------------------------------------------------- resources

Ref<Material> World::load_material(std::string_view path) {
  if (auto it = materials_.find(path); it != materials_.end()) return Ref<Material>(it->second.get());
  const nlohmann::json* data = scenes_.resource(path);
  if (!data || data->value("kind", "") != "material") return {};
  auto m = std::make_unique<Material>();
  m->path = std::string(path);
  m->sky = data->value("sky", "");
  if (auto f = data->find("floats"); f != data->end() && f->is_object())
    for (auto& [k, v] : f->items())
      if (v.is_number()) m->set_float(k, v.get<float>());
  Ref<Material> ref(m.get());
  materials_.emplace(std::string(path), std::move(m));
  return ref;
}

// ---------------------------------------------------------------- objects

bool World::at_object_limit(std::string_view what) {
  // Objects that wait for removal still count, since objects_ shrinks only when the destroy queue
  // is processed.
  if (objects_.size() < config_.max_live_objects) return false;
  if (!object_limit_reported_) {
    object_limit_reported_ = true;
    report_failure(nullptr, "instantiate",
                   std::length_error(std::to_string(objects_.size()) + " objects are alive, the most a world holds: " +
                                     std::string(what) + " and any further objects are not created"));
  }
  return true;
}

SceneObject& World::create_object(std::string name) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject& o = *objects_.back();
  enter_world(o);
  return o;
}

bool World::out_of_world(const Transform& child) { return !child.object().in_world_; }

void World::wake(Behaviour& b) {
  if (b.awoken_) return;
  b.awoken_ = true;
  guarded(&b, "awake", [&b] { b.awake(); });
}

void World::joined_live_object(Behaviour& b) {
  // Awake at once, active object or not, as for an object built inactive; the start waits
  // for a pass in which the object is active.
  wake(b);
  has_pending_starts_ = true;
}

void World::enter_world(SceneObject& root) {
  if (root.in_world_) return;
  const auto enter = [this](SceneObject& o) {
    o.in_world_ = true;
    // An on_attach may attach more (the list may move): those join in attach() itself, so
    // only the ones there before are joined here, by index.
    for (std::size_t k = 0, n = o.components_.size(); k < n; ++k) o.components_[k]->on_attach();
    // Awake may attach more: those wake in attach() itself, and this loop skips them.
    for (std::size_t k = 0; k < o.components_.size(); ++k)
      if (auto* b = o.components_[k]->as_behaviour()) wake(*b);
    if (!o.tag_.empty()) tag_join(o);
  };
  enter(root);
  // Most objects made at run time stand alone: the walk below is for their children.
  std::vector<SceneObject*> stack;
  for (Transform* child : root.transform().children()) stack.push_back(&child->object());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->in_world_) continue;
    enter(*o);
    for (Transform* child : o->transform().children()) stack.push_back(&child->object());
  }
  has_pending_starts_ = true;
}

// The object is owned from here on, but the hook loops and the searches by name or path ignore it
// until enter_world() sets in_world_.
SceneObject& World::adopt(std::unique_ptr<SceneObject> o) {
  objects_.push_back(std::move(o));
  return *objects_.back();
}

Ref<SceneObject> World::instantiate(const Template& t, vec3 position, quat rotation) {
  if (!t) throw MissingTemplate("empty template reference" + (t.name.empty() ? std::string() : " \"" + t.name + "\""));
  if (at_object_limit("template \"" + t.name + "\"")) return {};
  SceneObject& root = scenes_.build_template(*this, t);
  root.transform().set_position(position);
  root.transform().set_rotation(rotation);
  enter_world(root);
  emit({{"event", "create"}, {"name", root.name()}, {"template", t.name}, {"position", vec3_json(position)}});
  return Ref<SceneObject>(&root);
}

void World::mark_destroyed(SceneObject& o) {
  if (o.destroy_requested_) return;
  o.destroy_requested_ = true;
  // The whole subtree is marked at once, so its hooks stop in the current frame. Only the top
  // object goes into the queue; destroy_now() finds the children through it.
  for (Transform* c : o.transform().children()) mark_destroyed(c->object());
}

void World::destroy(SceneObject& o) {
  if (o.destroy_requested_) return;
  mark_destroyed(o);
  destroy_queue_.emplace_back(&o);
}

void World::destroy(SceneObject& o, float delay) {
  if (delay <= 0) return destroy(o);
  // Due times are in game time: a delay of 1.5 asked for at 10.0 falls due at 11.5, and no delay
  // runs down while the time scale is 0.
  delayed_destroys_.push_back({Ref<SceneObject>(&o), time_ + delay});
}

void World::destroy(Component& c) {
  if (c.destroy_requested_) return;
  c.destroy_requested_ = true;
  component_destroy_queue_.emplace_back(&c);
}

void World::dont_destroy_on_load(SceneObject& o) {
  SceneObject* root = &o;
  while (root->transform().parent()) root = &root->transform().parent()->object();
  // The mark goes on the root because a scene load tests only objects without a parent. It is not
  // carried along if the object later moves under another root.
  root->survives_loads_ = true;
}

void World::register_tag(SceneObject& o, const std::string& old_tag) {
  if (!o.in_world_) return;
  if (!old_tag.empty()) tag_leave(o, old_tag);
  if (!o.tag_.empty()) tag_join(o);
}

void World::tag_join(SceneObject& o) {
  Tagged& t = tags_[o.tag_];
  o.tag_slot_ = t.objects.size();
  t.objects.push_back(&o);
}

void World::tag_leave(SceneObject& o, const std::string& tag) {
  auto it = tags_.find(tag);
  if (it == tags_.end()) return;
  Tagged& t = it->second;
  if (o.tag_slot_ >= t.objects.size() || t.objects[o.tag_slot_] != &o) return;
  t.objects[o.tag_slot_] = nullptr;
  if (++t.gaps * 2 < t.objects.size()) return;
  std::size_t kept = 0;
  for (SceneObject* other : t.objects)
    if (other) {
      other->tag_slot_ = kept;
      t.objects[kept++] = other;
    }
  t.objects.resize(kept);
  t.gaps = 0;
}

Ref<SceneObject> World::find_with_tag(std::string_view tag) const {
  auto it = tags_.find(std::string(tag));
  if (it == tags_.end()) return {};
  for (SceneObject* o : it->second.objects)
    if (o && o->active_in_hierarchy()) return Ref<SceneObject>(o);
  return {};
}

Ref<SceneObject> World::find(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->in_world_ && o->name() == name && o->active_in_hierarchy()) return Ref<SceneObject>(o.get());
  return {};
}

Ref<SceneObject> World::find_path(std::string_view path) const {
  for (const auto& o : objects_)
    if (o->in_world_ && o->has_path(path)) return Ref<SceneObject>(o.get());
  return {};
}

void World::process_destroy_queue() {
  // A scene loaded at once from a hook below would free the objects this pass is walking:
  // it waits for the outermost removal to finish (or, inside a load, for that load).
  ++removals_;
  struct Done {
    World& w;
    ~Done() {
      if (--w.removals_ > 0 || w.loading_ || w.waiting_load_ < 0) return;
      try {
        w.run_waiting_loads();
      } catch (const std::exception& e) {
        w.report_failure(nullptr, "load_scene_now", e);
      }
    }
  } done{*this};
  // Delayed destroys that have come due join this frame's removals.
  std::erase_if(delayed_destroys_, [this](const Delayed& d) {
    SceneObject* o = d.object.get();
    if (!o) return true;
    if (time_ + 1e-6 < d.due) return false;
    destroy(*o);
    return true;
  });

  for (auto& rc : component_destroy_queue_) {
    Component* c = rc.get();
    if (!c) continue;
    SceneObject& o = c->object();
    Behaviour* b = c->as_behaviour();
    if (b) guarded(b, "on_destroy", [b] { b->on_destroy(); });
    c->on_detach();
    const bool took_triggers = b && std::find(o.trigger_behaviours_.begin(), o.trigger_behaviours_.end(), b) != o.trigger_behaviours_.end();
    ++frees_;
    std::erase_if(o.components_, [c](const auto& p) { return p.get() == c; });
    if (took_triggers) list_trigger_behaviours(o);
  }
  component_destroy_queue_.clear();

  if (destroy_queue_.empty()) return;
  auto queue = std::move(destroy_queue_);
  destroy_queue_.clear();
  // Each queued tree leaves the frame loop; then each parent that had some of them lets go
  // of all of its leavers in one pass, however many of its children went this frame.
  std::vector<Transform*> parents;
  leavers_.clear();
  leavers_irregular_ = leaving_passes_ > 0;
  ++leaving_passes_;
  for (auto& r : queue) {
    SceneObject* o = r.get();
    if (!o) continue;
    if (!o->in_world_) {  // gone with an object above it, or never in the world
      leavers_irregular_ |= !o->left_world_;
      continue;
    }
    leave_world(*o);
    if (Transform* p = o->transform().parent()) parents.push_back(p);
  }
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  for (Transform* p : parents) p->release_children(out_of_world);
  if (--leaving_passes_ > 0) leavers_irregular_ = true;  // the outer pass's leavers are not all listed
  ++frees_;
  erase_leavers();
}

// The objects are kept in the order of their making, so each leaver is found by a search
// and the list closes up from the first of them, without a look at every object. Freed in
// the order a removal over the whole list would free them. An object that was never in the
// world but goes too (destroyed as it was built) sends it back to that removal.
void World::erase_leavers() {
  const auto gone = [](const std::unique_ptr<SceneObject>& p) { return p->destroy_requested_ && !p->in_world_; };
  std::vector<std::size_t>& places = leaver_places_;
  places.clear();
  for (SceneObject* o : leavers_) {
    if (leavers_irregular_) break;
    const auto it = std::lower_bound(objects_.begin(), objects_.end(), o->order_,
                                     [](const std::unique_ptr<SceneObject>& p, std::uint64_t order) { return p->order_ < order; });
    if (it == objects_.end() || it->get() != o) leavers_irregular_ = true;
    else places.push_back(static_cast<std::size_t>(it - objects_.begin()));
  }
  if (leavers_irregular_) {
    std::erase_if(objects_, gone);
    return;
  }
  if (places.empty()) return;
  std::sort(places.begin(), places.end());
  std::size_t out = places.front(), next = 0;
  for (std::size_t i = places.front(); i < objects_.size(); ++i) {
    if (next < places.size() && places[next] == i) {
      ++next;
      continue;
    }
    objects_[out++] = std::move(objects_[i]);
  }
  objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(out), objects_.end());
}

void World::leave_world(SceneObject& o) {
  // Children first, then the object itself. The children that left let go of it together,
  // once all have left: one pass over its list, however many there are.
  if (!o.transform().children().empty()) {
    const std::vector<Transform*> children = o.transform().children();
    for (Transform* c : children) leave_world(c->object());
    o.transform().release_children(out_of_world);
  }
  if (!o.in_world_) {
    leavers_irregular_ |= !o.left_world_;
    return;
  }
  for (auto& c : o.components_)
    if (auto* b = c->as_behaviour()) guarded(b, "on_destroy", [b] { b->on_destroy(); });
  for (auto& c : o.components_) c->on_detach();
  if (!o.tag_.empty()) tag_leave(o, o.tag_);
  o.in_world_ = false;
  o.left_world_ = true;
  o.destroy_requested_ = true;
  leavers_.push_back(&o);
  emit({{"event", "destroy"}, {"name", o.name()}});
}

// ---------------------------------------------------------------- scenes

int World::resolve_scene(std::string_view name) const { return scenes_.scene_index(name); }

void World::load_scene(std::string_view name) {
  const int index = resolve_scene(name);
  if (index < 0) {
    report_failure(nullptr, "load_scene", std::invalid_argument("no scene named \"" + std::string(name) + "\" in the build order"));
    return;
  }
  // Only noted here. Of several valid requests in one frame the last one counts, and an unknown
  // name leaves an earlier request in place.
  requested_scene_ = index;
}

void World::load_scene(int build_index) {
  if (build_index < 0 || build_index >= static_cast<int>(scenes_.build_order().size())) {
    report_failure(nullptr, "load_scene",
                   std::invalid_argument("no scene at build index " + std::to_string(build_index)));
    return;
  }
  requested_scene_ = build_index;
}

void World::process_scene_request() {
  if (requested_scene_ < 0) return;
  // Cleared before the load, so a load_scene() called while the new scene is being built is kept
  // for the next frame.
  const int index = std::exchange(requested_scene_, -1);
  // The old scene as it stands at the end of its last frame, for whoever wants to keep a
  // picture of it (the window holds it on screen for a moment).
  if (before_scene_change) before_scene_change(*this);
  // A failed load is reported and does not leave step(). If building the scene is what failed, the
  // old scene has already gone by then.
  try {
    load_scene_now(index);
  } catch (const std::exception& e) {
    report_failure(nullptr, "load_scene", e);
  }
}

void World::load_scene_now(std::string_view name) {
  const int index = resolve_scene(name);
  if (index < 0) throw LoadError("no scene named \"" + std::string(name) + "\" in the build order");
  load_scene_now(index);
}

void World::load_scene_now(int build_index) {
  if (build_index < 0 || build_index >= static_cast<int>(scenes_.build_order().size()))
    throw LoadError("no scene at build index " + std::to_string(build_index));
  waiting_load_ = build_index;
  if (removals_ > 0 || loading_) return;  // loads once that is done
  run_waiting_loads();
}

void World::run_waiting_loads() {
  loading_ = true;
  // A load that fails takes with it whatever was asked during it.
  struct Done {
    World& w;
    ~Done() {
      w.loading_ = false;
      if (std::uncaught_exceptions() > 0) w.waiting_load_ = -1;
    }
  } done{*this};
  while (waiting_load_ >= 0) {
    const int build_index = std::exchange(waiting_load_, -1);
    const std::string name = scenes_.build_order()[static_cast<std::size_t>(build_index)];
    // Everything but the survivors leaves with the old scene.
    for (auto& o : objects_)
      if (o->in_world_ && !o->destroy_requested_ && !o->transform().parent() && !o->survives_loads_) destroy(*o);
    process_destroy_queue();
    delayed_destroys_.clear();
    scene_name_ = name;
    scene_index_ = build_index;
    scene_loaded_at_ = time_;
    scenes_.build_scene(*this, name);
    emit({{"event", "scene"}, {"name", name}, {"index", build_index}});
  }
}

}  // namespace sf
