#pragma once
// The advertising service the game's advert behaviours talk to. There is no real
// advertising SDK behind it: a simulated network of our own answers loads and plays
// adverts on a timer (or, in "script" mode, only the headless runner's injected events
// happen), so every advert path of the game can be played and tested offline.
//
// Threading: everything here belongs to the main thread. Events are never delivered from
// inside load()/show(); they wait in a queue and are handed out in pump(), which the main
// loop calls once per frame, so handlers may freely touch game state.
#include "engine/ads/ad_settings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sf::ads {

enum class AdEvent { Loaded, FailedToLoad, Opening, Started, Rewarded, Closed, LeavingApplication };

// Script names: "loaded", "failed", "opened", "started", "rewarded", "closed", "left".
const char* to_string(AdEvent event);
// Throws std::runtime_error on a name that is not one of the above.
AdEvent ad_event_from_string(std::string_view name);

struct AdEventArgs {
  std::string message;  // why a load failed
  std::string reward_type;
  double reward_amount = 0;
};

using Handler = std::function<void(const AdEventArgs&)>;
using SubscriptionId = std::uint64_t;

// The targeting options of a request. The game only ever sends a default request.
struct AdRequest {};

enum class BannerSize { SmartBanner };
enum class BannerPosition { Bottom };

class AdService;

// What the three kinds of advert have in common: subscriptions, the loaded state and show().
class Advert : public std::enable_shared_from_this<Advert> {
 public:
  enum class Kind { Rewarded, Interstitial, Banner };

  virtual ~Advert() = default;
  Advert(const Advert&) = delete;
  Advert& operator=(const Advert&) = delete;

  // Handlers of one event run in the order they subscribed. Subscribing the same handler
  // twice makes it run twice; each subscription has its own id.
  SubscriptionId subscribe(AdEvent event, Handler handler);
  // Unknown or already removed ids are ignored. A handler removed while an event is being
  // delivered is not called for the rest of that delivery.
  void unsubscribe(SubscriptionId id);

  bool is_loaded() const { return loaded_; }
  // Does nothing unless the advert is loaded. A full-screen advert stops being loaded once
  // shown: it has to be loaded again before the next showing.
  void show();
  const std::string& unit_id() const { return unit_id_; }
  Kind kind() const { return kind_; }

 protected:
  Advert(Kind kind, std::string unit_id, std::uint64_t generation);
  void start_load();
  void set_unit_id(std::string unit_id) { unit_id_ = std::move(unit_id); }
  void take_down();
  bool visible() const { return visible_; }

 private:
  friend class AdService;
  struct Subscription {
    SubscriptionId id;
    AdEvent event;
    Handler handler;
    bool active = true;
  };

  void deliver(AdEvent event, const AdEventArgs& args);
  void apply_state_change(AdEvent event);
  void forget_everything();

  Kind kind_;
  std::string unit_id_;
  std::uint64_t generation_;  // the service generation this advert belongs to
  std::vector<std::shared_ptr<Subscription>> subscriptions_;
  bool loaded_ = false;
  bool destroyed_ = false;
  bool visible_ = false;         // banners only
  std::uint64_t load_epoch_ = 0;  // bumped by every load, so a restarted load answers once
  std::uint64_t show_epoch_ = 0;  // bumped by every showing and by closing one early
};

class RewardedVideo : public Advert {
 public:
  void load(const AdRequest& request, const std::string& unit_id);

 private:
  friend class AdService;
  explicit RewardedVideo(std::uint64_t generation);
};

class Interstitial : public Advert {
 public:
  void load(const AdRequest& request);

 private:
  friend class AdService;
  Interstitial(std::string unit_id, std::uint64_t generation);
};

class BannerView : public Advert {
 public:
  void load(const AdRequest& request);
  // Takes the banner off screen for good: it delivers no further events and cannot be
  // loaded again.
  void destroy();
  bool is_visible() const { return visible(); }
  BannerSize size() const { return size_; }
  BannerPosition position() const { return position_; }

 private:
  friend class AdService;
  BannerView(std::string unit_id, BannerSize size, BannerPosition position, std::uint64_t generation);
  BannerSize size_;
  BannerPosition position_;
};

class AdService {
 public:
  static AdService& instance();

  void configure(const AdSettings& settings);
  const AdSettings& settings() const { return settings_; }

  // on_complete runs inside the next pump(), never inside this call.
  void initialize(std::function<void()> on_complete);

  // The one rewarded-video object of the process; its address never changes.
  RewardedVideo& rewarded_video() { return *rewarded_; }
  std::shared_ptr<Interstitial> create_interstitial(const std::string& unit_id);
  std::shared_ptr<BannerView> create_banner(const std::string& unit_id, BannerSize size,
                                            BannerPosition position);

  // Called once per frame with real (unscaled) seconds: moves the simulated network's
  // clock on and delivers every event that has become due, in order, on the calling thread.
  // Events caused by handlers during this call wait for the next pump.
  void pump(double real_dt);

  // The full-screen advert currently on screen, for the window overlay and the runner.
  struct Showing {
    bool active = false;
    bool rewarded = false;
    double elapsed = 0;
    double duration = 0;
    bool can_skip = false;
    std::string unit_id;
  };
  Showing showing() const;

  // What the window tells the player for a few seconds (of the service's clock) after a
  // rewarded video was asked for and none had loaded: kNoVideoYet while a load is still on
  // its way, kNoVideo when none is; empty otherwise, and once a video shows.
  static constexpr const char* kNoVideoYet = "No video yet: try again in a moment";
  static constexpr const char* kNoVideo = "No video to watch right now";
  static constexpr double kNoticeSeconds = 3;
  std::string notice() const;
  // The player asked for the rewarded video and none had loaded (show() of an unloaded
  // rewarded video says the same).
  void video_unavailable();

  // The player's close/skip control. A rewarded video closed before its end earns nothing;
  // an interstitial ignores the control until skip_after seconds have passed.
  void skip_or_close();

  // Delivers an event right now to the advert of that kind: "rewarded", "interstitial" or
  // "banner" (the newest one of that kind). Throws std::runtime_error on an unknown kind or
  // when no advert of that kind exists.
  void inject(const std::string& advert_kind, AdEvent event, const AdEventArgs& args);

  // Starts a session of adverts on the service as a fresh process finds it: adverts created
  // before are cut off, and their subscriptions, pending events, the clock, the advert on
  // screen and the log sink are forgotten; the network then plays by `settings`.
  void start_session(const AdSettings& settings);

  // Optional diagnostic sink; nothing is logged while it is empty.
  std::function<void(const std::string&)> log;

 private:
  friend class Advert;
  AdService();

  struct PendingEvent {
    std::weak_ptr<Advert> target;  // empty for the initialize completion
    AdEvent event = AdEvent::Loaded;
    AdEventArgs args;
    std::uint64_t load_epoch = 0;
    std::uint64_t show_epoch = 0;
    std::function<void()> callback;  // set for the initialize completion
  };
  struct CurrentShowing {
    std::weak_ptr<Advert> advert;
    double started_at = 0;
    double duration = 0;
  };
  using QueueKey = std::pair<double, std::uint64_t>;  // due time, then order of scheduling

  bool belongs_here(const Advert& advert) const;
  void load_requested(Advert& advert);
  void show_requested(Advert& advert);
  void start_full_screen(Advert& advert);
  void schedule(double due, PendingEvent event);
  void schedule_for(Advert& advert, double due, AdEvent event, AdEventArgs args = {});
  bool still_current(const PendingEvent& pending) const;
  void deliver(const PendingEvent& pending);
  void deliver_to(Advert& advert, AdEvent event, const AdEventArgs& args);
  bool is_showing(const Advert& advert) const;
  bool load_on_its_way(const Advert& advert) const;
  double showing_elapsed() const;
  void note(const std::string& message) const;
  static const char* kind_name(Advert::Kind kind);

  AdSettings settings_;
  std::uint64_t generation_ = 1;
  double now_ = 0;
  std::uint64_t next_sequence_ = 0;
  std::map<QueueKey, PendingEvent> queue_;
  std::shared_ptr<RewardedVideo> rewarded_;
  std::weak_ptr<Interstitial> newest_interstitial_;
  std::weak_ptr<BannerView> newest_banner_;
  CurrentShowing showing_;
  bool showing_active_ = false;
  double declined_at_ = -1e300;  // when a rewarded video was asked for and none had loaded
  bool declined_while_loading_ = false;
};

}  // namespace sf::ads
