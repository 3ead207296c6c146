#pragma once
// The figures of the showcase "Game": a mechanic turning a valve wheel, his arms and legs bent by the
// biped IK solver toward the wheel's handles and his footing (FullBipedIkTest), and a crash-test dummy on a
// bobbing riding simulator, a ragdoll held at the hips, hands and feet by five clamps it is moved to each
// frame (RagdollTest) while the rest of it sways on its joints.
namespace ks {
class SceneObject;
}

namespace showcase {

/// The mechanic's workstation under `parent`: the wheel on its stand (turning, a TyreRotator) and the
/// mechanic facing it along the parent's +X. Returns the mechanic ("Mechanic").
ks::SceneObject& build_mechanic(ks::SceneObject& parent);

/// The riding simulator under `parent`, facing +X, and the dummy held on it. Returns the dummy
/// ("Dummy").
ks::SceneObject& build_riding_simulator(ks::SceneObject& parent);

}  // namespace showcase
