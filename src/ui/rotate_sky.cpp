#include "src/ui/rotate_sky.h"

#include <cmath>

#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "engine/runtime/runtime.h"

void RotateSky::on_update() {
  ks::RenderSettings* settings = engine().service<ks::RenderSettings>();
  if (!settings || !settings->skybox) return;
  // Wrapped in double before it becomes a float, so hours of play keep the turn smooth.
  const double angle = std::fmod(engine().time().game_time() * static_cast<double>(RoateSpeed), 360.0);
  settings->skybox->set_float("_Rotation", static_cast<float>(angle));
}
