/*
 * Builds the audio device, hands it to the engine, ties it to the listener and makes sure a sound
 * bank exists.
 */
#include "engine/audio/audio_system.h"

#include <memory>

#include <fmt/format.h>

#include "engine/audio/null_device.h"
#include "engine/audio/openal_device.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/engine.h"

namespace ks {

AudioDevice& install_audio(Engine& engine, const AudioOptions& options) {
  // Returned before the options are read, so those of a second call have no effect.
  if (AudioDevice* existing = engine.service<AudioDevice>()) return *existing;
  Log& log = engine.log();
  std::unique_ptr<AudioDevice> device;
  if (!options.headless) {
    std::string why;
    if (auto al = OpenAlDevice::open(log, options.device_name, &why)) {
      log.info(fmt::format("Audio: playing through {}", al->name()));
      device = std::move(al);
    } else {
      log.error(fmt::format("Audio: no sound device could be opened ({}); the game plays silently", why));
    }
  }
  // Reached without a device both in headless runs and after a failed open, so there is one to
  // install below.
  if (!device) device = std::make_unique<NullDevice>(log);
  AudioDevice& ref = engine.add_service<AudioDevice>(std::move(device));
  // A pause or volume change lands at the frame time it was made, whichever hook made it.
  ref.follow(engine.audio_listener(), [&engine] { return engine.time().real_time(); });
  if (!engine.service<SoundBank>()) engine.add_service(std::make_unique<SoundBank>(log));
  return ref;
}

}  // namespace ks
