/*
 * Simulates an advertising network on a timer. An advert's load or show call goes to the AdService
 * singleton, which queues the answers by due time, and pump() moves the clock on and hands out
 * what is due. Each delivery first changes the advert's own flags and then runs the handlers
 * subscribed to that event. The session generation and the load and show epochs decide whether a
 * queued event still counts, so outdated entries can stay in the queue and are dropped on arrival.
 * In script mode loads and shows queue nothing, and inject() delivers events directly.
 */
#include "engine/ads/ad_service.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace sf::ads {
namespace {

// Frame times summed in doubles drift by a few ulps; an event due at 1.5 s must still
// arrive after ninety 1/60 s frames.
constexpr double kTimeSlack = 1e-9;

// Ids are never reused, not even across sessions, so a stale id held by some
// behaviour can never remove somebody else's subscription.
SubscriptionId next_subscription_id() {
  // One counter serves all adverts. The first id handed out is 1, so 0 never names a subscription.
  static SubscriptionId last = 0;
  return ++last;
}

// Read in both directions, by to_string() and ad_event_from_string(). The error text in the latter
// lists the names by hand, so a new row has to be added there too.
constexpr std::array<std::pair<AdEvent, const char*>, 7> kEventNames = {{
    {AdEvent::Loaded, "loaded"},
    {AdEvent::FailedToLoad, "failed"},
    {AdEvent::Opening, "opened"},
    {AdEvent::Started, "started"},
    {AdEvent::Rewarded, "rewarded"},
    {AdEvent::Closed, "closed"},
    {AdEvent::LeavingApplication, "left"},
}};

}  // namespace

const char* to_string(AdEvent event) {
  for (const auto& [value, name] : kEventNames)
    if (value == event) return name;
  return "unknown";
}

AdEvent ad_event_from_string(std::string_view name) {
  for (const auto& [value, known] : kEventNames)
    if (name == known) return value;
  throw std::runtime_error("unknown advert event \"" + std::string(name) +
                           "\" (expected loaded, failed, opened, started, rewarded, closed or left)");
}

// ---------------------------------------------------------------------------------------
// Advert

Advert::Advert(Kind kind, std::string unit_id, std::uint64_t generation)
    : kind_(kind), unit_id_(std::move(unit_id)), generation_(generation) {}

// The record is shared, not stored by value, so that a snapshot taken by deliver() can still read
// its active flag after unsubscribe() has erased it from the list.
SubscriptionId Advert::subscribe(AdEvent event, Handler handler) {
  const SubscriptionId id = next_subscription_id();
  subscriptions_.push_back(std::make_shared<Subscription>(Subscription{id, event, std::move(handler)}));
  return id;
}

void Advert::unsubscribe(SubscriptionId id) {
  auto found = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                            [id](const auto& subscription) { return subscription->id == id; });
  if (found == subscriptions_.end()) return;
  (*found)->active = false;  // a delivery in progress holds a snapshot and checks this
  subscriptions_.erase(found);
}

void Advert::show() { AdService::instance().show_requested(*this); }

void Advert::start_load() { AdService::instance().load_requested(*this); }

void Advert::deliver(AdEvent event, const AdEventArgs& args) {
  // Handlers may subscribe, unsubscribe, load or show while we iterate, so walk a snapshot
  // and skip whatever was unsubscribed in the meantime.
  std::vector<std::shared_ptr<Subscription>> snapshot;
  // A handler subscribed during this delivery is not in the snapshot, so it first hears the next
  // event.
  for (const auto& subscription : subscriptions_)
    if (subscription->event == event) snapshot.push_back(subscription);
  for (const auto& subscription : snapshot)
    if (subscription->active && subscription->handler) subscription->handler(args);
}

// deliver_to() calls this before any handler runs, so a handler that asks is_loaded() sees the
// state after the event.
void Advert::apply_state_change(AdEvent event) {
  switch (event) {
    case AdEvent::Loaded:
      loaded_ = true;
      if (kind_ == Kind::Banner) visible_ = true;  // banners go on screen as soon as they load
      break;
    // A failed reload also takes down a banner that was already on screen.
    case AdEvent::FailedToLoad:
      loaded_ = false;
      visible_ = false;
      break;
    // start_full_screen() has already cleared the flag for a normal showing; this covers an
    // Opening that comes through inject(). A banner stays loaded.
    case AdEvent::Opening:
      if (kind_ != Kind::Banner) loaded_ = false;
      break;
    default:
      break;
  }
}

// destroyed_ makes this final: loading, showing and delivery each check it, so events still queued
// for the banner are dropped.
void Advert::take_down() {
  destroyed_ = true;
  loaded_ = false;
  visible_ = false;
}

// Needed for the rewarded video, the one advert object that outlives a session. Clearing the
// active flags stops a delivery that is still walking its snapshot. The epochs are bumped, not
// zeroed, because 0 in a pending event means that the epoch is not checked.
void Advert::forget_everything() {
  for (auto& subscription : subscriptions_) subscription->active = false;
  subscriptions_.clear();
  unit_id_.clear();
  loaded_ = false;
  destroyed_ = false;
  visible_ = false;
  ++load_epoch_;
  ++show_epoch_;
}

RewardedVideo::RewardedVideo(std::uint64_t generation) : Advert(Kind::Rewarded, "", generation) {}

void RewardedVideo::load(const AdRequest&, const std::string& unit_id) {
  set_unit_id(unit_id);
  start_load();
}

Interstitial::Interstitial(std::string unit_id, std::uint64_t generation)
    : Advert(Kind::Interstitial, std::move(unit_id), generation) {}

void Interstitial::load(const AdRequest&) { start_load(); }

BannerView::BannerView(std::string unit_id, BannerSize size, BannerPosition position,
                       std::uint64_t generation)
    : Advert(Kind::Banner, std::move(unit_id), generation), size_(size), position_(position) {}

void BannerView::load(const AdRequest&) { start_load(); }

void BannerView::destroy() { take_down(); }

// ---------------------------------------------------------------------------------------
// AdService

AdService::AdService() : rewarded_(new RewardedVideo(generation_)) {}

AdService& AdService::instance() {
  static AdService service;
  return service;
}

// Takes effect for later requests only: queued events keep their due times and the current showing
// keeps its duration. skip_after is the exception, since showing() reads it afresh.
void AdService::configure(const AdSettings& settings) { settings_ = settings; }

// deliver() recognises a completion by its callback being set, so an empty function is replaced by
// one that does nothing.
void AdService::initialize(std::function<void()> on_complete) {
  PendingEvent completion;
  completion.callback = on_complete ? std::move(on_complete) : [] {};
  schedule(now_, std::move(completion));
}

// The service keeps only a weak reference, so the game owns the advert. Once the game lets go of
// it, its queued events are dropped.
std::shared_ptr<Interstitial> AdService::create_interstitial(const std::string& unit_id) {
  std::shared_ptr<Interstitial> advert(new Interstitial(unit_id, generation_));
  newest_interstitial_ = advert;
  return advert;
}

std::shared_ptr<BannerView> AdService::create_banner(const std::string& unit_id, BannerSize size,
                                                     BannerPosition position) {
  std::shared_ptr<BannerView> advert(new BannerView(unit_id, size, position, generation_));
  newest_banner_ = advert;
  return advert;
}

void AdService::pump(double real_dt) {
  if (real_dt > 0) now_ += real_dt;  // also drops NaN
  // Anything scheduled from here on (by handlers) waits for the next pump, so a handler
  // that reloads and reshows on every event cannot spin this loop forever.
  const std::uint64_t scheduled_before = next_sequence_;
  for (;;) {
    // The search starts afresh each round because a handler may add to the queue or clear it. The
    // map is sorted by due time, so if the first entry from before this call is not due yet, none
    // of the later ones is.
    auto due = std::find_if(queue_.begin(), queue_.end(), [&](const auto& entry) {
      return entry.first.second < scheduled_before;
    });
    if (due == queue_.end() || due->first.first > now_ + kTimeSlack) return;
    // Moved out and erased before delivery, since a handler that calls start_session() would
    // otherwise destroy the event being delivered.
    PendingEvent pending = std::move(due->second);
    queue_.erase(due);
    deliver(pending);
  }
}

AdService::Showing AdService::showing() const {
  Showing result;
  const auto advert = showing_.advert.lock();
  if (!showing_active_ || !advert) return result;
  result.active = true;
  result.rewarded = advert->kind() == Advert::Kind::Rewarded;
  result.duration = showing_.duration;
  result.elapsed = showing_elapsed();
  // Rewarded videos can always be abandoned (forfeiting the reward); interstitials make the
  // player sit through the first seconds.
  result.can_skip = result.rewarded || result.elapsed + kTimeSlack >= settings_.skip_after;
  result.unit_id = advert->unit_id();
  return result;
}

// A refusal at 10 s gives a text until the clock reaches 13 s. The initial -1e300 makes the
// difference huge, which means no notice.
std::string AdService::notice() const {
  if (now_ - declined_at_ >= kNoticeSeconds - kTimeSlack) return {};
  return declined_while_loading_ ? kNoVideoYet : kNoVideo;
}

void AdService::video_unavailable() {
  declined_at_ = now_;
  // Recorded at the moment of asking, so the text does not change if the load finishes while the
  // notice is up.
  declined_while_loading_ = load_on_its_way(*rewarded_);
}

void AdService::skip_or_close() {
  const Showing current = showing();
  if (!current.active) {
    // showing() also reports inactive when the advert object is gone. Clearing the flag then lets
    // the next full-screen advert start.
    showing_active_ = false;
    return;
  }
  if (!current.can_skip) return;
  const auto advert = showing_.advert.lock();
  showing_active_ = false;
  ++advert->show_epoch_;  // the pending Rewarded and Closed of the full showing are void now
  note(std::string(kind_name(advert->kind())) + " " + advert->unit_id() + ": closed by the player");
  // This Closed carries no show epoch, so the bump above does not void it. If the showing had
  // epoch 1, its queued Rewarded and Closed carry 1, the advert now has 2, and only this one
  // arrives, at the next pump.
  if (!settings_.scripted()) schedule_for(*advert, now_, AdEvent::Closed);
}

void AdService::inject(const std::string& advert_kind, AdEvent event, const AdEventArgs& args) {
  std::shared_ptr<Advert> target;
  if (advert_kind == "rewarded")
    target = rewarded_;
  else if (advert_kind == "interstitial")
    target = newest_interstitial_.lock();
  else if (advert_kind == "banner")
    target = newest_banner_.lock();
  else
    throw std::runtime_error("unknown advert kind \"" + advert_kind +
                             "\" (expected rewarded, interstitial or banner)");
  if (!target) throw std::runtime_error("cannot deliver \"" + std::string(to_string(event)) +
                                        "\": the game has not created any " + advert_kind + " advert");
  // Skips the queue and the epoch checks: the handlers run before inject() returns.
  deliver_to(*target, event, args);
}

void AdService::start_session(const AdSettings& settings) {
  // Cuts off every advert made earlier, since belongs_here() compares generations. The rewarded
  // video is stamped with the new number below because its address must stay the same.
  ++generation_;
  settings_ = settings;
  now_ = 0;
  // next_sequence_ is deliberately left running: if a handler starts the session inside pump(),
  // what it schedules afterwards still waits for the next pump.
  queue_.clear();
  rewarded_->forget_everything();
  rewarded_->generation_ = generation_;
  newest_interstitial_.reset();
  newest_banner_.reset();
  showing_ = CurrentShowing{};
  showing_active_ = false;
  declined_at_ = -1e300;
  log = nullptr;
}

bool AdService::belongs_here(const Advert& advert) const { return advert.generation_ == generation_; }

// loaded_ is left alone, so an advert that is already loaded can still be shown while a reload is
// under way.
void AdService::load_requested(Advert& advert) {
  if (!belongs_here(advert) || advert.destroyed_) return;
  ++advert.load_epoch_;  // a load still in flight will not answer any more
  note(std::string(kind_name(advert.kind())) + " " + advert.unit_id() + ": load requested");
  if (settings_.scripted()) return;
  if (settings_.fail_loads)
    schedule_for(advert, now_ + settings_.load_delay, AdEvent::FailedToLoad,
                 AdEventArgs{settings_.fail_message, "", 0});
  else
    schedule_for(advert, now_ + settings_.load_delay, AdEvent::Loaded);
}

void AdService::show_requested(Advert& advert) {
  if (!belongs_here(advert) || advert.destroyed_) return;
  const std::string name = std::string(kind_name(advert.kind())) + " " + advert.unit_id();
  if (!advert.loaded_) {
    note(name + ": show ignored, not loaded");
    if (advert.kind() == Advert::Kind::Rewarded) video_unavailable();
    return;
  }
  // Showing a banner only makes it visible; it queues no events and does not occupy the full
  // screen.
  if (advert.kind() == Advert::Kind::Banner) {
    advert.visible_ = true;
    return;
  }
  // The refused advert stays loaded and can be shown later without another load.
  if (showing_active_) {
    note(name + ": show ignored, another advert is on screen");
    return;
  }
  start_full_screen(advert);
}

void AdService::start_full_screen(Advert& advert) {
  const bool rewarded = advert.kind() == Advert::Kind::Rewarded;
  // Cleared now, not when Opening arrives, so a second show() before the next pump finds nothing
  // loaded.
  advert.loaded_ = false;
  ++advert.show_epoch_;
  showing_active_ = true;
  declined_at_ = -1e300;
  showing_ = CurrentShowing{advert.weak_from_this(), now_,
                            rewarded ? settings_.video_duration : settings_.interstitial_duration};
  note(std::string(kind_name(advert.kind())) + " " + advert.unit_id() + ": showing");
  // In script mode the showing lasts until a Closed is injected or the player closes it.
  if (settings_.scripted()) return;

  schedule_for(advert, now_, AdEvent::Opening);
  if (rewarded) schedule_for(advert, now_, AdEvent::Started);
  // The end of the showing is voided by skip_or_close(), so only these two carry the epoch.
  const double end = now_ + showing_.duration;
  PendingEvent finish{advert.weak_from_this(), AdEvent::Closed, {}, 0, advert.show_epoch_, {}};
  if (rewarded) {
    PendingEvent reward = finish;
    reward.event = AdEvent::Rewarded;
    reward.args = AdEventArgs{"", settings_.reward_type, settings_.reward_amount};
    schedule(end, std::move(reward));
  }
  // Queued after the reward with the same due time, so the higher sequence number puts it second.
  // A 5 s video shown at 10 s has both due at 15 s, and Rewarded arrives before Closed.
  schedule(end, std::move(finish));
}

// The sequence number makes every key unique, so emplace() never drops an event, and events due at
// the same time come out in the order they were scheduled.
void AdService::schedule(double due, PendingEvent event) {
  queue_.emplace(QueueKey{due, next_sequence_++}, std::move(event));
}

void AdService::schedule_for(Advert& advert, double due, AdEvent event, AdEventArgs args) {
  // Loads carry the load epoch so that only the newest load of an advert answers.
  const bool is_load_answer = event == AdEvent::Loaded || event == AdEvent::FailedToLoad;
  schedule(due, PendingEvent{advert.weak_from_this(), event, std::move(args),
                             is_load_answer ? advert.load_epoch_ : 0, 0, {}});
}

bool AdService::still_current(const PendingEvent& pending) const {
  const auto advert = pending.target.lock();
  if (!advert || !belongs_here(*advert) || advert->destroyed_) return false;
  // Epochs are bumped before use, so a real one is at least 1 and 0 can mean "not checked". After
  // two quick loads the first answer carries 1 against the advert's 2 and is dropped.
  if (pending.load_epoch != 0 && pending.load_epoch != advert->load_epoch_) return false;
  if (pending.show_epoch != 0 && pending.show_epoch != advert->show_epoch_) return false;
  return true;
}

void AdService::deliver(const PendingEvent& pending) {
  if (pending.callback) {
    pending.callback();
    return;
  }
  if (!still_current(pending)) return;
  // Keep the advert alive even if a handler drops the game's last reference to it.
  const auto advert = pending.target.lock();
  deliver_to(*advert, pending.event, pending.args);
}

void AdService::deliver_to(Advert& advert, AdEvent event, const AdEventArgs& args) {
  // Checked again here because inject() arrives without passing still_current().
  if (!belongs_here(advert) || advert.destroyed_) return;
  advert.apply_state_change(event);
  // The screen is freed before the handlers run, so a Closed handler can show another loaded
  // advert at once. A Closed for an advert that is not on screen leaves the showing alone.
  if (event == AdEvent::Closed && is_showing(advert)) showing_active_ = false;
  note(std::string(kind_name(advert.kind())) + " " + advert.unit_id() + ": " + to_string(event));
  advert.deliver(event, args);
}

bool AdService::is_showing(const Advert& advert) const {
  return showing_active_ && showing_.advert.lock().get() == &advert;
}

// Counts only the answer to the newest load, whether it will be Loaded or FailedToLoad. Answers to
// superseded loads may still be queued but do not count.
bool AdService::load_on_its_way(const Advert& advert) const {
  return std::any_of(queue_.begin(), queue_.end(), [&](const auto& entry) {
    const PendingEvent& e = entry.second;
    return e.target.lock().get() == &advert && e.load_epoch == advert.load_epoch_ &&
           (e.event == AdEvent::Loaded || e.event == AdEvent::FailedToLoad);
  });
}

double AdService::showing_elapsed() const {
  // A frame can step past the end before Closed is delivered: 5.01 s into a 5 s video reads as 5.
  return std::clamp(now_ - showing_.started_at, 0.0, showing_.duration);
}

void AdService::note(const std::string& message) const {
  if (log) log(message);
}

const char* AdService::kind_name(Advert::Kind kind) {
  switch (kind) {
    case Advert::Kind::Rewarded:
      return "rewarded";
    case Advert::Kind::Interstitial:
      return "interstitial";
    case Advert::Kind::Banner:
      return "banner";
  }
  return "advert";
}

}  // namespace sf::ads
