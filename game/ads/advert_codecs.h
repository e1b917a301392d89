#pragma once
// How the advert behaviours' handles on the advertising service show in a state dump.
// Scenes cannot set them: the behaviours take them from the service at run time.
#include <memory>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/ads/ad_service.h"
#include "engine/content/codecs.h"

namespace sf {

namespace advert_codec {
inline nlohmann::json describe(const ads::Advert* advert) {
  if (!advert) return nullptr;
  return {{"unit", advert->unit_id()}, {"loaded", advert->is_loaded()}};
}
}  // namespace advert_codec

template <class A>
struct Codec<A*, std::enable_if_t<std::is_base_of_v<ads::Advert, A>>> {
  static std::string type_name() { return "advert"; }
  static nlohmann::json to_json(A* const& advert) { return advert_codec::describe(advert); }
  static void from_json(JsonRef j, A*&, LoadContext& ctx) {
    ctx.fail("no scene value (adverts come from the advertising service)", j);
  }
};

template <class A>
struct Codec<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<ads::Advert, A>>> {
  static std::string type_name() { return "advert"; }
  static nlohmann::json to_json(const std::shared_ptr<A>& advert) { return advert_codec::describe(advert.get()); }
  static void from_json(JsonRef j, std::shared_ptr<A>&, LoadContext& ctx) {
    ctx.fail("no scene value (adverts come from the advertising service)", j);
  }
};

}  // namespace sf
