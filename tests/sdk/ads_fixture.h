#pragma once
// A headless game process with the ad SDKs installed from a profile given as JSON text, no scene loaded
// (so only the test drives the networks), and the trace's ad and consent events gathered for checks. The
// engine gets what the SDKs draw on (a null renderer) and nothing of the game.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "sdk/ads_sdk.h"
#include "sdk/consent.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "tests/support/temp_dir.h"

namespace ks::test {

class AdsWorld {
 public:
  explicit AdsWorld(const std::string& profile_json = "{}", std::uint64_t seed = 0, bool no_ads = false) {
    std::string error;
    auto profile = AdsProfile::parse(profile_json, &error);
    EXPECT_TRUE(profile) << error;
    if (no_ads) profile->never_fill();
    StoreError store_error{};
    engine_ = create_engine(EngineConfig{.data_dir = dir_.path(), .seed = seed, .log_to_stderr = false},
                            &store_error);
    engine_->log().set_capture(true);
    engine_->trace().set_listener([this](const nlohmann::json& line) {
      const std::string ev = line.value("ev", "");
      if (ev == "ad" || ev == "consent") events.push_back(line);
    });
    // No scene and no game: only the SDK, which makes its object among the survivors of scene loads, as
    // it would in the game.
    install_renderer(*engine_, RenderOptions{.headless = true});
    AdsSdk::install(*engine_, AdsSdkOptions{.profile = *profile, .seed = engine_->config().seed});
  }

  Engine& engine() { return *engine_; }
  AdsSdk& sdk() { return *AdsSdk::get(*engine_); }
  FirstNetwork& first() { return sdk().first(); }
  MediationNetwork& second() { return sdk().second(); }
  ConsentModule& consent() { return sdk().consent(); }

  void step(double seconds) {
    const int n = static_cast<int>(seconds * 60.0 + 0.5);
    for (int i = 0; i < n; ++i) engine_->frame();
  }
  template <class F>
  bool step_until(F done, double timeout = 60.0) {
    for (int i = 0; i < static_cast<int>(timeout * 60.0); ++i) {
      if (done()) return true;
      engine_->frame();
    }
    return done();
  }

  /// "network/format/what[/code]" of every ad event so far.
  [[nodiscard]] std::vector<std::string> ad_events() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e["ev"] != "ad") continue;
      std::string s = e["network"].get<std::string>() + "/" + e["format"].get<std::string>() + "/" +
                      e["what"].get<std::string>();
      if (!e["code"].is_null()) s += "/" + e["code"].get<std::string>();
      out.push_back(s);
    }
    return out;
  }

  std::vector<nlohmann::json> events;

 private:
  TempDir dir_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace ks::test
