/*
 * Turns player input into the poses of a model's elevators, rudders and flaps. Each update first
 * moves three stick values that persist between frames, then reads the flap key, and only then
 * poses the surfaces, so a change shows in the same frame. Elevators mix pitch and roll, rudders
 * follow yaw, and flaps ease towards a switched command. Rudders and flaps share one routine that
 * builds a rotation from three angles, while the GUI pass draws pitch and roll as a marker.
 */
#include "game/samples/fighter_surfaces.h"

#include <cmath>

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace game {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kMarkerSize = 16;

// The rudders and flaps sit on the airframe at fixed headings and banks; the control
// deflection is the attitude on top of that.
constexpr float kRudderHeading = 16;
// The two banks lie 17 degrees either side of 90, so with opposite headings the rudders stand as a
// mirrored pair.
constexpr float kRightRudderBank = 107;
constexpr float kLeftRudderBank = 73;
constexpr float kFlapHeading = 6;
constexpr float kFlapBank = 5;

// The clamp keeps a stick held at full input from winding up past its stop: 0.98 + 1 * 0.05 gives
// 1.03, stored as 1, so opposite input bites on the very next frame.
float step_stick(float stick, float input) { return sf::clamp(stick + input * FighterSurfacesControl::kStickStep, -1, 1); }

}  // namespace

void FighterSurfacesControl::start() {}

void FighterSurfacesControl::update() {
  move_sticks();
  if (world().input().key_down("F")) {
    f = turnFlap;
    turnFlap = !turnFlap;
  }
  set_elevators();
  set_rudders();
  move_flaps();
}

// Per frame, not per second: the sticks stay put when the input lets go.
void FighterSurfacesControl::move_sticks() {
  const Input& in = world().input();
  const float pitch = in.axis(useMouse ? "Mouse Y" : "Vertical");
  const float roll = in.axis(useMouse ? "Mouse X" : "Horizontal");
  MRx = step_stick(MRx, pitch);
  // Roll is negated so that right input drives MRz towards -1; the elevator mix and the marker's
  // position both count on that sign.
  MRz = step_stick(MRz, -roll);
  // Yaw has its own axis in both input modes; useMouse changes only pitch and roll.
  MRy = step_stick(MRy, in.axis("Yaw"));
}

// Pitch moves both elevators together; roll moves them against each other.
void FighterSurfacesControl::set_elevators() {
  // The mix is not clamped again, so full pitch with full roll reaches twice maxAngle on one side
  // and zero on the other. With maxAngle 20, MRx 0.5 and MRz 0.25, the right elevator takes 15
  // degrees and the left 5.
  rightElevator->set_local_rotation(sf::euler((MRz + MRx) * maxAngle, rightElevatorSetAngle, 0));
  leftElevator->set_local_rotation(sf::euler((MRx - MRz) * maxAngle, leftElevatorSetAngle, 0));
}

void FighterSurfacesControl::set_rudders() {
  TransAng(rightRudder, kRudderHeading, MRy * rudderMaxAngle, kRightRudderBank);
  TransAng(leftRudder, -kRudderHeading, MRy * rudderMaxAngle, kLeftRudderBank);
}

// The flaps ease towards their commanded extension rather than snapping to it.
void FighterSurfacesControl::move_flaps() {
  const float target = turnFlap ? 1.0f : 0.0f;
  // The step is a share of the remaining travel, so it shrinks near the target, and clamp01 stops
  // a long frame from overshooting. With turnSpeed 2 and 0.1 s frames, the extension goes 0, 0.2,
  // 0.36.
  angleX += (target - angleX) * sf::clamp01(turnSpeed * world().delta_time());
  TransAng(rightFlap, kFlapHeading, angleX * flapMaxAngle, kFlapBank);
  TransAng(leftFlap, -kFlapHeading, angleX * flapMaxAngle, -kFlapBank);
}

void FighterSurfacesControl::TransAng(const TransformRef& tr, float heading, float attitude, float bank) {
  const float h = heading * kPi / 180.0f * 0.5f;
  const float a = attitude * kPi / 180.0f * 0.5f;
  const float b = bank * kPi / 180.0f * 0.5f;
  c1 = std::cos(h);
  s1 = std::sin(h);
  c2 = std::cos(a);
  s2 = std::sin(a);
  c3 = std::cos(b);
  s3 = std::sin(b);
  // This is the product heading times bank times attitude, so the attitude turns the surface about
  // its own x axis first and the mounting angles then carry that hinge into place. A changed sign
  // would alter the order and tilt the hinge. Being a product of unit quaternions, it needs no
  // normalising; attitude 60 alone gives w 0.866 and x 0.5.
  w = c1 * c2 * c3 - s1 * s2 * s3;
  x = s1 * c2 * s3 + c1 * s2 * c3;
  y = s1 * c2 * c3 + c1 * s2 * s3;
  z = c1 * c2 * s3 - s1 * s2 * c3;
  tr->set_local_rotation(quat(w, x, y, z));
}

// Sticks centred put the marker mid-screen; a stick at its stop puts it on an edge.
void FighterSurfacesControl::on_gui() {
  Gui& gui = *world().gui();
  const glm::vec2 size = gui.screen_size();
  const float half = kMarkerSize * 0.5f;
  // Taking off half the marker size centres it on the point. On an 800 by 600 screen, MRz -1 and
  // MRx 0 give x 792 and y 292, which puts the centre on the right edge.
  gui.draw_texture({size.x * 0.5f * (1 - MRz) - half, size.y * 0.5f * (1 - MRx) - half, kMarkerSize, kMarkerSize},
                   tex.name);
}

namespace {
const sf::Registration<FighterSurfacesControl> reg([](auto& c) {
  c.meaning("moves a fighter model's elevators, flaps and rudders with three virtual sticks driven by the inputs, "
            "and marks on screen where the stick stands");
  c.field("tex", &FighterSurfacesControl::tex, "the marker drawn where the stick stands");
  c.field("rightElevator", &FighterSurfacesControl::rightElevator, "the right elevator's transform");
  c.field("leftElevator", &FighterSurfacesControl::leftElevator, "the left elevator's transform");
  c.field("rightFlap", &FighterSurfacesControl::rightFlap, "the right flap's transform");
  c.field("leftFlap", &FighterSurfacesControl::leftFlap, "the left flap's transform");
  c.field("rightRudder", &FighterSurfacesControl::rightRudder, "the right rudder's transform");
  c.field("leftRudder", &FighterSurfacesControl::leftRudder, "the left rudder's transform");
  c.field("MRx", &FighterSurfacesControl::MRx, "pitch stick, -1 to 1; full input moves it 0.05 a frame, and it stays "
                                               "put when the input lets go");
  c.field("MRy", &FighterSurfacesControl::MRy, "yaw stick, -1 to 1, moved like the pitch stick");
  c.field("MRz", &FighterSurfacesControl::MRz, "roll stick, -1 to 1, moved like the pitch stick (rolling right "
                                               "moves it towards -1)");
  c.field("maxAngle", &FighterSurfacesControl::maxAngle, "elevator deflection per unit of stick, degrees");
  c.field("flapMaxAngle", &FighterSurfacesControl::flapMaxAngle, "flap deflection when fully out, degrees");
  c.field("rudderMaxAngle", &FighterSurfacesControl::rudderMaxAngle, "rudder deflection per unit of yaw stick, "
                                                                     "degrees");
  c.field("rightElevatorSetAngle", &FighterSurfacesControl::rightElevatorSetAngle,
          "the right elevator's fixed turn about its y axis, degrees");
  c.field("leftElevatorSetAngle", &FighterSurfacesControl::leftElevatorSetAngle,
          "the left elevator's fixed turn about its y axis, degrees");
  c.field("useMouse", &FighterSurfacesControl::useMouse, "pitch and roll follow the mouse instead of the keyboard "
                                                         "axes");
  // If this starts out true, the flaps still ease out from the first frame, since angleX begins at
  // 0.
  c.field("turnFlap", &FighterSurfacesControl::turnFlap, "flaps commanded out; the F key switches it");
  c.own("f", &FighterSurfacesControl::f, "the flap command before the last press of F; nothing reads it");
  c.field("turnSpeed", &FighterSurfacesControl::turnSpeed, "how fast the flaps ease towards their command: the share "
                                                           "of the remaining travel covered per second");
  c.own("angleX", &FighterSurfacesControl::angleX, "flap extension, 0 in to 1 out");
  c.own("c1", &FighterSurfacesControl::c1, "cosine of half the heading of the last surface turn");
  c.own("c2", &FighterSurfacesControl::c2, "cosine of half the attitude of the last surface turn");
  c.own("c3", &FighterSurfacesControl::c3, "cosine of half the bank of the last surface turn");
  c.own("s1", &FighterSurfacesControl::s1, "sine of half the heading of the last surface turn");
  c.own("s2", &FighterSurfacesControl::s2, "sine of half the attitude of the last surface turn");
  c.own("s3", &FighterSurfacesControl::s3, "sine of half the bank of the last surface turn");
  c.own("w", &FighterSurfacesControl::w, "w of the last surface turn's rotation quaternion");
  c.own("x", &FighterSurfacesControl::x, "x of the last surface turn's rotation quaternion");
  c.own("y", &FighterSurfacesControl::y, "y of the last surface turn's rotation quaternion");
  c.own("z", &FighterSurfacesControl::z, "z of the last surface turn's rotation quaternion");
});
}  // namespace

}  // namespace game
