// Raw input as the game reads it each frame: keys, the mouse and fingers as pointers
// with one-frame press/release edges. Events are injected into SDL's queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/window.h"

namespace sf::platform {
namespace {

// GoogleTest builds a new fixture for each test, so no held key, finger or queued window state is
// carried over in window_. The 200x100 size is what the expected pixel positions below are worked
// out from.
class WindowInput : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowConfig cfg;
    cfg.width = 200;
    cfg.height = 100;
    cfg.offscreen = true;
    std::string why;
    // A skip in SetUp also keeps the test body from running, so the tests can use window_ without
    // checking it.
    if (!window_.open(cfg, &why)) GTEST_SKIP() << "no window: " << why;
    window_.poll();  // drain whatever the driver queued on creation
  }

  // SDL gives finger positions as fractions of the window, and poll() turns them into pixels: x01
  // 0.25 of 200 becomes 50.
  static void push_finger(Uint32 type, SDL_FingerID id, float x01, float y01) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x01;
    e.tfinger.y = y01;
    SDL_PushEvent(&e);
  }
  static void push_key(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  // Unlike fingers, mouse positions are already in window pixels.
  static void push_mouse_button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  // The result points into in.pointers, so it must be looked up again after each new poll() is
  // assigned to the same variable. A missing id gives nullptr.
  static const InputEvents::Pointer* pointer(const InputEvents& in, int id) {
    auto it = std::find_if(in.pointers.begin(), in.pointers.end(), [id](const auto& p) { return p.id == id; });
    return it == in.pointers.end() ? nullptr : &*it;
  }

  Window window_;
};

TEST_F(WindowInput, ReportsTheDrawableSize) {
  const InputEvents in = window_.poll();
  EXPECT_EQ(in.width, 200);
  EXPECT_EQ(in.height, 100);
  EXPECT_FALSE(in.quit);
}

TEST_F(WindowInput, KeysGoDownAndUpOncePerPressIgnoringRepeats) {
  push_key(SDL_KEYDOWN, SDLK_SPACE);
  push_key(SDL_KEYDOWN, SDLK_SPACE, true);
  push_key(SDL_KEYDOWN, SDLK_LEFT);
  InputEvents in = window_.poll();
  // Both presses arrive in one poll, in the order pushed, and the repeat adds no second entry.
  EXPECT_EQ(in.keys_down, (std::vector<int>{SDLK_SPACE, SDLK_LEFT}));
  EXPECT_TRUE(in.keys_up.empty());
  push_key(SDL_KEYUP, SDLK_SPACE);
  in = window_.poll();
  EXPECT_TRUE(in.keys_down.empty());
  EXPECT_EQ(in.keys_up, (std::vector<int>{SDLK_SPACE}));
}

TEST_F(WindowInput, FingersArePointersWithOneFrameEdges) {
  // SDL's own ids, 77 and 78, are arbitrary; the window hands out small ones from 1 in order of
  // arrival.
  push_finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f);
  push_finger(SDL_FINGERDOWN, 78, 0.75f, 0.5f);
  InputEvents in = window_.poll();
  const auto* a = pointer(in, 1);
  const auto* b = pointer(in, 2);
  ASSERT_TRUE(a && b) << "two fingers, ids 1 and 2 beside the mouse's 0";
  EXPECT_FLOAT_EQ(a->x, 50);
  EXPECT_FLOAT_EQ(a->y, 50);
  EXPECT_TRUE(a->down && a->pressed && !a->released);
  EXPECT_FLOAT_EQ(b->x, 150);

  // No new press is sent, so down must be remembered from the last poll. The position becomes 0.3
  // * 200 = 60 and 0.6 * 100 = 60.
  push_finger(SDL_FINGERMOTION, 77, 0.3f, 0.6f);
  in = window_.poll();
  a = pointer(in, 1);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->down && !a->pressed) << "the press edge lasts one frame";
  EXPECT_FLOAT_EQ(a->x, 60);
  EXPECT_FLOAT_EQ(a->y, 60);

  // A lifted finger stays in the list for this one poll, so that its release can be seen.
  push_finger(SDL_FINGERUP, 77, 0.3f, 0.6f);
  in = window_.poll();
  a = pointer(in, 1);
  ASSERT_TRUE(a);
  EXPECT_TRUE(!a->down && a->released);
  EXPECT_TRUE(pointer(in, 2) && pointer(in, 2)->down) << "the other thumb still holds";

  in = window_.poll();
  EXPECT_EQ(pointer(in, 1), nullptr) << "a lifted finger is gone the frame after";
  // Finger 78 still holds id 2, so the newcomer takes the free 1 and not the next unused number.
  push_finger(SDL_FINGERDOWN, 79, 0.1f, 0.1f);
  in = window_.poll();
  EXPECT_NE(pointer(in, 1), nullptr) << "a new finger reuses the freed id";
}

TEST_F(WindowInput, MouseIsPointerZero) {
  push_mouse_button(SDL_MOUSEBUTTONDOWN, 30, 40);
  InputEvents in = window_.poll();
  const auto* m = pointer(in, 0);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->down && m->pressed);
  EXPECT_FLOAT_EQ(m->x, 30);
  EXPECT_FLOAT_EQ(m->y, 40);
  push_mouse_button(SDL_MOUSEBUTTONUP, 31, 41);
  in = window_.poll();
  m = pointer(in, 0);
  ASSERT_TRUE(m);
  EXPECT_TRUE(!m->down && m->released && !m->pressed);
}

TEST_F(WindowInput, QuitRequestIsReported) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_TRUE(window_.poll().quit);
}

// A loop that runs until quit therefore ends at once when its window was never opened.
TEST(WindowClosed, PollOnAClosedWindowAsksToQuit) {
  Window w;
  EXPECT_TRUE(w.poll().quit);
  std::vector<std::uint8_t> px;
  int width = 0, height = 0;
  EXPECT_FALSE(w.read_pixels(px, width, height));
}

// A window that closes leaves nothing for the next one: SDL's queue outlives a window while
// anything else (the sound) keeps SDL's events up, and a new window's ids start again at 1,
// so what the old one queued on its way out (hidden, keys, a tap) would reach the new one
// as its own: a level started after it would open paused.
TEST(WindowReopened, ReadsNothingTheClosedWindowLeft) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();  // as the sound device does
  WindowConfig cfg;
  cfg.width = 200;
  cfg.height = 100;
  cfg.offscreen = true;
  std::string why;
  {
    Window first;
    if (!first.open(cfg, &why)) {
      SDL_QuitSubSystem(SDL_INIT_EVENTS);
      GTEST_SKIP() << "no window: " << why;
    }
    SDL_ShowWindow(first.sdl_window());  // a window the player saw hides as it closes
    first.poll();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&e);  // a key the closing window never read
  }
  Window second;
  ASSERT_TRUE(second.open(cfg, &why)) << why;
  const InputEvents in = second.poll();
  EXPECT_FALSE(in.focus_lost) << "the closed window's hiding";
  EXPECT_TRUE(in.keys_down.empty()) << "the closed window's key";
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(WritePng, RejectsBadSizes) {
  // 16 bytes are 2x2 pixels of four bytes each; a 3x2 image would need 24.
  const std::vector<std::uint8_t> four_pixels(16, 255);
  EXPECT_FALSE(write_png("/tmp/skyfront_never.png", four_pixels, 0, 2));
  EXPECT_FALSE(write_png("/tmp/skyfront_never.png", four_pixels, 3, 2)) << "buffer too small";
  // Here the size matches the buffer, so only the missing directory can make the write fail.
  EXPECT_FALSE(write_png("/no/such/dir/x.png", four_pixels, 2, 2));
}

}  // namespace
}  // namespace sf::platform
