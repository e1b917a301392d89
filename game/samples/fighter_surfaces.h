#pragma once
// The fighter model's control surfaces: elevators, flaps and rudders follow three virtual
// sticks driven by the inputs, and a marker shows where the stick stands.
#include "engine/content/codecs.h"
#include "engine/core/behaviour.h"
#include "engine/core/resources.h"

namespace game {

using namespace sf;

class FighterSurfacesControl : public Behaviour {
  SF_BEHAVIOUR(FighterSurfacesControl)
 public:
  // Each frame of full input moves a stick this far: 20 frames from centre to the stop.
  static constexpr float kStickStep = 0.05f;

  void start() override;
  void update() override;
  void on_gui() override;

  TextureRef tex;
  TransformRef rightElevator;
  TransformRef leftElevator;
  TransformRef rightFlap;
  TransformRef leftFlap;
  TransformRef rightRudder;
  TransformRef leftRudder;
  float MRx = 0;
  float MRy = 0;
  float MRz = 0;
  float maxAngle = 0;
  float flapMaxAngle = 0;
  float rudderMaxAngle = 0;
  float rightElevatorSetAngle = 0;
  float leftElevatorSetAngle = 0;
  bool useMouse = false;
  bool turnFlap = false;
  bool f = false;
  float turnSpeed = 0;
  float angleX = 0;
  float c1 = 0, c2 = 0, c3 = 0, s1 = 0, s2 = 0, s3 = 0, w = 0, x = 0, y = 0, z = 0;

  // Sets the local rotation of `tr` from a heading (about y), an attitude (about x) and a
  // bank (about z), in degrees, keeping the half-angle terms it worked with.
  void TransAng(const TransformRef& tr, float heading, float attitude, float bank);

 private:
  void move_sticks();
  void set_elevators();
  void set_rudders();
  void move_flaps();
};

}  // namespace game
