/*
 * Clicks the button on the same object in the frame its key or alternative key goes down.
 */
#include "engine/ui/key_shortcut.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"

namespace ks {

void KeyShortcut::on_update() {
  const Input& in = engine().input();
  // Unknown marks an unset key and is not looked up; both keys going down together still make one
  // click.
  const bool down = (key != Key::Unknown && in.key_down(key)) || (alt != Key::Unknown && in.key_down(alt));
  if (!down) return;
  if (Button* b = object().get_component<Button>(); b && b->can_click()) b->click();
}

void KeyShortcut::describe(nlohmann::json& out) const {
  out["key"] = std::string(key_name(key));
  if (alt != Key::Unknown) out["alt"] = std::string(key_name(alt));
}

}  // namespace ks
