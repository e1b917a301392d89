#include "game/ads/reklamlar.h"

#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/ads/advert_codecs.h"
#include "game/world/names.h"

namespace game {
namespace {

using sf::ads::AdEvent;
using sf::ads::AdEventArgs;
using sf::ads::AdService;
using sf::ads::Advert;
using sf::ads::SubscriptionId;

AdService& service() { return AdService::instance(); }

// The rewarded video is one object for the whole process, and its reward and its close
// arrive after the manager that showed it has gone (the joker needs both). So its handlers
// belong to the run, not to a manager: one set of subscriptions at a time, reaching only
// the World.
std::vector<SubscriptionId>& video_subscriptions() {
  static std::vector<SubscriptionId> ids;
  return ids;
}

void drop_video_subscriptions() {
  for (SubscriptionId id : video_subscriptions()) service().rewarded_video().unsubscribe(id);
  video_subscriptions().clear();
}

// An interstitial shown just before its manager ended still has to play out (and log its
// events); ended managers hand theirs over to the run.
std::vector<std::shared_ptr<sf::ads::Interstitial>>& retired_interstitials() {
  static std::vector<std::shared_ptr<sf::ads::Interstitial>> adverts;
  return adverts;
}

// A new World is a new run: nothing of the last one may keep answering adverts.
const bool reset_with_each_run = [] {
  ProcessValues::on_reset([] {
    drop_video_subscriptions();
    retired_interstitials().clear();
  });
  return true;
}();

void subscribe_video_handlers(World& world) {
  drop_video_subscriptions();
  sf::ads::RewardedVideo& video = service().rewarded_video();
  World* w = &world;
  auto on = [&](AdEvent event, auto handle) {
    video_subscriptions().push_back(video.subscribe(event, [w, handle](const AdEventArgs& args) { handle(*w, args); }));
  };
  on(AdEvent::Loaded, [](World& w, const AdEventArgs&) { w.log("HandleRewardBasedVideoLoaded event received"); });
  on(AdEvent::FailedToLoad, [](World& w, const AdEventArgs& args) {
    w.log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
  });
  on(AdEvent::Opening, [](World& w, const AdEventArgs&) { w.log("HandleRewardBasedVideoOpened event received"); });
  on(AdEvent::Started, [](World& w, const AdEventArgs&) { w.log("HandleRewardBasedVideoStarted event received"); });
  on(AdEvent::Rewarded, [](World& w, const AdEventArgs&) {
    w.prefs().set(keys::odul, 1);
    w.prefs().set(keys::jokersayaci, 1);
    w.log("You win joker. You can continue same level ");
  });
  on(AdEvent::Closed, [](World& w, const AdEventArgs&) {
    w.log("HandleRewardBasedVideoClosed event received");
    w.load_scene(scenes::mainmenu);
  });
  on(AdEvent::LeavingApplication,
     [](World& w, const AdEventArgs&) { w.log("HandleRewardBasedVideoLeftApplication event received"); });
}

// The five handlers shared by interstitials and banners; they only log.
void subscribe_display_handlers(Advert& advert, World& world) {
  World* w = &world;
  auto say = [w](std::string line) { return [w, line](const AdEventArgs&) { w->log(line); }; };
  advert.subscribe(AdEvent::Loaded, say("HandleAdLoaded event received"));
  advert.subscribe(AdEvent::FailedToLoad, [w](const AdEventArgs& args) {
    w->log("HandleFailedToReceiveAd event received with message: " + args.message);
  });
  advert.subscribe(AdEvent::Opening, say("HandleAdOpened event received"));
  advert.subscribe(AdEvent::Closed, say("HandleAdClosed event received"));
  advert.subscribe(AdEvent::LeavingApplication, say("HandleAdLeavingApplication event received"));
}

// With none loaded the window tells the player so (a menu button that seemed to do nothing).
void show_rewarded_video_if_loaded(sf::ads::RewardedVideo& video) {
  if (video.is_loaded())
    video.show();
  else
    sf::ads::AdService::instance().video_unavailable();
}

}  // namespace

void reklamlar::awake() {
  world().set_screen_orientation(ScreenOrientation::LandscapeLeft);
  if (reklamkontrol.get().alive()) {
    // Another manager is live already (carried over from an earlier scene).
    world().destroy(object());
    return;
  }
  become_live();
}

// Everything happens in awake; see there.
void reklamlar::start() {}

void reklamlar::on_destroy() {
  if (interstitial) retired_interstitials().push_back(interstitial);
}

void reklamlar::become_live() {
  world().dont_destroy_on_load(object());
  reklamkontrol = Ref<reklamlar>(this);
  service().initialize([] {});
  rewardBasedVideo = &service().rewarded_video();
  RequestInterstitial();
  RequestRewardBasedVideo();
}

void reklamlar::RequestInterstitial() {
  interstitial = service().create_interstitial(service().settings().interstitial_unit);
  subscribe_display_handlers(*interstitial, world());
  *interstitial_failed_ = false;
  interstitial->subscribe(AdEvent::FailedToLoad, [failed = interstitial_failed_](const AdEventArgs&) { *failed = true; });
  interstitial->subscribe(AdEvent::Loaded, [failed = interstitial_failed_](const AdEventArgs&) { *failed = false; });
  interstitial->load(sf::ads::AdRequest{});
}

bool reklamlar::interstitial_on_its_way() const {
  return interstitial && !interstitial->is_loaded() && !*interstitial_failed_;
}

void reklamlar::RequestRewardBasedVideo() {
  subscribe_video_handlers(world());
  rewarded_advert().load(sf::ads::AdRequest{}, service().settings().rewarded_unit);
}

void reklamlar::RequestBanner() {
  bannerView = service().create_banner(service().settings().banner_unit, sf::ads::BannerSize::SmartBanner,
                                       sf::ads::BannerPosition::Bottom);
  subscribe_display_handlers(*bannerView, world());
  bannerView->load(sf::ads::AdRequest{});
}

void reklamlar::Bannerkapat() {
  if (bannerView) bannerView->destroy();
}

void reklamlar::GecisFonksiyonu() {
  sf::ads::Interstitial& advert = interstitial_advert();
  if (advert.is_loaded()) advert.show();
  end();
}

void reklamlar::OdulluReklamIzle() {
  show_rewarded_video_if_loaded(rewarded_advert());
  end();
}

void reklamlar::OdulluReklamIzleAfterEnd() {
  show_rewarded_video_if_loaded(service().rewarded_video());
  reklamkontrol = Ref<reklamlar>();
}

void reklamlar::end() {
  reklamkontrol = Ref<reklamlar>();
  if (!object().destroy_requested()) world().destroy(object());
}

// A manager that never became live (a duplicate) holds no adverts: using them fails like
// any empty reference.
sf::ads::Interstitial& reklamlar::interstitial_advert() const {
  if (!interstitial) throw NullReference("empty reference to the interstitial of reklamlar");
  return *interstitial;
}

sf::ads::RewardedVideo& reklamlar::rewarded_advert() const {
  if (!rewardBasedVideo) throw NullReference("empty reference to the rewarded video of reklamlar");
  return *rewardBasedVideo;
}

namespace {
const sf::Registration<reklamlar> reg([](auto& c) {
  c.meaning("the advert manager: one live manager per run, kept across scene loads; it loads the interstitial "
            "and the rewarded video, whose reward grants the joker, and offers the menu their two show calls");
  c.own("rewardBasedVideo", &reklamlar::rewardBasedVideo,
        "the run's rewarded video, loaded when the manager goes live");
  c.own("bannerView", &reklamlar::bannerView, "the banner, if one was asked for");
  c.own("interstitial", &reklamlar::interstitial, "the interstitial, loaded when the manager goes live");
  c.op("GecisFonksiyonu", &reklamlar::GecisFonksiyonu,
       "shows the interstitial if it has loaded, then ends the manager");
  c.op("OdulluReklamIzle", &reklamlar::OdulluReklamIzle,
       "shows the rewarded video if it has loaded, then ends the manager; closing the video returns to the main menu");
  c.op("Bannerkapat", &reklamlar::Bannerkapat, "takes the banner down, if there is one");
});
}  // namespace

}  // namespace game
