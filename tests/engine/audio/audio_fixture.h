#pragma once
// An engine with the null audio device installed, and helpers to make sources and plain clips.
#include <cstddef>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/scene_object.h"
#include "tests/support/engine_fixture.h"

namespace ks::test {

class AudioTest : public EngineTest {
 protected:
  AudioTest() {
    if (engine_) device_ = &install_audio(engine(), /*headless=*/true);
  }

  /// A clip of `seconds` at 8 kHz; what it holds does not matter to the null device.
  static AudioClipPtr clip(double seconds) {
    return AudioClip::create("tone", 1, 8000,
                             std::vector<float>(static_cast<std::size_t>(seconds * 8000), 0.25f));
  }
  AudioSource& source(AudioClipPtr c = clip(1.0)) {
    auto& s = engine().create_object("Speaker").add_component<AudioSource>();
    s.set_clip(std::move(c));
    return s;
  }

  AudioDevice* device_ = nullptr;
};

}  // namespace ks::test
