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
  void start() override;
  void GecisFonksiyonu();
  void OdulluReklamIzle();
  void Bannerkapat();

  sf::ads::RewardedVideo* rewardBasedVideo = nullptr;
  std::shared_ptr<sf::ads::BannerView> bannerView;
  std::shared_ptr<sf::ads::Interstitial> interstitial;
  // The live advert manager of the process; empty at process start.
  static inline ProcessValue<Ref<reklamlar>> reklamkontrol{Ref<reklamlar>()};

 private:
  void RequestInterstitial();
  void RequestRewardBasedVideo();
  void RequestBanner();
};

}  // namespace game
