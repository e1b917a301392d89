/*
 * Keeps asking for a rewarded video until one has loaded, and shows it on request, at once or when
 * it arrives. start() takes the video from the service and subscribes the handlers; from then on
 * the handlers and update() work together through two flags. rewarded_yuklu stops the request
 * countdown while a video is ready, and otomatik_ac remembers a show that could not be carried out
 * yet. Rewards are only logged here.
 */
#include "game/ads/rewarded.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/ads/advert_codecs.h"

namespace game {
namespace {

using sf::ads::AdEvent;
using sf::ads::AdEventArgs;
using Handler = void (Rewarded::*)(const AdEventArgs&);

// Subscribed in this order and unsubscribed in the same order.
constexpr std::array<std::pair<AdEvent, Handler>, 7> kHandlers = {{
    {AdEvent::Loaded, &Rewarded::HandleRewardBasedVideoLoaded},
    {AdEvent::FailedToLoad, &Rewarded::HandleRewardBasedVideoFailedToLoad},
    {AdEvent::Opening, &Rewarded::HandleRewardBasedVideoOpened},
    {AdEvent::Started, &Rewarded::HandleRewardBasedVideoStarted},
    {AdEvent::Rewarded, &Rewarded::HandleRewardBasedVideoRewarded},
    {AdEvent::Closed, &Rewarded::HandleRewardBasedVideoClosed},
    {AdEvent::LeavingApplication, &Rewarded::HandleRewardBasedVideoLeftApplication},
}};

// The shortest text that reads back as the same number: 10 prints as "10", 2.5 as "2.5".
std::string amount_text(double amount) {
  std::array<char, 32> buffer{};
#if defined(__cpp_lib_to_chars)
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), amount);
  return std::string(buffer.data(), result.ptr);
#else
  // libc++ 14 (the browser build) has no floating-point to_chars: the fewest %g digits
  // that read back as the same number.
  int n = 0;
  // For 2.5, one digit gives "2", which reads back as 2, so the loop goes on and stops at "2.5".
  // Seventeen digits are enough for every finite double.
  for (int digits = 1; digits <= 17; ++digits) {
    n = std::snprintf(buffer.data(), buffer.size(), "%.*g", digits, amount);
    if (std::strtod(buffer.data(), nullptr) == amount) break;
  }
  return std::string(buffer.data(), static_cast<std::size_t>(n));
#endif
}

}  // namespace

void Rewarded::start() {
  sf::ads::AdService& service = sf::ads::AdService::instance();
  service.initialize([] {});
  rewardBasedVideo = &service.rewarded_video();
  // The handlers go through a reference so that a behaviour gone without its destroy hook
  // (the whole world shutting down) is never called.
  Ref<Rewarded> self(this);
  for (const auto& entry : kHandlers) {
    const auto handler = entry.second;  // clang 14 cannot capture a structured binding
    // The ids are kept because the video belongs to the service and can outlive this behaviour;
    // on_destroy needs them to unsubscribe.
    subscriptions_.push_back(rewardBasedVideo->subscribe(entry.first, [self, handler](const AdEventArgs& args) {
      if (Rewarded* r = self.get()) (r->*handler)(args);
    }));
  }
}

void Rewarded::update() {
  if (!rewarded_yuklu) {
    // Counts down only while no video is loaded and otherwise stands still. With 0.01 s left and a
    // frame of 0.016 s it reaches -0.006, a request goes out and the full wait starts again.
    time_Rew = time_Rew.get() - world().delta_time();
    if (time_Rew.get() <= 0) {
      RequestRewardBasedVideo();
      time_Rew = MAX_TİME;
    }
  }
  // Carries out a waiting show. otomatik_ac stays set until the video reports that it opened or
  // started, so this can run on more than one frame.
  if (otomatik_ac && rewarded_yuklu) ShowRewardBasedVideo();
}

void Rewarded::on_destroy() {
  if (!rewardBasedVideo) return;  // never started: nothing was subscribed
  for (sf::ads::SubscriptionId id : subscriptions_) rewardBasedVideo->unsubscribe(id);
  subscriptions_.clear();
}

void Rewarded::RequestRewardBasedVideo() { video().load(CreateAdRequest(), Rewarded_ID); }

void Rewarded::ShowRewardBasedVideo() {
  if (video().is_loaded()) {
    video().show();
    return;
  }
  // Nothing to show yet: the first flag makes update() show the video once it loads, and clearing
  // the second lets the countdown run so that one is asked for.
  otomatik_ac = true;
  rewarded_yuklu = false;
  world().log("Yüklenemedi. \n");
}

sf::ads::AdRequest Rewarded::CreateAdRequest() const { return sf::ads::AdRequest{}; }

// Throws until start() has set the pointer, so a request or show made before then fails as an
// empty reference does.
sf::ads::RewardedVideo& Rewarded::video() const {
  if (!rewardBasedVideo) throw NullReference("empty reference to the rewarded video of Rewarded");
  return *rewardBasedVideo;
}

void Rewarded::HandleRewardBasedVideoLoaded(const AdEventArgs&) {
  world().log("Yüklendi. \n");
  rewarded_yuklu = true;
}

// Leaves otomatik_ac alone: a waiting show survives a failed load and is carried out after a later
// one succeeds.
void Rewarded::HandleRewardBasedVideoFailedToLoad(const AdEventArgs&) {
  world().log("Yüklenemedi. \n");
  rewarded_yuklu = false;
}

void Rewarded::HandleRewardBasedVideoOpened(const AdEventArgs&) {
  world().log("Açıldı. \n");
  // The waiting show has now happened; with the flag still set, update() would call show again
  // while rewarded_yuklu is true.
  otomatik_ac = false;
}

void Rewarded::HandleRewardBasedVideoStarted(const AdEventArgs&) {
  world().log("Başladı. \n");
  otomatik_ac = false;
}

void Rewarded::HandleRewardBasedVideoClosed(const AdEventArgs&) {
  world().log("Kapatıldı. \n");
  otomatik_ac = false;
  // The shown video is used up, so update() resumes its countdown towards the next request.
  rewarded_yuklu = false;
}

void Rewarded::HandleRewardBasedVideoRewarded(const AdEventArgs& args) {
  otomatik_ac = false;
  // A reward of type "coin" and amount 2.5 logs "Ödül : coin-2.5".
  world().log("Ödül : " + args.reward_type + "-" + amount_text(args.reward_amount) + "\n");
  rewarded_yuklu = false;
}

void Rewarded::HandleRewardBasedVideoLeftApplication(const AdEventArgs&) {
  world().log("HandleRewardBasedVideoLeftApplication event received");
}

namespace {
const sf::Registration<Rewarded> reg([](auto& c) {
  c.meaning("keeps a rewarded video ready: asks for one every 3 s until one has loaded, and carries out a show "
            "request that came too early once the video is there; it only reports to the log");
  c.field("Rewarded_ID", &Rewarded::Rewarded_ID, "the advert unit the video is asked from");
  // Shown in a state dump through the advert codec, which refuses a value from a scene.
  c.own("rewardBasedVideo", &Rewarded::rewardBasedVideo, "the run's rewarded video, taken at start");
  c.own("otomatik_ac", &Rewarded::otomatik_ac, "true while a show request waits for a video to load");
  c.own("rewarded_yuklu", &Rewarded::rewarded_yuklu, "true while a loaded video waits to be shown");
  c.op("ShowRewardBasedVideo", &Rewarded::ShowRewardBasedVideo,
       "shows the video if it has loaded, or else shows it as soon as one loads");
  c.op("RequestRewardBasedVideo", &Rewarded::RequestRewardBasedVideo, "asks for a video from the advert unit");
});
}  // namespace

}  // namespace game
