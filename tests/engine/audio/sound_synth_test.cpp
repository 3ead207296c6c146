// The generated sounds: each one the game asks for exists, has its length, is clean (finite, within full
// scale, audible), one-shots start and end silent, loops run seamlessly into themselves, and it is the same
// every time.
#include "engine/audio/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/sound_bank.h"
#include "engine/core/log.h"

namespace ks {
namespace {

struct Expected {
  const char* name;
  double seconds;
  bool loops;
};
// Music loops are eight whole bars: 8 x 4 beats at 100 and 125 beats a minute.
constexpr Expected kSounds[] = {
    {"engine", 1.0, true},       {"coin", 0.4, false}, {"crash", 1.4, false},      {"crowd", 3.0, false},
    {"hit", 0.35, false},        {"star", 0.9, false}, {"checkpoint", 0.8, false}, {"landing", 0.4, false},
    {"click", 0.06, false},      {"win", 2.0, false},  {"fail", 1.6, false},       {"menu_music", 19.2, true},
    {"game_music", 15.36, true},
};

class SoundBankTest : public testing::Test {
 protected:
  SoundBankTest() {
    log_.set_stderr(false);
    log_.set_capture(true);
  }
  Log log_;
  SoundBank bank_{log_};
};

TEST_F(SoundBankTest, EverySoundIsCleanAndHasItsLength) {
  ASSERT_EQ(SoundBank::names().size(), std::size(kSounds));
  for (const Expected& e : kSounds) {
    SCOPED_TRACE(e.name);
    const AudioClipPtr clip = bank_.get(e.name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), e.name);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_NEAR(clip->length(), e.seconds, 1.0 / clip->sample_rate());

    const auto s = clip->float_samples();
    ASSERT_EQ(s.size(), clip->frames());
    // The bank's clips make their samples when first read; they must be the sound itself.
    const auto& entry = *std::find_if(synth::catalogue().begin(), synth::catalogue().end(),
                                      [&](const synth::SynthSound& c) { return c.name == e.name; });
    const AudioClipPtr made = entry.make();
    EXPECT_TRUE(std::equal(s.begin(), s.end(), made->float_samples().begin(), made->float_samples().end()));
    double energy = 0.0;
    float peak = 0.0f;
    bool finite = true;
    for (std::size_t i = 0; i < s.size(); ++i) {
      finite = finite && std::isfinite(s[i]);
      peak = std::max(peak, std::abs(s[i]));
      energy += static_cast<double>(s[i]) * s[i];
    }
    EXPECT_TRUE(finite);
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.3f) << "too quiet to mix with the rest";
    EXPECT_GT(std::sqrt(energy / static_cast<double>(s.size())), 0.02) << "nearly silent";

    if (e.loops) {
      // Played round, the wave must bend across the seam no more sharply than it does just either side of
      // it; a cut shows up as a kink many times larger than its neighbours'.
      const std::size_t n = s.size();
      const auto bend = [&](std::size_t i) {
        return std::abs(s[(i + 1) % n] - 2.0f * s[i % n] + s[(i + n - 1) % n]);
      };
      float nearby = 0.0f;
      for (std::size_t i = 2; i < 64; ++i) nearby = std::max({nearby, bend(i), bend(n - i)});
      EXPECT_LE(std::max(bend(0), bend(n - 1)), 2.0f * nearby + 1e-4f)
          << "first " << s.front() << " last " << s.back();
    } else {
      EXPECT_LT(std::abs(s.front()), 0.01f) << "would click on start";
      EXPECT_LT(std::abs(s.back()), 0.01f) << "would click on end";
    }
  }
  EXPECT_TRUE(log_.captured().empty());
}

TEST_F(SoundBankTest, BuildsEachSoundOnceAndRefusesUnknownNamesWithOneLine) {
  const AudioClipPtr coin = bank_.get("coin");
  EXPECT_EQ(bank_.get("coin"), coin);
  EXPECT_EQ(bank_.get("Coin"), nullptr);
  EXPECT_EQ(bank_.get("Coin"), nullptr);
  EXPECT_EQ(log_.captured().size(), 1u);
}

AudioClipPtr half_second_tone() {
  std::vector<float> s(22050);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.06f);
  return AudioClip::create("tone", 1, 44100, std::move(s));
}
int g_made = 0;
AudioClipPtr counted_tone() {
  ++g_made;
  return half_second_tone();
}

// A deferred clip knows its length at once, makes its samples on the first read only, and reads as silence
// of its length when its maker gives something else (a maker out of step with its catalogue entry).
TEST(AudioClipTest, ADeferredClipIsMadeOnFirstReadOnlyAndIsSilentWhenItsMakerDisagrees) {
  g_made = 0;
  const AudioClipPtr clip = AudioClip::deferred("tone", 1, 44100, 22050, &counted_tone);
  ASSERT_TRUE(clip);
  EXPECT_DOUBLE_EQ(clip->length(), 0.5);
  EXPECT_EQ(g_made, 0);
  EXPECT_FLOAT_EQ(clip->sample(100), half_second_tone()->sample(100));
  EXPECT_EQ(clip->float_samples().size(), 22050u);
  EXPECT_EQ(g_made, 1);

  const AudioClipPtr wrong = AudioClip::deferred("tone", 1, 44100, 1000, &half_second_tone);
  ASSERT_EQ(wrong->float_samples().size(), 1000u);
  EXPECT_TRUE(std::all_of(wrong->float_samples().begin(), wrong->float_samples().end(),
                          [](float v) { return v == 0.0f; }));
  EXPECT_EQ(AudioClip::deferred("tone", 3, 44100, 10, &half_second_tone), nullptr);
}

TEST(SoundSynth, SameSamplesEveryTime) {
  for (auto make : {&synth::engine_loop, &synth::crowd, &synth::game_music}) {
    const AudioClipPtr a = make(), b = make();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(std::equal(a->float_samples().begin(), a->float_samples().end(), b->float_samples().begin(),
                           b->float_samples().end()))
        << a->name();
  }
}

}  // namespace
}  // namespace ks
