#pragma once
// The game's icons, drawn in code at start-up and handed to the renderer as named sprites, so an Image
// shows one by setting its `sprite`. The tintable ones ("Star", "StarOutline", "Lock", "Circle", "Coin")
// are white with grey shading: the image's colour paints them. The objective pictures ("ObjectiveFinish",
// "ObjectiveStunt", "ObjectiveCoins", "ObjectiveFuel", "ObjectiveTime") and "Fuel" carry their own colours.
// "Energy", "SoundOn" and "SoundOff" are white, for tinting too.
#include <memory>
#include <string_view>

namespace ks {
class Renderer;
class Texture;
}  // namespace ks

namespace kit {

/// The icon called `name`, drawn once per process; null for a name that is not one of ours.
[[nodiscard]] std::shared_ptr<ks::Texture> icon(std::string_view name);

/// Hands every icon to the renderer.
void install_icons(ks::Renderer& renderer);

}  // namespace kit
