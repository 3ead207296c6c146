#include "src/gameplay/level_objectives.h"

#include "engine/runtime/runtime.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/save_keys.h"

namespace {
constexpr int kPictures = 5;
}  // namespace

void LevelObjectives::on_enable() {
  const int level = ks::get(engine().store(), keys::Level);
  // A level outside the grid (a damaged or absent "Level") leaves the display as it was.
  if (level < 1 || level > levels::count()) return;
  const auto index = static_cast<std::size_t>(level - 1);
  if (objNumber && index < levelObjs.size()) objNumber->set_text(std::to_string(levelObjs[index]));
  const auto picture = static_cast<std::size_t>((level - 1) % kPictures);
  if (picture >= objRepresentaion.size()) return;
  for (const auto& image : objRepresentationInGame)
    if (image) image->sprite = objRepresentaion[picture];
}
