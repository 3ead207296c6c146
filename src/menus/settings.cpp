#include "src/menus/settings.h"

#include <fmt/format.h>

#include "engine/runtime/runtime.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/ui/dropdown.h"
#include "src/ui/ui_manager.h"

namespace {
ks::Ref<Settings> s_instance;
KS_STATIC_RESET({ s_instance = {}; });
}  // namespace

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
  for (const ks::QualityLevel& level : ks::quality_levels()) QualitySettingsNames.emplace_back(level.name);
  if (ks::Dropdown* dropdown = qualitydropDown.get()) {
    dropdown->set_options(QualitySettingsNames);
    const ks::Renderer* renderer = engine().service<ks::Renderer>();
    dropdown->set_value_without_notify(renderer ? renderer->quality_level() : ks::default_quality_level());
  }
}

void Settings::ChangeQualitySettings() {
  if (!qualitydropDown) {
    engine().log().error("ChangeQualitySettings: the drop-down is missing from the scene");
    return;
  }
  start_routine("ChangeQuality", ChangeQuality(qualitydropDown->value()));
}

ks::Routine Settings::ChangeQuality(int qualityValue) {
  UIManager* ui = UIManager::Instance();
  if (ui) ui->PanelAnimIn(ui->loadingPanel);
  co_await ks::wait_seconds(kSwitchWait);
  if (ks::Renderer* renderer = engine().service<ks::Renderer>()) renderer->set_quality_level(qualityValue);
  else engine().log().error(fmt::format("ChangeQuality: no renderer to set quality level {}", qualityValue));
  co_await ks::wait_seconds(kCoverWait);
  // The panel manager may have gone with its scene meanwhile.
  ui = UIManager::Instance();
  if (ui) ui->PanelAnimOut(ui->loadingPanel);
}
