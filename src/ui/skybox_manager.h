#pragma once
// Picks the scene's sky at random from a list of sky materials when the scene opens, so the same level
// does not always look the same.
#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace ks {
class Material;
}

class SkyboxManager : public ks::Component {
 public:
  KS_COMPONENT(SkyboxManager)

  SkyboxManager() = default;
  /// The skies to choose from, set in the scene; the list should hold at least one material.
  explicit SkyboxManager(std::vector<std::shared_ptr<ks::Material>> skies) : skyBoxes(std::move(skies)) {}

 protected:
  /// Makes one of the list, chosen uniformly with the game's random source, the scene's sky. An empty
  /// list (or a null entry) is logged and leaves the sky as it was.
  void on_awake() override;

 private:
  std::vector<std::shared_ptr<ks::Material>> skyBoxes;
};
