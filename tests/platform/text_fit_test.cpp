// Every caption and label of every shipped scene fits at the window sizes players use: a
// 4:3 desktop, 720p, a large and a small phone in landscape (844×390, 667×375) and a
// 1440p monitor. Captions fit inside their control on at most two lines without breaking
// a word; labels stay on the screen. Measured with the HUD's own layout and fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "engine/content/content.h"
#include "engine/core/components.h"
#include "engine/core/world.h"
#include "engine/platform/hud.h"
#include "engine/platform/hud_layout.h"
#include "engine/platform/hud_scene.h"
#include "engine/platform/player_input.h"
#include "engine/platform/window.h"
#include "platform/offscreen_hud.h"

namespace sf::platform {
namespace {

std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct Screen {
  int w, h;
};
constexpr Screen kScreens[] = {{960, 720}, {1280, 720}, {844, 390}, {667, 375}, {2560, 1440}};

class TextFit : public OffscreenHud {};

TEST_F(TextFit, EveryCaptionAndLabelFitsAtEverySize) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  Prefs prefs;
  prefs.set("kayit", 3);  // the menu's second panel too
  int captions = 0, labels = 0;
  for (const std::string& scene : content->build_order()) {
    World world(*content, prefs);
    world.load_scene_now(scene);
    world.step(1.0 / 60);  // the texts behaviours write when they start
    for (const Screen s : kScreens) {
      const glm::vec2 screen(s.w, s.h);
      hud_->set_screen_for_layout(screen);
      for (const auto& o : world.objects()) {
        const std::string where = scene + ": " + o->path() + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
        if (const Control* c = o->get<Control>().get(); c && !c->caption.empty()) {
          const PixelRect box = hud_rect({c->rect.x, c->rect.y}, {c->rect.z, c->rect.w}, screen);
          const Hud::TextFit fit = hud_->fit_control(box.size, c->caption, c->is_button());
          ++captions;
          EXPECT_LE(fit.widest, fit.room + 0.5f) << where << ": \"" << c->caption << "\" is wider than its control";
          EXPECT_LE(fit.lines.size(), 2u) << where;
          const std::vector<std::string> words = words_of(c->caption);
          for (const std::string& line : fit.lines)
            for (const std::string& w : words_of(line))
              EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << where << ": a word broken: " << w;
          EXPECT_LE(fit.height, box.size.y) << where << ": taller than its control";
          EXPECT_GE(fit.size, std::min(12.0f, box.size.y * 0.3f)) << where << ": shrunk past reading";
        }
        if (const TextLabel* l = o->get<TextLabel>().get(); l && !l->text().empty()) {
          const std::string text = PlayerInput::with_key_names(l->text());
          const Hud::TextFit fit = hud_->fit_text(text, l->anchor, hud_text_pixels(l->size, screen), l->wrap);
          ++labels;
          const glm::vec2 at = l->anchor * screen;
          EXPECT_GE(at.x - fit.widest * 0.5f, 0) << where << ": \"" << text << "\" runs off the left";
          EXPECT_LE(at.x + fit.widest * 0.5f, screen.x) << where << ": \"" << text << "\" runs off the right";
          EXPECT_GE(at.y - fit.height * 0.5f, 0) << where << ": off the top";
          EXPECT_LE(at.y + fit.height * 0.5f, screen.y) << where << ": off the bottom";
          if (l->wrap > 0) {
            EXPECT_LE(fit.widest, l->wrap * screen.x + 0.5f) << where << ": wider than its wrap";
          }
        }
      }
    }
  }
  EXPECT_GT(captions, 4 * 40) << "the captions of every scene, at every size";
  EXPECT_GT(labels, 4 * 20);
}

// The settings panel on a phone in landscape (844×390 CSS px) and the other sizes: every
// control at least 44 px each way for a finger, text of at least 12.5 px, and no label
// running into another label or a control (a wrapped line of the controls list at 4:3
// once would have).
TEST_F(TextFit, TheSettingsPanelIsReadableAndTappableAtEverySize) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  Prefs prefs;
  World world(*content, prefs);
  world.load_scene_now("mainmenu");
  world.step(1.0 / 60);
  struct Box {
    std::string what;
    glm::vec2 min, max;
  };
  for (const Screen s : kScreens) {
    const glm::vec2 screen(s.w, s.h);
    hud_->set_screen_for_layout(screen);
    std::vector<Box> boxes;
    int controls = 0;
    for (const auto& o : world.objects()) {
      if (o->path().rfind("Panel4/", 0) != 0) continue;
      const std::string where = o->path() + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
      if (const Control* c = o->get<Control>().get()) {
        const PixelRect r = hud_rect({c->rect.x, c->rect.y}, {c->rect.z, c->rect.w}, screen);
        EXPECT_GE(std::min(r.size.x, r.size.y), 44.0f) << where << ": too small for a finger";
        boxes.push_back({where, r.min, r.min + r.size});
        ++controls;
      }
      if (const TextLabel* l = o->get<TextLabel>().get(); l && !l->text().empty()) {
        const float px = hud_text_pixels(l->size, screen);
        EXPECT_GE(px, 12.5f) << where << ": too small to read";
        const Hud::TextFit fit = hud_->fit_text(PlayerInput::with_key_names(l->text()), l->anchor, px, l->wrap);
        const glm::vec2 at = l->anchor * screen, half(fit.widest * 0.5f, fit.height * 0.5f);
        boxes.push_back({where, at - half, at + half});
      }
    }
    EXPECT_EQ(controls, 9) << "three values' ◀ ▶, two toggles and BACK";
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const Box& a = boxes[i];
        const Box& b = boxes[j];
        const bool overlap = a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
        EXPECT_FALSE(overlap) << a.what << " runs into " << b.what;
      }
  }
}

// The gauges' captions (FUEL, AMMO, EXIT) read on a phone in the browser (844 x 390 CSS
// px drawn at 2x): at least 12 CSS px, inside their bar, in every scene that has them
// (they were 7 to 8 px on bars 0.022 to 0.035 of the screen high).
TEST_F(TextFit, EveryGaugeCaptionReadsOnAPhone) {
  constexpr glm::vec2 kBuffer(1688, 780);
  constexpr float kRatio = 2;
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  Prefs prefs;
  int gauges = 0;
  for (const std::string& scene : content->build_order()) {
    World world(*content, prefs);
    world.load_scene_now(scene);
    hud_->set_screen_for_layout(kBuffer);
    for (const auto& o : world.objects()) {
      const Gauge* g = o->get<Gauge>().get();
      if (!g || g->caption.empty()) continue;
      const PixelRect bar = hud_rect({g->rect.x, g->rect.y}, {g->rect.z, g->rect.w}, kBuffer);
      const float size = Hud::bar_caption_pixels(bar.size.y);
      const Hud::TextFit fit = hud_->fit_text(g->caption, {0.5f, 0.5f}, size, 0);
      EXPECT_GE(size / kRatio, 12.0f) << scene << ": " << o->path() << " \"" << g->caption << "\"";
      EXPECT_LE(fit.height, bar.size.y) << scene << ": " << o->path() << " taller than its bar";
      EXPECT_LE(fit.widest + size * 0.4f, bar.size.x) << scene << ": " << o->path() << " wider than its bar";
      ++gauges;
    }
  }
  EXPECT_GE(gauges, 3 + 3 + 2) << "FUEL, AMMO and EXIT of both levels, FUEL and AMMO of the arcade";
}

// The captions that overflowed once: "TURN ▶" in its pad at 960×720, "FIRE" broken in two.
TEST_F(TextFit, APadCaptionShrinksRatherThanBreakAWord) {
  hud_->set_screen_for_layout({960, 720});
  const Hud::TextFit fire = hud_->fit_control({115, 144}, "FIRE", false);
  EXPECT_EQ(fire.lines.size(), 1u) << "one word stays whole";
  EXPECT_LE(fire.widest, fire.room);
  const Hud::TextFit turn = hud_->fit_control({125, 86}, "TURN ▶", false);
  EXPECT_LE(turn.widest, turn.room);
}

// The arcade clock keeps its seven digits however small the time left gets ("TIME:
// 2.793968e-07" near the end), and stays clear of the pause button II, which keeps its
// corner: on a 4:3 window the long clock, centred on its anchor, ran into II. Every aspect
// players use, with either hand.
TEST_F(TextFit, TheArcadeClockStaysClearOfThePauseButton) {
  auto content = Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content");
  Prefs prefs;
  World world(*content, prefs);
  world.load_scene_now("arcade");
  world.step(1.0 / 60);
  const Ref<SceneObject> clock = world.find_path("Hud/Time");
  ASSERT_TRUE(clock && clock->get<TextLabel>());
  struct Aspect {
    const char* what;
    int w, h;
  };
  constexpr Aspect kAspects[] = {{"4:3", 960, 720},           {"4:3 small", 640, 480},         {"16:9", 1280, 720},
                                 {"16:9 1440p", 2560, 1440},  {"19.5:9 phone", 1688, 780},     {"667x375 phone", 1334, 750},
                                 {"19.5:9 phone at 3x", 2532, 1170}};
  int seen = 0;
  for (const char* time : {"TIME: 2.793968e-07", "TIME: 8.888888e-08", "TIME: 88.88888", "TIME: 90"})
    for (const Aspect& a : kAspects)
      for (const bool left_handed : {false, true}) {
        clock->get<TextLabel>()->set_text(time);
        const glm::vec2 screen(a.w, a.h);
        hud_->set_screen_for_layout(screen);
        PlayerInput input;
        input.set_layout({1, left_handed});
        InputEvents frame;
        frame.width = a.w;
        frame.height = a.h;
        input.feed(world, frame);
        const std::vector<HudItem> items = collect_hud(world, &input);
        const std::string where = std::string(time) + " at " + a.what + (left_handed ? " left-handed" : "");
        const HudItem* label = nullptr;
        const HudItem* pause = nullptr;
        for (const HudItem& i : items) {
          if (i.kind == HudItem::Kind::Label && i.text == time) label = &i;
          if (i.kind == HudItem::Kind::Control && i.text == "II") pause = &i;
        }
        ASSERT_TRUE(label && pause) << where;
        const glm::vec2 anchor = label_anchor(*hud_, *label, items);
        const float px = hud_text_pixels(label->size, screen);
        const Hud::TextFit fit = hud_->fit_text(label->text, anchor, px, label->value);
        EXPECT_EQ(fit.lines.size(), 1u) << where << ": the clock on one line";
        const glm::vec2 at = anchor * screen, half(fit.widest * 0.5f, fit.height * 0.5f);
        const PixelRect ii = hud_rect({pause->rect.x, pause->rect.y}, {pause->rect.z, pause->rect.w}, screen);
        const bool overlap = at.x - half.x < ii.min.x + ii.size.x && ii.min.x < at.x + half.x &&
                             at.y - half.y < ii.min.y + ii.size.y && ii.min.y < at.y + half.y;
        EXPECT_FALSE(overlap) << where << ": the clock reaches " << at.x + half.x << " px, II begins at " << ii.min.x;
        EXPECT_GE(at.x - half.x, 0) << where << ": off the left";
        EXPECT_LE(at.x + half.x, screen.x) << where << ": off the right";
        ++seen;
      }
  EXPECT_EQ(seen, 4 * 7 * 2);
}

}  // namespace
}  // namespace sf::platform
