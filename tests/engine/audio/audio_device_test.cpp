// The device's book-keeping that every back-end shares, seen through the null device, and clip validation.
#include "engine/audio/audio_device.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/listener.h"
#include "engine/audio/null_device.h"
#include "engine/core/log.h"

namespace ks {
namespace {

// Drives a NullDevice by hand and checks how voice ids, the voice limit and clip validation
// behave. The device learns the time from the value given to update, so a voice plays out when a
// later update passes its end. silence() supplies mono 8 kHz clips of zero samples, 0.5 s giving
// 4000 of them. The clip test at the end needs no device.
AudioClipPtr silence(double seconds) {
  return AudioClip::create("silence", 1, 8000, std::vector<float>(static_cast<std::size_t>(seconds * 8000)));
}

TEST(AudioDevice, StaleIdsNeverReachAVoiceThatReusedTheirSlot) {
  Log log;
  log.set_stderr(false);
  NullDevice device(log);
  AudioListener listener;
  // Gives the device its starting time, so the update to 1.0 below covers a whole second, twice
  // the length of the 0.5 s clip.
  device.update(0.0, listener);
  const VoiceId first = device.play(silence(0.5), {});
  device.update(1.0, listener);  // played out
  EXPECT_EQ(device.state(first), VoiceState::Stopped);

  const VoiceId second = device.play(silence(5.0), {});
  // The calls with the stale id prove something only if both ids share an index, so the test ends
  // here when they do not.
  ASSERT_EQ(second.index, first.index) << "the slot is reused";
  device.stop(first);
  device.pause(first);
  device.seek(first, 1.0);
  EXPECT_EQ(device.state(second), VoiceState::Playing);
  // A seek that got through on the stale id would show as 1.0 here.
  EXPECT_EQ(device.time(second), 0.0);
  EXPECT_EQ(device.state(VoiceId{}), VoiceState::Stopped);
}

TEST(AudioDevice, PlaysBeyondTheVoiceLimitFailWithOneLine) {
  Log log;
  log.set_stderr(false);
  log.set_capture(true);
  NullDevice device(log);
  std::vector<VoiceId> ids;
  for (std::uint32_t i = 0; i < AudioDevice::kMaxVoices; ++i) ids.push_back(device.play(silence(1.0), {}));
  EXPECT_TRUE(ids.back());
  EXPECT_FALSE(device.play(silence(1.0), {}));
  EXPECT_FALSE(device.play(silence(1.0), {}));
  EXPECT_EQ(log.captured().size(), 1u);
  device.stop(ids[7]);
  EXPECT_TRUE(device.play(silence(1.0), {})) << "a freed voice can be used again";
  EXPECT_FALSE(device.play(nullptr, {}));
  EXPECT_FALSE(device.play(silence(0.0), {}));
}

TEST(AudioClip, RejectsBadLayoutsAndCleansBadSamples) {
  struct Case {
    int channels, rate;
    std::size_t samples;
  };
  // Nine samples divide evenly into three channels, so that case can fail only on its channel
  // count. Eleven samples leave half a stereo frame over.
  for (const Case& c :
       {Case{0, 8000, 10}, Case{3, 8000, 9}, Case{1, 100, 10}, Case{1, 500000, 10}, Case{2, 8000, 11}}) {
    std::string error;
    EXPECT_EQ(AudioClip::create("bad", c.channels, c.rate, std::vector<float>(c.samples), &error), nullptr);
    EXPECT_NE(error.find("\"bad\""), std::string::npos) << error;
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Samples are interleaved: frame 0 holds NaN and 2.0, frame 1 holds -3.0 and 0.5. NaN becomes 0,
  // and values beyond full scale are clamped to 1 or -1.
  const auto f = AudioClip::create("f", 2, 8000, std::vector<float>{nan, 2.0f, -3.0f, 0.5f});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->frames(), 2u);
  EXPECT_DOUBLE_EQ(f->length(), 2.0 / 8000);
  EXPECT_EQ(f->sample(0, 0), 0.0f);
  EXPECT_EQ(f->sample(0, 1), 1.0f);
  EXPECT_EQ(f->sample(1, 0), -1.0f);
  EXPECT_EQ(f->sample(1, 1), 0.5f);

  // Integer samples read as value / 32768, so -32768 gives -1.0 and 16384 gives 0.5.
  const auto i = AudioClip::create("i", 1, 8000, std::vector<std::int16_t>{-32768, 16384});
  ASSERT_TRUE(i);
  EXPECT_EQ(i->format(), SampleFormat::Int16);
  EXPECT_EQ(i->sample(0), -1.0f);
  EXPECT_EQ(i->sample(1), 0.5f);
}

}  // namespace
}  // namespace ks
