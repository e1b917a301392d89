#pragma once
// Keeps a rewarded video ready by itself: asks for one every few seconds until one has
// loaded, and a show request that comes too early is remembered and carried out as soon
// as the video is there. It only reports to the log; the joker is the advert manager's.
#include <string>
#include <vector>

#include "engine/ads/ad_service.h"
#include "engine/core/behaviour.h"
#include "engine/core/process_value.h"

namespace game {

using namespace sf;

class Rewarded : public Behaviour {
  SF_BEHAVIOUR(Rewarded)
 public:
  void start() override;
  void update() override;
  void on_destroy() override;
  void RequestRewardBasedVideo();
  void ShowRewardBasedVideo();

  void HandleRewardBasedVideoLoaded(const sf::ads::AdEventArgs& args);
  void HandleRewardBasedVideoFailedToLoad(const sf::ads::AdEventArgs& args);
  void HandleRewardBasedVideoOpened(const sf::ads::AdEventArgs& args);
  void HandleRewardBasedVideoStarted(const sf::ads::AdEventArgs& args);
  void HandleRewardBasedVideoClosed(const sf::ads::AdEventArgs& args);
  void HandleRewardBasedVideoRewarded(const sf::ads::AdEventArgs& args);
  void HandleRewardBasedVideoLeftApplication(const sf::ads::AdEventArgs& args);

  std::string Rewarded_ID;
  sf::ads::RewardedVideo* rewardBasedVideo = nullptr;
  bool otomatik_ac = false;  // show as soon as a video has loaded
  static constexpr float MAX_TİME = 3;  // seconds of game time between load requests
  // Seconds left until the next load request; one clock for the whole process.
  static inline ProcessValue<float> time_Rew{0.4f};
  bool rewarded_yuklu = false;  // a loaded video is waiting to be shown

 private:
  sf::ads::AdRequest CreateAdRequest() const;
  sf::ads::RewardedVideo& video() const;
  std::vector<sf::ads::SubscriptionId> subscriptions_;
};

}  // namespace game
