/*
 * One random draw at awake replaces the sky held in the shared render settings.
 */
#include "src/ui/skybox_manager.h"

#include <string>

#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "engine/runtime/runtime.h"

void SkyboxManager::on_awake() {
  if (skyBoxes.empty()) {
    engine().log().error("SkyboxManager: no sky materials to choose from; the sky stays as it was");
    return;
  }
  const int index = engine().random().range(0, static_cast<int>(skyBoxes.size()));
  const std::shared_ptr<ks::Material>& sky = skyBoxes[static_cast<std::size_t>(index)];
  ks::RenderSettings* settings = engine().service<ks::RenderSettings>();
  // A null entry is logged, but absent render settings end this silently; either way the sky is
  // not assigned.
  if (!sky || !settings) {
    if (!sky) engine().log().error("SkyboxManager: sky " + std::to_string(index) + " is missing");
    return;
  }
  settings->skybox = sky;
}
