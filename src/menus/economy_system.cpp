/*
 * Fills and shows the menu's energy row. Starting writes the opening energy to the store and
 * schedules one check 4 seconds later; the check reads the value back, lights that many icons and,
 * when the row is not full, starts the routine that stamps the time. The store is the link between
 * the two steps, so a value written during the delay is the one displayed.
 */
#include "src/menus/economy_system.h"

#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/save_keys.h"

KS_STATIC_RESET({
  EconomySystem::coinsValue = 0;
  EconomySystem::cashValue = 0;
  EconomySystem::tokenValue = 0;
  EconomySystem::energyValue = 0;
  EconomySystem::xpValue = 0;
});

std::string EconomySystem::date_time_text(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  // gmtime_r fills the local struct in UTC, so the text does not depend on the device's time zone.
  gmtime_r(&seconds, &utc);
  return fmt::format("{:%m/%d/%Y %H:%M:%S}", utc);
}

void EconomySystem::on_start() {
  ks::set(engine().store(), keys::EnergyValue, kStartEnergy);
  energyGainer = EnergyGainer();
  invoke("EnergyChecker", kCheckDelay, [this] { EnergyChecker(); });
}

void EconomySystem::EnergyChecker() {
  ks::Log& log = engine().log();
  energyValue = ks::get(engine().store(), keys::EnergyValue);
  const auto light = [this, &log](int count, bool mark) {
    for (int i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      // The bounds test comes first, so a list that is too short logs an error for each absent
      // icon instead of being read past its end.
      if (at < energySprites.size() && energySprites[at])
        energySprites[at]->set_active(true);
      else
        log.error(fmt::format("EconomySystem: energy icon {} is missing from the scene", i));
      if (mark) log.info("spriteactive");
    }
  };
  // A full row is lit without the log line per icon and starts no routine. With 8 stored, icons 0
  // to 7 are lit and the routine begins.
  if (energyValue == kIcons) {
    light(kIcons, false);
    return;
  }
  if (energyValue > kIcons) return;
  log.info(std::to_string(energyValue));
  light(energyValue, true);
  // The routine made at start runs once; a second check would need a fresh one.
  if (!energyGainer) energyGainer = EnergyGainer();
  start_routine("EnergyGainer", std::move(energyGainer));
  log.info("energyGainStarted");
}

ks::Routine EconomySystem::EnergyGainer() {
  startTime = std::chrono::system_clock::now();
  auto& store = engine().store();
  ks::set(store, keys::Time, date_time_text(startTime));
  engine().log().info(ks::get(store, keys::Time));
  co_await ks::wait_seconds(kCheckDelay);
}
