#pragma once
// Holding the bike still: its physics body made kinematic with every axis locked, and given back as it
// was. Used by the start sequence and by the crash and finish of a run.
#include <cstdint>

namespace ks {
class SceneObject;
}

/// What a body was before a freeze.
struct BodyState {
  bool valid = false;  // false when the object has no body
  bool kinematic = false;
  std::uint8_t constraints = 0;
};

/// Makes the physics body on `object` kinematic and locks all its axes; returns what it was. An object
/// without a body is left alone (the returned state is not valid).
BodyState freeze_body(ks::SceneObject& object);
/// Gives the body on `object` back the state a freeze returned; does nothing for an invalid state.
void restore_body(ks::SceneObject& object, const BodyState& state);
