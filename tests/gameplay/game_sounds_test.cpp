// What a player hears in a real run: each event's sound through the scene's sources, heard through the
// null device (playing, not held by the pause, above zero gain), including over the silence a crash or a
// finish leaves; the engine note following the throttle; the stored volumes.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "src/gameplay/save_keys.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace {

using gameplay_test::LevelRun;
using gameplay_test::ui;

// World positions on level 1, for put_bike. The cases that use them must stay on that level.
constexpr glm::vec3 kFirstCoin{8.0f, 0.3f, 0.0f};
constexpr glm::vec3 kFinish{58.0f, 0.3f, 0.0f};

// The clips heard frame by frame while listening.
class Ears {
 public:
  // Keeps a reference to the run, so the run must outlive it.
  explicit Ears(LevelRun& r) : r_(r) {}

  // Measures real time and not game time, so listening also comes to an end while the game is
  // paused. The 1e-9 taken off keeps a rounding error from adding one more frame.
  void listen(double seconds) {
    const double end = r_.h.engine().time().real_time() + seconds - 1e-9;
    while (r_.h.engine().time().real_time() < end) {
      r_.h.frames(1);
      // Sampling after each frame and collecting the names means that a short clip counts even if
      // it has ended before the listening does.
      sample();
    }
  }
  // Splits a case into parts: what was heard before this call no longer counts for the checks at
  // the end.
  void forget() { heard_.clear(); }
  [[nodiscard]] bool heard(const std::string& clip) const { return heard_.count(clip) > 0; }
  [[nodiscard]] std::string all() const {
    std::string s;
    for (const std::string& c : heard_) s += c + " ";
    return s;
  }

 private:
  // Adds the clips that a player could hear in this frame. A root that the scene lacks is passed
  // over.
  void sample() {
    std::vector<ks::AudioSource*> sources;
    for (const char* root : {"Audio", "MainCamera", "Bikes"})
      if (ks::SceneObject* o = r_.h.object(root)) o->get_components_in_children(sources, true);
    for (ks::AudioSource* s : sources) {
      ks::AudioDevice* d = s->device();
      // The device is tested first because the voice can only be looked up on it. A voice held by
      // the pause is left out even though its source still says it is playing.
      if (!d || !s->clip() || !s->is_playing() || d->held(s->voice())) continue;
      // A gain of 0.01 or less counts as silence, so a clip that plays with its volume turned down
      // to nothing is not heard.
      if (d->gain(s->voice()) > 0.01f) heard_.insert(s->clip()->name());
    }
  }

  LevelRun& r_;
  std::set<std::string> heard_;
};

// Only places the trigger. The contact comes with the next physics step, so the caller has to step
// or listen afterwards.
void crash(LevelRun& r) { r.place_at_bike("levelFail"); }

TEST(GameSoundsTest, EachEventOfARunIsHeard) {
  struct Case {
    std::string name;
    int level;
    std::string sound;                          // the stored SOUND
    std::function<void(LevelRun&, Ears&)> act;  // ends listening to what must be heard
    std::vector<std::string> heard;
    std::vector<std::string> silent;
  };
  // The heard and silent lists are checked against what the ears hold when the action ends, so
  // sounds before a forget() do not count in either list.
  const std::vector<Case> cases{
      {"riding: music and the engine, no landing at the release",
       1,
       "",
       [](LevelRun& r, Ears& e) {
         r.h.engine().input().feed_axis("Vertical", "test", 1.0f);
         e.listen(1.0);
       },
       {"game_music", "engine"},
       {"landing", "crash"}},
      {"a coin",
       1,
       "",
       [](LevelRun& r, Ears& e) {
         r.put_bike(kFirstCoin);
         e.listen(0.2);
       },
       {"coin"},
       {}},
      {"a crash, heard over the silence it leaves; the engine stops",
       1,
       "",
       [](LevelRun& r, Ears& e) {
         crash(r);
         e.listen(0.3);
         // By now the listener is silent. Forgetting and listening again shows that the crash
         // sounds are still heard at volume zero, while the engine and the music are not. A failed
         // ASSERT leaves only this lambda, not the whole test.
         ASSERT_FLOAT_EQ(r.h.engine().audio_listener().volume(), 0.0f);
         e.forget();
         e.listen(0.3);
       },
       {"crash", "crowd", "hit"},
       {"engine", "game_music"}},
      {"the fail panel",
       1,
       "",
       [](LevelRun& r, Ears& e) {
         crash(r);
         // step() does not sample, so the 2.2 s until the fail panel pass unheard.
         r.h.step(2.2);
         e.forget();
         e.listen(0.5);
       },
       {"fail"},
       {"crash", "hit"}},
      {"a crash with the effect sounds off still fails aloud",
       1,
       "OFF",
       [](LevelRun& r, Ears& e) {
         crash(r);
         // One stretch of 2.5 s covers both the crash and the fail panel that follows it, so the
         // silent effects and the audible fail sound are checked together.
         e.listen(2.5);
       },
       {"fail"},
       {"crash", "crowd", "hit"}},
      {"a crash with the effect sounds on",
       1,
       "ON",
       [](LevelRun& r, Ears& e) {
         crash(r);
         e.listen(0.3);
       },
       {"crash", "crowd", "hit"},
       {}},
      {"the win and the stars",
       1,
       "",
       [](LevelRun& r, Ears& e) {
         r.put_bike(kFinish);
         e.listen(1.0);
         EXPECT_TRUE(e.heard("win")) << e.all();
         // The win belongs to the first second. It is forgotten here so that the lists judge only
         // the stars and what must have stopped by then.
         e.forget();
         e.listen(4.5);
       },
       {"star"},
       {"engine", "game_music", "fail"}},
      {"the claim's cheer and click",
       1,
       "",
       [](LevelRun& r, Ears& e) {
         r.put_bike(kFinish);
         r.h.step(0.5);
         ASSERT_TRUE(r.h.click(ui("CompletePanel/ClaimButton")));
         e.listen(0.3);
       },
       {"click", "crowd"},
       {}},
      {"a click on pause, under the pause",
       1,
       "",
       [](LevelRun& r, Ears& e) {
         ASSERT_TRUE(r.h.click(ui("PlayPanel/PauseButton")));
         e.listen(0.05);
       },
       {"click"},
       {"game_music", "engine"}},
      {"a checkpoint",
       2,
       "",
       [](LevelRun& r, Ears& e) {
         // The bike is put 0.6 below the point, the same offset that place_at_bike uses when it
         // sets a volume above the bike.
         r.put_bike(r.h.object("Levels/Level2/CheckPoints/Point1")->transform().position() -
                    glm::vec3(0.0f, 0.6f, 0.0f));
         e.listen(0.2);
       },
       {"checkpoint"},
       {}},
      {"the tyres after a jump",
       1,
       "",
       [](LevelRun& r, Ears& e) {
         // Lifts the bike 3 units and lets it drop. The 1.5 s cover the fall and the touch of the
         // wheels.
         r.bike().transform().set_position(r.bike().transform().position() + glm::vec3(0.0f, 3.0f, 0.0f));
         e.listen(1.5);
       },
       {"landing"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelRun r({.level = c.level});
    r.release();
    // Written after the scene has loaded, so the setting has to be read when a sound is played and
    // not only at the start.
    ks::set(r.h.store(), keys::SOUND, c.sound);
    Ears ears(r);
    c.act(r, ears);
    for (const std::string& clip : c.heard)
      EXPECT_TRUE(ears.heard(clip)) << clip << "; heard: " << ears.all();
    for (const std::string& clip : c.silent)
      EXPECT_FALSE(ears.heard(clip)) << clip << "; heard: " << ears.all();
  }
}

TEST(GameSoundsTest, TheEngineNoteRisesWithTheThrottleAndFallsBackWhenLetGo) {
  LevelRun r;
  r.release();
  auto& motor = *r.bike().find_child("EngineSound")->get_component<ks::AudioSource>();
  ks::AudioDevice& device = *motor.device();
  // Asks the device on each call, so the test follows what is really played and not only the value
  // on the source.
  auto heard_pitch = [&] { return device.params(motor.voice()).pitch; };
  ks::Input& in = r.h.engine().input();
  r.h.step(0.5);
  const float idle = heard_pitch();
  in.feed_axis("Vertical", "test", 1.0f);
  // After 0.2 s the bike has gained little speed, so the higher note comes mostly from the
  // throttle itself.
  r.h.step(0.2);
  const float pulling = heard_pitch();
  r.h.step(2.0);
  const float fast = heard_pitch();
  in.feed_axis("Vertical", "test", 0.0f);
  // Three frames are too short for the bike to slow down much, so this drop comes from the
  // released throttle. The 4 s after it show the part that follows the speed.
  r.h.frames(3);
  const float let_go = heard_pitch();
  r.h.step(4.0);
  const float coasting = heard_pitch();
  EXPECT_FLOAT_EQ(heard_pitch(), motor.pitch()) << "the device plays the note's pitch";
  EXPECT_GT(pulling, idle) << "the throttle revs it at once";
  EXPECT_GT(fast, pulling + 0.3f) << "and the speed with it";
  EXPECT_LT(let_go, fast) << "letting go drops the revs";
  EXPECT_LT(coasting, let_go) << "and they fall with the speed";
  // Coasting may come down to the idle note but not below it; 1e-3 allows for rounding.
  EXPECT_GE(coasting, idle - 1e-3f);
}

TEST(GameSoundsTest, MusicAndEffectsPlayAtTheStoredVolumesFromTheFirstRunOn) {
  LevelRun r;  // a fresh saved game: the first-run defaults
  // Both lambdas look the source up on each call, because a restart or a new load replaces the
  // scene's objects and a kept pointer would dangle.
  auto music = [&] { return r.h.object("Audio/BGMusic")->get_component<ks::AudioSource>(); };
  auto effects = [&] { return r.h.object("Audio/FX")->get_component<ks::AudioSource>(); };
  EXPECT_TRUE(music()->is_playing());
  EXPECT_FLOAT_EQ(music()->volume(), 0.5f);
  EXPECT_FLOAT_EQ(effects()->volume(), 1.0f);
  EXPECT_EQ(ks::get(r.h.store(), keys::FirstRun), 1);

  r.h.restart();  // the next start: the defaults were stored, not only the first-run flag
  r.h.load(scenes::kGamePlay);
  r.h.frames(1);
  EXPECT_FLOAT_EQ(music()->volume(), 0.5f);
  EXPECT_FLOAT_EQ(effects()->volume(), 1.0f);

  // Only the store is changed here. The sources take the new volumes when the scene loads again.
  ks::set(r.h.store(), keys::SVolume, 0.2f);  // the menu's sliders
  ks::set(r.h.store(), keys::FXVolume, 0.7f);
  r.h.load(scenes::kGamePlay);
  r.h.frames(1);
  EXPECT_FLOAT_EQ(music()->volume(), 0.2f);
  EXPECT_FLOAT_EQ(effects()->volume(), 0.7f);
  EXPECT_TRUE(music()->loop());
}

}  // namespace
