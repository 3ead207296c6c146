// The OpenAL back-end on a real OpenAL device. Skipped where none can be opened.
#include "engine/audio/openal_device.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/listener.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace ks {
namespace {

// Unless told otherwise, OpenAL Soft mixes into its silent output: the back-end then really runs on machines
// without a sound card, and tests stay quiet on ones with one. It must be set before the first OpenAL call.
[[maybe_unused]] const bool kQuietOpenAl = [] { return ::setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class OpenAlTest : public testing::Test {
 protected:
  void SetUp() override {
    log_.set_stderr(false);
    log_.set_capture(true);
    std::string why;
    device_ = OpenAlDevice::open(log_, {}, &why);
    if (!device_) GTEST_SKIP() << "no OpenAL device: " << why;
  }
  /// Updates the device until `done` holds, for at most `seconds` of wall time.
  bool wait_until(const std::function<bool()>& done, double seconds = 3.0) {
    const double end = now() + seconds;
    for (;;) {
      device_->update(now(), listener_);
      if (done()) return true;
      if (now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void pause_for(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    device_->update(now(), listener_);
  }

  Log log_;
  AudioListener listener_;
  std::unique_ptr<OpenAlDevice> device_;
};

TEST_F(OpenAlTest, VoicesPlayPauseLoopAndEndOnTheDevice) {
  const auto mono = AudioClip::create("mono", 1, 22050, std::vector<float>(22050 / 5, 0.1f));
  const auto stereo = AudioClip::create("stereo", 2, 44100, std::vector<std::int16_t>(2 * 44100 / 5, 1000));
  const auto loop = AudioClip::create("loop", 1, 22050, std::vector<float>(22050 / 10, 0.1f));
  device_->update(now(), listener_);
  const VoiceId a = device_->play(mono, {});
  const VoiceId b = device_->play(stereo, {.volume = 0.5f});
  const VoiceId c = device_->play(loop, {.loop = true});
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(device_->name().find("OpenAL"), std::string_view::npos);

  ASSERT_TRUE(wait_until([&] { return device_->time(a) > 0.02; })) << "the device does not move";
  device_->pause(a);
  const double held_at = device_->time(a);
  pause_for(0.1);
  EXPECT_EQ(device_->state(a), VoiceState::Paused);
  EXPECT_NEAR(device_->time(a), held_at, 1e-3);
  device_->resume(a);

  EXPECT_TRUE(wait_until([&] {
    return device_->state(a) == VoiceState::Stopped && device_->state(b) == VoiceState::Stopped;
  })) << "clips that do not loop end";
  EXPECT_EQ(device_->state(c), VoiceState::Playing) << "the loop goes on past its length";
  EXPECT_EQ(device_->voice_count(), 1u);

  listener_.set_volume(0.25f);
  listener_.set_paused(true);
  device_->update(now(), listener_);
  ALfloat gain = 0.0f;
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 1.0f) << "the listener's volume goes on each voice, so one may ignore it";
  EXPECT_FLOAT_EQ(device_->gain(c), 0.25f);
  EXPECT_TRUE(device_->held(c));
  const double loop_at = device_->time(c);
  pause_for(0.05);
  EXPECT_NEAR(device_->time(c), loop_at, 1e-3);

  // A voice started under the listener's pause waits at its offset and starts from there.
  const VoiceId d = device_->play(mono, {}, 0.15);
  EXPECT_NEAR(device_->time(d), 0.15, 1e-3);
  listener_.set_paused(false);
  EXPECT_TRUE(wait_until([&] { return device_->state(d) == VoiceState::Stopped; }, 1.0));
  device_->stop(c);
  EXPECT_EQ(device_->voice_count(), 0u);
  EXPECT_TRUE(log_.captured().empty()) << log_.captured().front().text;
}

TEST(OpenAlInstall, AnEngineWithASoundCardPlaysThroughIt) {
  test::TempDir dir;
  StoreError err{};
  auto engine = create_engine(EngineConfig{.data_dir = dir.path(), .log_to_stderr = false}, &err);
  ASSERT_TRUE(engine);
  AudioDevice& device = install_audio(*engine, /*headless=*/false);
  if (device.name() == "null") GTEST_SKIP() << "no OpenAL device";
  auto& s = engine->create_object("Bike").add_component<AudioSource>();
  s.set_clip(engine->service<SoundBank>()->get("engine"));
  s.set_loop(true);
  s.set_pitch(1.6f);
  s.play();
  engine->frame();
  EXPECT_TRUE(s.is_playing());
  EXPECT_FLOAT_EQ(device.params(s.voice()).pitch, 1.6f);
}

}  // namespace
}  // namespace ks
