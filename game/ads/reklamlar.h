#pragma once
// The advert manager: one live manager per process, surviving scene loads; it loads the
// interstitial and the rewarded video and offers the menu its two show calls.
#include <memory>

#include "engine/ads/ad_service.h"
#include "engine/core/behaviour.h"
#include "engine/core/process_value.h"

namespace game {

using namespace sf;

class reklamlar : public Behaviour {
  SF_BEHAVIOUR(reklamlar)
 public:
  // The manager decides whether it is the live one as soon as its scene is built, so the
  // menu reaches a working manager whatever order the start hooks run in.
  void awake() override;
  void start() override;
  void on_destroy() override;
  void GecisFonksiyonu();
  void OdulluReklamIzle();
  void Bannerkapat();

  sf::ads::RewardedVideo* rewardBasedVideo = nullptr;
  std::shared_ptr<sf::ads::BannerView> bannerView;
  std::shared_ptr<sf::ads::Interstitial> interstitial;
  // The live advert manager of the process; empty at process start.
  static inline ProcessValue<Ref<reklamlar>> reklamkontrol{Ref<reklamlar>()};

  // The joker of a menu visit whose manager already ended (the interstitial of that same
  // visit ended it): the rewarded video is one per process, so it can still be shown.
  static void OdulluReklamIzleAfterEnd();

  // The interstitial has been asked for and has neither come nor failed yet (the first
  // second and a half of a run).
  bool interstitial_on_its_way() const;

 private:
  void become_live();
  sf::ads::Interstitial& interstitial_advert() const;
  sf::ads::RewardedVideo& rewarded_advert() const;
  void end();
  void RequestInterstitial();
  void RequestRewardBasedVideo();
  void RequestBanner();
  // Set by the network's answer to the interstitial's load; shared with the handler, which
  // may outlive the manager.
  std::shared_ptr<bool> interstitial_failed_ = std::make_shared<bool>(false);
};

}  // namespace game
