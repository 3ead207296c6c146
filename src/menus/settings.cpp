/*
 * Shows the quality levels in a drop-down and carries a choice through to the renderer and the
 * saved game. ChangeQualitySettings reads the choice and starts ChangeQuality, which switches the
 * renderer behind the loading cover and stores the result. In the quality namespace, apply_stored
 * puts a stored choice back on a renderer, and start_first_pick measures for one when none is
 * stored. Both take the presence of the GraphicsQuality key as the sign that a choice exists.
 */
#include "src/menus/settings.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/render/quality.h"
#include "engine/render/quality_pick.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/dropdown.h"
#include "src/gameplay/save_keys.h"
#include "src/ui/ui_manager.h"

namespace {
ks::Ref<Settings> s_instance;
KS_STATIC_RESET({ s_instance = {}; });
}  // namespace

// Searches only while no live instance is recorded, so a destroyed one is replaced on the next
// call.
Settings* Settings::Instance() {
  if (!s_instance) {
    ks::Engine* engine = ks::Engine::current();
    if (Settings* found = engine ? engine->find_any<Settings>() : nullptr) {
      s_instance = ks::Ref<Settings>(found);
      found->object().survive_loads();
    }
  }
  return s_instance.get();
}

void Settings::on_start() {
  QualitySettingsNames.clear();
  // Names are added in level order, which is what lets a drop-down index serve as a quality level.
  for (const ks::QualityLevel& level : ks::quality_levels()) QualitySettingsNames.emplace_back(level.name);
  if (ks::Dropdown* dropdown = qualitydropDown.get()) {
    dropdown->set_options(QualitySettingsNames);
    const ks::Renderer* renderer = engine().service<ks::Renderer>();
    // Set without notifying, so showing the current level does not count as a choice.
    dropdown->set_value_without_notify(renderer ? renderer->quality_level() : ks::default_quality_level());
  }
}

void Settings::ChangeQualitySettings() {
  if (!qualitydropDown) {
    engine().log().error("ChangeQualitySettings: the drop-down is missing from the scene");
    return;
  }
  // The value is read now and passed by copy; moving the drop-down during the wait does not alter
  // this change.
  start_routine("ChangeQuality", ChangeQuality(qualitydropDown->value()));
}

ks::Routine Settings::ChangeQuality(int qualityValue) {
  UIManager* ui = UIManager::Instance();
  if (ui) ui->PanelAnimIn(ui->loadingPanel);
  co_await ks::wait_seconds(kSwitchWait);
  if (ks::Renderer* renderer = engine().service<ks::Renderer>()) {
    renderer->set_quality_level(qualityValue);
    // The level and scales are read back from the renderer, so what is stored is what it holds
    // after the switch.
    quality::store(engine().store(), renderer->quality_level(), renderer->quality().render_scale,
                   renderer->quality().frame_scale);
  } else
    engine().log().error(fmt::format("ChangeQuality: no renderer to set quality level {}", qualityValue));
  co_await ks::wait_seconds(kCoverWait);
  // The panel manager may have gone with its scene meanwhile.
  ui = UIManager::Instance();
  if (ui) ui->PanelAnimOut(ui->loadingPanel);
}

namespace quality {

void store(ks::Store& store, int level, float render_scale, float frame_scale) {
  // One batch keeps the three keys together, so a level is not saved beside another level's
  // scales.
  store.batch([&] {
    ks::set(store, keys::GraphicsQuality, level);
    ks::set(store, keys::RenderScale, render_scale);
    ks::set(store, keys::FrameScale, frame_scale);
  });
}

bool apply_stored(const ks::Store& store, ks::Renderer& renderer) {
  // Tests for the key itself, since a stored level 0 is a valid choice.
  if (!store.type_of(keys::GraphicsQuality.text)) return false;
  const int last = static_cast<int>(ks::quality_levels().size()) - 1;
  // A stored level outside the list is pulled to its nearest end: with three levels, 7 becomes 2
  // and -1 becomes 0.
  const int level = std::clamp(ks::get(store, keys::GraphicsQuality), 0, last);
  // The level goes first because the stored scales below are meant to replace its own.
  renderer.set_quality_level(level);
  // Without a scale (or a damaged one) the level's own; the renderer keeps it in its range.
  if (store.type_of(keys::RenderScale.text)) renderer.set_render_scale(ks::get(store, keys::RenderScale));
  if (store.type_of(keys::FrameScale.text)) renderer.set_frame_scale(ks::get(store, keys::FrameScale));
  return true;
}

bool start_first_pick(ks::Engine& engine, int start_scene) {
  ks::Renderer* renderer = engine.service<ks::Renderer>();
  if (!renderer || renderer->backend() == ks::RenderBackend::Null) return false;
  if (engine.store().type_of(keys::GraphicsQuality.text)) return false;
  // The callbacks run after this function has returned, so they carry the engine's address by
  // value.
  ks::Engine* e = &engine;
  engine.add_service(std::make_unique<ks::QualityPicker>(
      engine, *renderer,
      [e](const ks::QualityPickResult& r) {
        // A choice the player made meanwhile wins.
        if (!e->store().type_of(keys::GraphicsQuality.text))
          store(e->store(), r.chosen.level, r.chosen.render_scale, r.chosen.frame_scale);
      },
      [e, start_scene] { return e->scenes().active_build_index() == start_scene; }));
  return true;
}

}  // namespace quality
