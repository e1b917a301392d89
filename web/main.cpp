// The game in a browser. The page loads skyfront.js, which downloads the content and the HUD
// font, reads saved progress back from IndexedDB (pre.js), and calls main(): main starts the
// same game the desktop window plays (app::WindowGame) and hands its frames to the browser's
// animation callback. Everything the frames use lives on the heap: main() returns before
// the first one, and the runtime's unwind leaves nothing of it on the stack.
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "app/window_game.h"
#include "engine/ads/ad_service.h"
#include "engine/core/components.h"
#include "engine/core/world.h"
#include "engine/runtime/command_line.h"

extern "C" {
void skyfront_first_frame();
void skyfront_game_ended(int code);
double skyfront_display_time();
}

namespace {

std::unique_ptr<app::WindowGame> game;
bool first_frame_shown = false;

void frame(void*) {
  if (!game) return;
  const bool more = game->one_frame();
  if (!first_frame_shown) {
    first_frame_shown = true;
    skyfront_first_frame();
  }
  if (more) return;
  emscripten_cancel_main_loop();
  skyfront_game_ended(game->finish());
}

nlohmann::json probe(const app::WindowGame& g) {
  const sf::World& world = g.world();
  nlohmann::json j;
  j["scene"] = world.scene_name();
  j["scene_index"] = world.scene_index();
  j["frame"] = world.frame();
  j["time"] = world.time_precise();
  j["time_scale"] = world.time_scale();
  j["prefs"] = const_cast<sf::World&>(world).prefs().all();
  nlohmann::json tags = nlohmann::json::object(), gauges = nlohmann::json::object(), gauge_rects = nlohmann::json::object(),
                 labels = nlohmann::json::array();
  for (const auto& o : world.objects()) {
    if (o->destroy_requested() || !o->active_in_hierarchy()) continue;
    if (const sf::Gauge* gauge = o->get<sf::Gauge>().get()) {
      gauges[gauge->caption] = o->transform().local_scale().x;
      gauge_rects[gauge->caption] = {gauge->rect.x, gauge->rect.y, gauge->rect.z, gauge->rect.w};
    }
    if (const sf::TextLabel* label = o->get<sf::TextLabel>().get(); label && !label->text().empty())
      labels.push_back(label->text());
    if (o->tag().empty()) continue;
    tags[o->tag()] = tags.value(o->tag(), 0) + 1;
    if (o->tag() == "Player") {
      const auto p = o->transform().position();
      j["player"] = {p.x, p.y, p.z};
    }
  }
  j["tags"] = tags;
  j["gauges"] = gauges;
  j["gauge_rects"] = gauge_rects;
  j["labels"] = labels;
  nlohmann::json controls = nlohmann::json::array();
  // A control's rect is where it is drawn (and where a finger finds it): the pads move
  // with the player's size and hand and the screen's size, so the scene's rect would miss.
  for (const auto& rc : world.live_controls())
    if (const sf::Control* c = rc.get()) {
      const glm::vec4 r = g.drawn_rect(*c);
      controls.push_back({{"path", c->object().path()}, {"caption", c->caption}, {"rect", {r.x, r.y, r.z, r.w}},
                          {"visible", c->visible}, {"held", c->held()}, {"disabled", c->disabled}});
    }
  j["controls"] = controls;
  const auto advert = sf::ads::AdService::instance().showing();
  j["advert"] = {{"active", advert.active}, {"rewarded", advert.rewarded}, {"can_skip", advert.can_skip},
                 {"notice", sf::ads::AdService::instance().notice()}};
  float sim_ms = 0, draw_ms = 0;
  g.last_frame_times(sim_ms, draw_ms);
  j["sim_ms"] = sim_ms;
  j["draw_ms"] = draw_ms;
  return j;
}

}  // namespace

// What the page's tests and benchmarks read between frames: the scene, time scale, saved
// preferences, objects by tag, gauges (and where they sit), the labels' texts, the player's position, the
// on-screen controls (where they are drawn, and which are disabled), the advert on screen and the last frame's
// times. A JSON text valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* skyfront_probe() {
  static std::string text;
  text = game ? probe(*game).dump() : "null";
  return text.c_str();
}

// The page turned upright, where the game is not played (the page covers it with a hint to
// turn the phone), and back: to the game this is the window losing its focus and gaining
// it again, so a level pauses and its sound goes quiet, as when the tab is left.
extern "C" EMSCRIPTEN_KEEPALIVE void skyfront_page_turned(int upright) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = upright ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
}

int main(int argc, char** argv) {
  // Marks of the start-up for the page's benchmarks: main entered, the game opened.
  EM_ASM(Module['mainAt'] = performance.now());
  // The page passes arguments from its address (?args=...); the content is packed at /content.
  std::vector<std::string> args(argv + 1, argv + argc);
  bool has_content = false;
  for (const auto& a : args) has_content = has_content || a == "--content";
  if (!has_content) {
    args.push_back("--content");
    args.push_back("/content");
  }
  const sf::CommandLine command_line = sf::parse_command_line(args, std::cout, std::cerr);
  int status = command_line.status;
  if (command_line.mode == sf::CommandLine::Mode::window || command_line.mode == sf::CommandLine::Mode::run)
    game = app::WindowGame::start(command_line, status, std::cout, std::cerr);
  if (!game) {
    if (command_line.mode != sf::CommandLine::Mode::done && status == 0) status = sf::kExitBadInput;
    skyfront_game_ended(status);
    return status;
  }
  EM_ASM(Module['openedAt'] = performance.now());
  // 0: the browser's own pace, one frame per display refresh; main returns at once. Nothing
  // waits inside a frame: the pacer counts the world frames due at the display frame's time
  // (60 a second at any refresh rate) and a frame with none due draws nothing new.
  game->set_clock([] { return skyfront_display_time() / 1000.0; });
  emscripten_set_main_loop_arg(frame, nullptr, 0, false);
  return 0;
}
