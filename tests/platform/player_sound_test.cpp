// Every event a player expects to hear reaches the sound: the shipped game played through
// the window's real input path (SDL events, the Presenter) with SDL's dummy audio driver,
// and the audio layer telling which clips and tracks it started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/audio.h"
#include "engine/ads/ad_service.h"
#include "game/ads/reklamlar.h"
#include "game/player/gauges.h"
#include "game/waves/goktasi_control.h"
#include "game/waves/spawners.h"
#include "game/world/names.h"
#include "platform/player_harness.h"

namespace sf::platform::test {
namespace {

class PlayerSound : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    if (!p.open(&why)) GTEST_SKIP() << "no window: " << why;
    ASSERT_TRUE(audio.init());
    audio.set_listener([this](std::string_view kind, std::string_view name) { heard.emplace_back(kind, name); });
    p.tick();
    p.presenter->set_audio(&audio);
    p.ticks(2);
  }
  void TearDown() override {
    if (p.presenter) p.presenter->set_audio(nullptr);
    audio.shutdown();
    unsetenv("SDL_AUDIODRIVER");
  }
  void tap(const std::string& path) {
    const glm::vec2 at = p.point_on(path);
    p.finger(SDL_FINGERDOWN, 2, at.x, at.y);
    p.finger(SDL_FINGERUP, 2, at.x, at.y);
    p.ticks(2);
  }
  // What was started since the last call.
  std::vector<std::pair<std::string, std::string>> take() { return std::exchange(heard, {}); }
  static int count(const std::vector<std::pair<std::string, std::string>>& got, const std::string& kind,
                   const std::string& name) {
    int n = 0;
    for (const auto& [k, v] : got) n += k == kind && v == name;
    return n;
  }
  template <class B>
  B& behaviour(std::string_view tag) {
    const Ref<SceneObject> o = p.world().find_with_tag(tag);
    if (!o || !o->get<B>()) throw std::runtime_error("no behaviour on " + std::string(tag));
    return *o->get<B>();
  }

  PlayerHarness p;
  Audio audio;
  std::vector<std::pair<std::string, std::string>> heard;
};

TEST_F(PlayerSound, EveryEventOfTheWayFromMenuToTheNextLevelIsHeard) {
  auto got = take();
  EXPECT_EQ(count(got, "music", "music_menu"), 1) << "the menu has its music";

  tap("Panel1/SettingsButton");
  tap("Panel4/MusicDown");
  got = take();
  EXPECT_EQ(count(got, "clip", "click"), 2) << "every button clicks";
  EXPECT_FLOAT_EQ(audio.music_volume(), 0.5f) << "the settings panel sets the volume";
  tap("Panel4/EffectsDown");
  EXPECT_FLOAT_EQ(audio.effects_volume(), 0.9f);
  tap("Panel4/Back");
  tap("Panel1/Play");
  p.ticks(60);
  ASSERT_EQ(p.world().scene_name(), "1");
  got = take();
  EXPECT_EQ(count(got, "music", "music_level"), 1) << "the level has its own music";
  EXPECT_EQ(count(got, "clip", "hit"), 0) << "the kill count shown at the start is no hit";

  p.key(true, SDL_SCANCODE_SPACE);
  p.ticks(3);
  p.key(false, SDL_SCANCODE_SPACE);
  p.ticks(2);
  EXPECT_GE(count(take(), "clip", "shot"), 1) << "FIRE is heard";

  // A supply rocket collected: what the rocket's contact does to the ammunition.
  behaviour<game::bulletbarscript>(game::tags::bulletbar).bullet = 40;
  p.ticks(2);
  behaviour<game::rocket_control>(game::tags::roketkontrol).enhancebullet(25);
  p.ticks(2);
  EXPECT_EQ(count(take(), "clip", "pickup"), 1) << "a supply pickup chimes";

  // An enemy craft shot down: the kill counter moves.
  auto& kills = behaviour<game::goktasi_control>(game::tags::rastgele);
  kills.enhancescore(1);
  p.ticks(2);
  EXPECT_EQ(count(take(), "clip", "hit"), 1) << "a hit is heard";

  behaviour<game::barscript>(game::tags::fuelbar).fuel = 15;
  p.ticks(2);
  EXPECT_EQ(count(take(), "clip", "lowfuel"), 1) << "the alarm below 20 % fuel";
  behaviour<game::barscript>(game::tags::fuelbar).fuel = 50;
  p.ticks(2);
  take();

  // Pause and resume: each button answers.
  p.key_tap(SDL_SCANCODE_ESCAPE);
  p.ticks(2);
  ASSERT_TRUE(p.shown("PausePanel"));
  tap("PausePanel/Resume");
  got = take();
  EXPECT_EQ(count(got, "clip", "click"), 2);
  EXPECT_EQ(count(got, "music", "music_level"), 0) << "the level's music plays on";

  // The level done: every enemy down and the craft past the far end.
  kills.enhancescore(kills.dusmanucaksayisi - kills.score);
  p.world().find_with_tag(game::tags::Player)->transform().set_position({2000, 0, 92001});
  p.ticks(120);
  ASSERT_EQ(p.world().scene_name(), "2");
  got = take();
  EXPECT_EQ(count(got, "clip", "complete"), 1) << "the level's completion is heard";

}

// Effects start at 100 %: the ▶ that would raise them is disabled. A tap, a press held
// on it, Enter and Right (key or D-pad) with the focus on it do nothing at all: no click,
// no light, nothing stored. Left lowers the value and the ▶ comes back.
TEST_F(PlayerSound, AValueAtItsLimitAnswersNoPress) {
  tap("Panel1/SettingsButton");
  take();
  const Control& up = p.control("Panel4/EffectsUp");
  ASSERT_TRUE(p.presenter->input().look(up).disabled);
  tap("Panel4/EffectsUp");
  const glm::vec2 at = p.point_on("Panel4/EffectsUp");
  p.mouse(true, at.x, at.y);
  p.ticks(2);
  EXPECT_FALSE(p.presenter->input().look(up).held) << "no press light while held on it";
  p.mouse(false, at.x, at.y);
  p.ticks(2);
  for (int i = 0; i < 12 && !p.presenter->input().look(up).focused; ++i) {
    p.key_tap(SDL_SCANCODE_DOWN);
    p.ticks(1);
  }
  ASSERT_TRUE(p.presenter->input().look(up).focused) << "the focus still reaches it, to step back with Left";
  p.key_tap(SDL_SCANCODE_RIGHT);
  p.ticks(1);
  p.key_tap(SDL_SCANCODE_RETURN);
  p.ticks(1);
  p.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  p.ticks(1);
  EXPECT_FALSE(p.presenter->input().look(up).held) << "no flash from the keys";
  EXPECT_TRUE(p.presenter->input().look(up).focused) << "the focus stays where it was";
  EXPECT_EQ(count(take(), "clip", "click"), 0) << "nothing clicks";
  EXPECT_FALSE(p.prefs().has("efektsesi")) << "nothing is stored";
  EXPECT_FLOAT_EQ(audio.effects_volume(), 1.0f);

  p.key_tap(SDL_SCANCODE_LEFT);
  p.ticks(2);
  EXPECT_EQ(count(take(), "clip", "click"), 1);
  EXPECT_FLOAT_EQ(audio.effects_volume(), 0.9f);
  EXPECT_FALSE(p.presenter->input().look(up).disabled) << "off the limit, the ▶ is back";
  EXPECT_TRUE(p.presenter->input().look(p.control("Panel4/EffectsDown")).focused);
}

// Out of sight the game goes quiet, and it is heard again when it is back: each way a
// window or a browser tab goes away and comes back (a tab hidden in the browser reaches SDL
// as the window hidden, and shown again when the player comes back to it).
TEST_F(PlayerSound, SilentOutOfSightAndHeardAgainWhenBack) {
  const std::pair<SDL_WindowEventID, SDL_WindowEventID> ways[] = {
      {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
      {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
      {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
  };
  for (const auto& [away, back] : ways) {
    p.window_event(away);
    p.ticks(2);
    EXPECT_TRUE(audio.muted()) << "window event " << away;
    p.window_event(back);
    p.ticks(2);
    EXPECT_FALSE(audio.muted()) << "window event " << back << " after " << away;
  }
}

// A paused level is quiet: the music stops under the pause panel (the panel's presses
// still click) and is heard again when the level runs on; the menu's music plays on.
TEST_F(PlayerSound, APausedLevelIsQuietAndHeardAgainWhenItRunsOn) {
  EXPECT_FALSE(audio.paused()) << "the menu";
  tap("Panel1/Play");
  p.ticks(30);
  ASSERT_EQ(p.world().scene_name(), "1");
  EXPECT_FALSE(audio.paused()) << "the level running";
  tap("Pause");
  ASSERT_EQ(p.world().time_scale(), 0);
  EXPECT_TRUE(audio.paused()) << "the level paused";
  EXPECT_FALSE(audio.music().empty()) << "its track keeps its place";
  take();
  tap("PausePanel/Resume");
  EXPECT_GT(count(take(), "clip", "click"), 0) << "RESUME still clicks";
  EXPECT_EQ(p.world().time_scale(), 1);
  EXPECT_FALSE(audio.paused()) << "the level running again";
}

// The interstitial over the menu: nothing of the game is heard under it, not even when the
// window comes back into focus meanwhile, and the menu's music is back when it has gone.
TEST_F(PlayerSound, TheInterstitialIsSilentAndTheMenuIsHeardAgainAfterIt) {
  p.ticks(120);  // the interstitial has loaded
  const Ref<game::reklamlar> manager = game::reklamlar::reklamkontrol.get();
  ASSERT_TRUE(manager) << "the menu has its advert manager";
  manager->GecisFonksiyonu();
  p.ticks(2);
  ASSERT_TRUE(ads::AdService::instance().showing().active);
  ASSERT_FALSE(ads::AdService::instance().showing().rewarded);
  take();
  EXPECT_EQ(audio.music_gain(), 0.0f);
  EXPECT_EQ(audio.effects_gain(), 0.0f);
  p.window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  p.ticks(2);
  p.window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  p.ticks(2);
  EXPECT_EQ(audio.music_gain(), 0.0f) << "back in focus, still under the advert";
  for (int i = 0; i < 600 && ads::AdService::instance().showing().active; ++i) p.tick();
  ASSERT_FALSE(ads::AdService::instance().showing().active) << "the interstitial played out";
  p.ticks(2);
  EXPECT_EQ(audio.music(), "music_menu");
  EXPECT_EQ(audio.music_gain(), audio.music_volume());
  EXPECT_EQ(audio.effects_gain(), audio.effects_volume());
  EXPECT_EQ(count(take(), "clip", "click"), 0) << "an advert that ends by itself does not click";
}

}  // namespace
}  // namespace sf::platform::test
