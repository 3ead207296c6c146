// AudioSource through the null device: playback state, time with real time, loops and clip ends, clamps,
// the global listener, lifecycle and one-shots.
#include "engine/audio/audio_source.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/runtime/runtime.h"
#include "tests/engine/audio/audio_fixture.h"

namespace ks {
namespace {

using test::AudioTest;
// Plays AudioSource components on the fixture's null device and checks both what the source
// reports and the state of the voice behind it. A typical test sets up a source, calls play, moves
// time on with step or frame, then compares clip positions, voice counts or gains with values
// worked out by hand. Listener settings belong to the engine and act on its sources together,
// unless a source opts out. The last two tests build their own engine, to cover a sound card that
// cannot be opened and an engine with no audio installed. The tolerance here is for clip positions
// in seconds.
constexpr float kTol = 1e-3f;

TEST_F(AudioTest, PlayPauseUnPauseStop) {
  AudioSource& s = source(clip(2.0));
  EXPECT_FALSE(s.is_playing());
  s.play();
  EXPECT_TRUE(s.is_playing());
  step(0.5);
  EXPECT_NEAR(s.time(), 0.5f, kTol);

  s.pause();
  EXPECT_FALSE(s.is_playing());
  step(0.5);
  EXPECT_NEAR(s.time(), 0.5f, kTol) << "a paused source keeps its place";

  s.un_pause();
  EXPECT_TRUE(s.is_playing());
  step(0.25);
  EXPECT_NEAR(s.time(), 0.75f, kTol);

  s.play();  // from the start again
  EXPECT_NEAR(s.time(), 0.0f, kTol);
  step(0.25);
  EXPECT_NEAR(s.time(), 0.25f, kTol);

  s.stop();
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(s.time(), 0.0f);
  // Stopping gives the voice back to the device, where a pause would keep it.
  EXPECT_EQ(device_->voice_count(), 0u);
  s.un_pause();  // nothing to resume
  EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioTest, TimeFollowsRealTimeAndPitchUntilTheClipEndsOrWraps) {
  // Here after is the real time stepped in seconds, and time is the position then expected in a 1
  // s clip.
  struct Case {
    bool loop;
    float pitch;
    double after;
    bool playing;
    float time;
  };
  // The position is after * pitch, wrapped at 1 s when looping: 3.5 * 1 lands on 0.5, and 2.5 *
  // 0.5 = 1.25 lands on 0.25. Without a loop, 0.55 * 2 = 1.1 is past the end, so the source stops
  // and its time reads 0.
  const Case cases[] = {
      {false, 1.0f, 0.9, true, 0.9f}, {false, 1.0f, 1.1, false, 0.0f}, {true, 1.0f, 1.25, true, 0.25f},
      {true, 1.0f, 3.5, true, 0.5f},  {false, 2.0f, 0.4, true, 0.8f},  {false, 2.0f, 0.55, false, 0.0f},
      {true, 0.5f, 2.5, true, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " pitch " << c.pitch << " after " << c.after);
    AudioSource& s = source(clip(1.0));
    s.set_loop(c.loop);
    s.set_pitch(c.pitch);
    s.play();
    // A time scale must not matter: sound runs on real time.
    engine().time().set_time_scale(0.0f);
    step(c.after);
    engine().time().set_time_scale(1.0f);
    EXPECT_EQ(s.is_playing(), c.playing);
    EXPECT_NEAR(s.time(), c.time, kTol);
    // The cases share one engine, so each removes its speaker and runs a frame before the next
    // begins.
    engine().destroy(s.object());
    engine().frame();
  }
}

TEST_F(AudioTest, VolumeAndPitchAreClampedOnTheSourceAndTheVoice) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in, volume, pitch;
  };
  // One input feeds both setters. Volume is held to 0..1 and pitch to kMinPitch..kMaxPitch, so 3.0
  // gives full volume but stays 3.0 as a pitch. NaN falls back to silence for volume and to normal
  // speed for pitch.
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f},
      {-1.0f, 0.0f, AudioSource::kMinPitch},
      {0.0f, 0.0f, AudioSource::kMinPitch},
      {1e-9f, 1e-9f, AudioSource::kMinPitch},
      {3.0f, 1.0f, 3.0f},
      {1000.0f, 1.0f, AudioSource::kMaxPitch},
      {kNaN, 0.0f, 1.0f},
  };
  // A long looping clip keeps the voice alive through the cases, so the device's params can be
  // read for it each time.
  AudioSource& s = source(clip(1000.0));
  s.set_loop(true);
  s.play();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.in);
    s.set_volume(c.in);
    s.set_pitch(c.in);
    EXPECT_FLOAT_EQ(s.volume(), c.volume);
    EXPECT_FLOAT_EQ(s.pitch(), c.pitch);
    EXPECT_FLOAT_EQ(device_->params(s.voice()).volume, c.volume);
    EXPECT_FLOAT_EQ(device_->params(s.voice()).pitch, c.pitch);
  }
  // The smallest pitch still moves: a source set to 0 neither stalls nor runs backwards.
  s.set_pitch(0.0f);
  const float before = s.time();
  step(1.0);
  // One real second moves the clip by pitch seconds, so the distance covered equals the pitch
  // itself.
  EXPECT_NEAR(s.time() - before, AudioSource::kMinPitch, kTol);
}

TEST_F(AudioTest, ListenerPauseHoldsSourcesExceptThoseThatIgnoreIt) {
  AudioSource& game = source(clip(10.0));
  AudioSource& menu = source(clip(10.0));
  menu.set_ignore_listener_pause(true);
  game.play();
  menu.play();
  step(0.5);

  engine().audio_listener().set_paused(true);
  AudioSource& late = source(clip(10.0));
  late.play();  // started under the pause: waits for it to end
  step(1.0);
  EXPECT_NEAR(game.time(), 0.5f, kTol);
  EXPECT_NEAR(late.time(), 0.0f, kTol);
  // The 0.5 s before the pause plus the 1.0 s under it.
  EXPECT_NEAR(menu.time(), 1.5f, kTol);
  // The game's own pause state is not the listener's: a held source still counts as playing, so code that
  // restarts sounds which are not playing leaves it alone.
  EXPECT_TRUE(game.is_playing());
  EXPECT_TRUE(device_->held(game.voice()));
  EXPECT_FALSE(device_->held(menu.voice()));

  // Paused by both: the listener letting go must not resume what the game paused itself.
  game.pause();
  engine().audio_listener().set_paused(false);
  step(0.5);
  // The listener's pause is over, yet this source stays at 0.5 because its own pause still holds.
  // The late one, held only by the listener, now runs from 0 to 0.5.
  EXPECT_NEAR(game.time(), 0.5f, kTol);
  EXPECT_NEAR(late.time(), 0.5f, kTol);
  game.un_pause();
  step(0.5);
  EXPECT_NEAR(game.time(), 1.0f, kTol);
}

TEST_F(AudioTest, ListenerVolumeScalesEverySourceAndMuteSilencesWithoutStopping) {
  AudioSource& a = source();
  AudioSource& b = source();
  a.set_volume(0.8f);
  b.set_volume(0.5f);
  a.play();
  b.play();
  engine().audio_listener().set_volume(0.5f);
  engine().frame();
  // Gain is the source's volume times the listener's: 0.8 * 0.5 = 0.4, and 0.5 * 0.5 = 0.25 for
  // the other.
  EXPECT_FLOAT_EQ(device_->gain(a.voice()), 0.4f);
  EXPECT_FLOAT_EQ(device_->gain(b.voice()), 0.25f);

  a.set_mute(true);
  // No frame runs after set_mute, so a mute must show in the gain at once.
  EXPECT_FLOAT_EQ(device_->gain(a.voice()), 0.0f);
  const float muted_at = a.time();
  step(0.5);
  a.set_mute(false);
  EXPECT_TRUE(a.is_playing());
  EXPECT_NEAR(a.time() - muted_at, 0.5f, kTol);
  EXPECT_FLOAT_EQ(device_->gain(a.voice()), 0.4f);
}

TEST_F(AudioTest, ASourceThatIgnoresTheListenersVolumeIsHeardOverASilencedGame) {
  AudioSource& level = source();
  AudioSource& verdict = source();
  verdict.set_volume(0.6f);
  verdict.set_ignore_listener_volume(true);
  level.play();
  engine().audio_listener().set_volume(0.0f);
  verdict.play();  // started after the silence, and before it
  engine().frame();
  EXPECT_FLOAT_EQ(device_->gain(level.voice()), 0.0f);
  EXPECT_FLOAT_EQ(device_->gain(verdict.voice()), 0.6f);
  // No frame runs between this change and the gains read below, so a new listener volume must
  // count immediately for voices already playing.
  engine().audio_listener().set_volume(0.5f);
  EXPECT_FLOAT_EQ(device_->gain(level.voice()), 0.5f);
  EXPECT_FLOAT_EQ(device_->gain(verdict.voice()), 0.6f);
  // Clearing the flag brings the listener's volume back in on the live voice: 0.6 * 0.5 = 0.3.
  verdict.set_ignore_listener_volume(false);
  EXPECT_FLOAT_EQ(device_->gain(verdict.voice()), 0.3f) << "switched back while playing";
}

TEST_F(AudioTest, SourcesStopWhenDisabledDeactivatedOrDestroyedAndPlayOnAwakeStartsOnEnable) {
  SceneObject& parent = engine().create_object("Parent");
  auto& s = engine().create_object("Speaker", &parent).add_component<AudioSource>();
  s.set_clip(clip(5.0));
  s.set_play_on_awake(true);
  s.set_loop(true);
  // The component already exists when play on awake is set, so it is switched off and on to give
  // it an enable to start from.
  s.set_enabled(false);
  s.set_enabled(true);
  EXPECT_TRUE(s.is_playing()) << "play on awake starts on enable";
  step(0.5);

  s.set_enabled(false);
  EXPECT_FALSE(s.is_playing());
  s.play();  // a disabled source cannot play; it says so once
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(engine().log().captured().size(), 1u);

  s.set_enabled(true);
  EXPECT_NEAR(s.time(), 0.0f, kTol) << "enabling again starts from the top";
  // The speaker is a child of this object, so the change has to reach it through the hierarchy.
  parent.set_active(false);
  EXPECT_FALSE(s.is_playing());
  parent.set_active(true);
  EXPECT_TRUE(s.is_playing());

  // Adds a second voice beside the looping clip, so destroying the parent has to release both.
  s.play_one_shot(clip(5.0));
  EXPECT_EQ(device_->voice_count(), 2u);
  engine().destroy(parent);
  engine().frame();
  EXPECT_EQ(device_->voice_count(), 0u);
}

TEST_F(AudioTest, OneShotsLayerOverTheClipFollowTheSourceAndEnd) {
  AudioSource& s = source(nullptr);
  s.set_volume(0.5f);
  s.play();  // no clip: nothing
  EXPECT_FALSE(s.is_playing());

  s.play_one_shot(clip(0.5), 0.5f);
  s.play_one_shot(clip(1.0));
  EXPECT_TRUE(s.is_playing());
  EXPECT_EQ(s.time(), 0.0f) << "time is the clip's, not a one-shot's";
  EXPECT_EQ(device_->voice_count(), 2u);

  s.pause();
  EXPECT_FALSE(s.is_playing());
  // Two seconds would outlast both one-shots, of 0.5 s and 1.0 s, so two remaining voices mean the
  // pause really held them.
  step(2.0);
  EXPECT_EQ(device_->voice_count(), 2u) << "a paused source's one-shots wait";
  s.un_pause();
  // 0.6 s ends the shorter one-shot and leaves the longer, which alone keeps is_playing true. The
  // next 0.5 s brings the total to 1.1 s and ends that one too.
  step(0.6);
  EXPECT_EQ(device_->voice_count(), 1u);
  EXPECT_TRUE(s.is_playing());
  step(0.5);
  EXPECT_FALSE(s.is_playing());

  // Five more than the limit: the count must stay at kMaxOneShots.
  for (std::size_t i = 0; i < AudioSource::kMaxOneShots + 5; ++i) s.play_one_shot(clip(1.0));
  EXPECT_EQ(device_->voice_count(), AudioSource::kMaxOneShots) << "the oldest make way";
  s.stop();
  EXPECT_EQ(device_->voice_count(), 0u);
}

TEST_F(AudioTest, ChangingTheClipStopsItAndSetTimeSeeks) {
  AudioSource& s = source(clip(2.0));
  s.play();
  s.set_time(1.5f);
  EXPECT_NEAR(s.time(), 1.5f, kTol);
  // A time past the end of the 2 s clip is brought back below its length.
  s.set_time(99.0f);
  EXPECT_LT(s.time(), 2.0f);
  s.set_clip(clip(2.0));
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(device_->voice_count(), 0u);
}

TEST_F(AudioTest, SpatialSourcesFadeWithDistanceAndPanToTheirSide) {
  AudioSource& s = source();
  s.set_loop(true);
  s.play();
  s.object().transform().set_position({10.0f, 0.0f, 0.0f});
  engine().frame();
  EXPECT_FLOAT_EQ(device_->gain(s.voice()), 1.0f) << "2D by default";
  EXPECT_FLOAT_EQ(device_->params(s.voice()).pan, 0.0f);

  s.set_distance_range(2.0f, 100.0f);
  s.set_spatial_blend(1.0f);
  // At distance 10 with a near range of 2 the gain is 2 / 10 = 0.2. Pan 1 is fully to the right.
  EXPECT_NEAR(device_->gain(s.voice()), 0.2f, 1e-5f);
  EXPECT_NEAR(device_->params(s.voice()).pan, 1.0f, 1e-5f);

  // The listener moves past it: the source is now to its left, and the change lands on the next frame.
  engine().audio_listener().set_pose({20.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  engine().frame();
  EXPECT_NEAR(device_->params(s.voice()).pan, -1.0f, 1e-5f);
  // Half blend mixes the flat gain of 1 with the distance gain, which is still 0.2 because the
  // listener is again 10 away: 0.5 * 1 + 0.5 * 0.2 = 0.6.
  s.set_spatial_blend(0.5f);
  EXPECT_NEAR(device_->gain(s.voice()), 0.6f, 1e-5f);
}

TEST(AudioInstall, MissingSoundCardFallsBackToTheNullDeviceWithOneLine) {
  test::TempDir dir;
  StoreError err{};
  auto engine = create_engine(EngineConfig{.data_dir = dir.path(), .log_to_stderr = false}, &err);
  ASSERT_TRUE(engine);
  engine->log().set_capture(true);
  // Asking for a device name that does not exist makes opening fail even on a machine with a sound
  // card.
  AudioDevice& device = install_audio(*engine, AudioOptions{.device_name = "no such sound card"});
  EXPECT_EQ(device.name(), "null");
  ASSERT_EQ(engine->log().captured().size(), 1u);
  EXPECT_NE(engine->log().captured()[0].text.find("no sound device"), std::string::npos);
  EXPECT_EQ(&install_audio(*engine, true), &device) << "installing twice keeps the first";
  EXPECT_EQ(engine->service<AudioDevice>(), &device);
}

// A test or tool that skipped install_audio: its sources stay silent and say why once.
TEST(AudioInstall, SourcesWithoutADeviceStaySilent) {
  test::TempDir dir;
  StoreError err{};
  auto engine = create_engine(EngineConfig{.data_dir = dir.path(), .log_to_stderr = false}, &err);
  ASSERT_TRUE(engine);
  engine->log().set_capture(true);
  auto& s = engine->create_object("Speaker").add_component<AudioSource>();
  s.set_clip(AudioClip::create("tone", 1, 8000, std::vector<float>(800)));
  s.play();
  engine->frame();
  EXPECT_FALSE(s.is_playing());
  // One line covers both the play call and the frame after it.
  EXPECT_EQ(engine->log().captured().size(), 1u);
}

}  // namespace
}  // namespace ks
