#include "game/menus/menucontrol.h"

#include <limits>

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/ads/reklamlar.h"
#include "game/world/names.h"

namespace game {
namespace {

// The object carrying `tag`, active or not. The privacy panel starts hidden and the menu
// may hide the other two before the switcher starts, so a plain look-up (active objects
// only) would miss them.
Ref<SceneObject> find_tagged_even_hidden(World& world, std::string_view tag) {
  if (Ref<SceneObject> active = world.find_with_tag(tag)) return active;
  for (const auto& o : world.objects())
    if (o->tag() == tag && !o->destroy_requested()) return Ref<SceneObject>(o.get());
  return {};
}

// In the first frame of a visit two objects carry "reklam": the manager carried over from
// earlier scenes and the menu scene's own, which leaves at the end of the frame. The live
// one is the one with the adverts; the tag look-up is only the way in when none is live.
Ref<SceneObject> advert_manager_object(World& world) {
  if (reklamlar* live = reklamlar::reklamkontrol.get().get()) return Ref<SceneObject>(&live->object());
  return world.find_with_tag(tags::reklam);
}

// A reference that once reached a behaviour which has gone since (as opposed to one that
// never found anything).
template <class T>
bool reached_one_that_ended(const Ref<T>& ref) {
  return !ref.alive() && ref.handle().index != 0;
}

}  // namespace

void menucontrol::start() {
  world().set_screen_orientation(ScreenOrientation::LandscapeLeft);
  Prefs& prefs = world().prefs();
  jokersayac = prefs.get(keys::jokersayaci);

  reklam = advert_manager_object(world());
  reklamerisim = reklam->get<reklamlar>();

  // The count stops at the largest stored value instead of overflowing (a hand-edited
  // store; the game itself only ever stores 0 or 1, as one commit with its reset).
  const std::int32_t visits = prefs.get(keys::reklamicinsayac);
  reklamsayaci = visits == std::numeric_limits<std::int32_t>::max() ? visits : visits + 1;
  prefs.set(keys::reklamicinsayac, reklamsayaci);
  if (reklamsayaci == 2) {
    if (reklamerisim->interstitial_on_its_way()) {
      // The network has not answered yet (a visit at the very start of a run, the count
      // carried over from the last one): the slot moves to the next visit, where the advert
      // is waiting, instead of being lost. Never shown late, over a menu the player is
      // already tapping.
      prefs.set(keys::reklamicinsayac, 1);
    } else {
      reklamerisim->GecisFonksiyonu();
      prefs.set(keys::reklamicinsayac, 0);
    }
  }

  privacy = world().find_with_tag(tags::privacy);
  privacyerisim = privacy->get<pripol>();
  panel1 = world().find_with_tag(tags::panel1);
  // The later-level panel waits hidden in the scene until the menu picks it, so a tap that
  // comes before the first frame (both panels up, one over the other) cannot land on it.
  panel2 = find_tagged_even_hidden(world(), tags::panel2);
  panel3 = world().find_with_tag(tags::panel3);

  kayitlilevel = prefs.get(keys::kayit);
  if (prefs.get(keys::odul) == 1) {
    // Back from a rewarded video that granted the joker: replay the stored level. The load
    // waits for the end of the frame, so the panels below are still chosen.
    world().load_scene(kayitlilevel);
    prefs.set(keys::odul, 0);
  }

  if (kayitlilevel >= 2) {
    panel2->set_active(true);
    panel1->set_active(false);
  } else if (jokersayac == 1) {
    panel2->set_active(false);
    panel1->set_active(true);
  } else {
    panel1->set_active(true);
    panel2->set_active(false);
  }
  // Once the joker is granted the player always gets the first panel.
  if (jokersayac == 1) {
    panel2->set_active(false);
    panel1->set_active(true);
  }
}

void menucontrol::Playgame() {
  kayitlilevel = world().prefs().get(keys::kayit);
  if (kayitlilevel != 0)
    world().load_scene(scenes::first_level);
  else
    world().load_scene(1);
}

void menucontrol::joker() {
  // On a second visit the interstitial ended the manager in this very start hook; the
  // rewarded video it loaded belongs to the process, so the joker still works.
  if (reached_one_that_ended(reklamerisim)) {
    reklamlar::OdulluReklamIzleAfterEnd();
    return;
  }
  reklamerisim->OdulluReklamIzle();
}

void menucontrol::openprivacy() {
  if (privacypanel) privacypanel->set_active(true);
}

void menucontrol::closeprivacy() {
  if (privacypanel) privacypanel->set_active(false);
}

void menucontrol::Exit() {
  world().prefs().set(keys::kayit, 0);
  world().quit();
}

void pripol::start() {
  panel1 = find_tagged_even_hidden(world(), tags::panel1);
  panel2 = find_tagged_even_hidden(world(), tags::panel2);
  panel3 = find_tagged_even_hidden(world(), tags::panel3);
}

void pripol::privacyactive() {
  panel3->set_active(true);
  panel1->set_active(false);
  panel2->set_active(false);
}

void pripol::cikis() { panel3->set_active(false); }

namespace {
const sf::Registration<menucontrol> reg_menu([](auto& c) {
  c.meaning("the main menu: counts visits for the interstitial advert, replays the level after a joker, picks the "
            "menu panel to show, and carries the menu's buttons");
  c.own("reklam", &menucontrol::reklam, "the advert manager's object (tag \"reklam\")");
  c.own("reklamerisim", &menucontrol::reklamerisim, "the advert manager on it, which shows the interstitial and the "
                                                    "rewarded video");
  c.own("privacy", &menucontrol::privacy, "the object tagged \"privacy\"");
  c.own("privacyerisim", &menucontrol::privacyerisim, "the privacy panel switcher on it; the menu never calls it");
  c.own("kayitlilevel", &menucontrol::kayitlilevel, "the level last entered, as stored (0: none)");
  c.own("reklamsayaci", &menucontrol::reklamsayaci, "menu visits counted towards the interstitial, this one included; "
                                                    "the second shows it and starts the count again (one whose "
                                                    "advert has not loaded yet leaves it to the next visit)");
  c.own("jokersayac", &menucontrol::jokersayac, "1 once a rewarded video has granted the joker; from then on the menu "
                                                "always shows its first panel");
  c.field("privacypanel", &menucontrol::privacypanel, "the object openprivacy shows and closeprivacy hides; may be "
                                                      "left empty");
  c.own("panel1", &menucontrol::panel1, "the first menu panel (tag \"panel1\")");
  c.own("panel2", &menucontrol::panel2, "the later-level menu panel (tag \"panel2\"), shown when the level "
                                        "last entered is 2 or more and no joker was granted");
  c.own("panel3", &menucontrol::panel3, "the privacy panel (tag \"panel3\"); the menu never shows or hides it");
  c.op("Playgame", &menucontrol::Playgame, "starts the game at the first level");
  c.op("joker", &menucontrol::joker, "shows a rewarded video; when it grants the joker, the next menu visit replays "
                                     "the level last entered");
  c.op("openprivacy", &menucontrol::openprivacy, "shows privacypanel, if set");
  c.op("closeprivacy", &menucontrol::closeprivacy, "hides privacypanel, if set");
  c.op("Exit", &menucontrol::Exit, "forgets the level last entered and quits the game");
});

const sf::Registration<pripol> reg_privacy([](auto& c) {
  c.meaning("the privacy notice: shows its panel over the menu panels and hides it again");
  c.own("panel1", &pripol::panel1, "the first menu panel (tag \"panel1\"), hidden when the notice opens");
  c.own("panel2", &pripol::panel2, "the later-level menu panel (tag \"panel2\"), hidden when the notice opens");
  c.own("panel3", &pripol::panel3, "the privacy notice's panel (tag \"panel3\")");
  c.op("privacyactive", &pripol::privacyactive, "shows the privacy notice and hides both menu panels");
  c.op("cikis", &pripol::cikis, "hides the privacy notice; it does not bring back the menu panels");
});
}  // namespace

}  // namespace game
