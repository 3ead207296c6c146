#include "src/gameplay/build_later.h"

#include <utility>

#include "engine/core/scene_object.h"

void BuildLater::run() {
  if (done_) return;
  done_ = true;
  // Let go of what the builder holds (a level's data, say) once it has built.
  if (auto b = std::exchange(build, nullptr)) b(object());
}
