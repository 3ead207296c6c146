#pragma once
// A respawn point of the jointed bike: the first time the bike's body rides through it, it becomes the
// last point reached, turns its markers green, chimes and remembers the score. A crashed rider respawns
// there on a fresh bike (Reset, called by the rig).
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class AudioSource;
class Engine;
class MeshRenderer;
class SceneObject;
}  // namespace ks

class Checkpoint : public ks::Component {
 public:
  KS_COMPONENT(Checkpoint)

  /// Builds a whole rig on the object it is given (a bike template).
  using Template = std::function<void(ks::SceneObject&)>;

  /// Indexed by the stored "Bike".
  std::vector<Template> motorcyclePrefab;
  std::string tagToCheck = "Player";
  glm::vec4 activatedColor{0.0f, 1.0f, 0.0f, 1.0f};
  ks::Ref<ks::MeshRenderer> objectToChangeColor;
  ks::Ref<ks::MeshRenderer> objectToChangeColor2;
  ks::Ref<ks::AudioSource> audioSource;

  /// The last checkpoint reached (empty at first, and once its object is gone).
  static inline ks::Ref<ks::SceneObject> lastPoint;
  static inline Template moto;
  static inline int scoreAtLastPoint = 0;

  /// A new rig from `moto` at the last point's position, unturned; the score is set back to the one there.
  /// Does nothing without a last point or a template.
  static void Reset(ks::Engine& engine);

 protected:
  void on_start() override;
  void on_trigger_enter(ks::Collider& other) override;
};
