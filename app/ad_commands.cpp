/*
 * Carries out the ad script commands on the engine's ad SDK object, and explains when an ad or a
 * form covers a widget. Apart from app-state, the commands poll: the caller's wait runs frames
 * until a condition on the SDK's screen state holds, and only then is the ad closed or the form
 * answered. The conditions fetch that state anew on each check, because it changes as frames run.
 * A wait that fails ends the command with the reason the wait wrote.
 */
#include "app/ad_commands.h"

#include <fmt/format.h>

#include "app/command.h"
#include "engine/runtime/runtime.h"
#include "sdk/ad_types.h"
#include "sdk/ads_sdk.h"

namespace ks {

namespace {

bool sdk_or_reason(Engine& engine, AdsSdk*& sdk, std::string& reason) {
  sdk = AdsSdk::get(engine);
  if (!sdk) reason = "the ad SDKs are not installed in this run";
  return sdk != nullptr;
}

bool rewarded(AdFormat f) { return f == AdFormat::Rewarded || f == AdFormat::RewardedInterstitial; }

}  // namespace

bool run_ad_command(Engine& engine, const Command& c, const WaitUntil& wait_until, std::string& reason) {
  AdsSdk* sdk = nullptr;
  if (!sdk_or_reason(engine, sdk, reason)) return false;
  switch (c.kind) {
    case CommandKind::AdClose: {
      // As a player: wait for the ad (or the inspector) and for its close control, then press it.
      if (!wait_until([&] { return sdk->screen().full_screen_ad || sdk->screen().form == "ad inspector"; },
                      c.number, "a full-screen ad", reason))
        return false;
      // The inspector is not a full-screen ad, so its close control is not waited for. Each wait
      // gets the whole timeout again: with 30 s, the two together may take close to 60 s.
      if (sdk->screen().full_screen_ad && !wait_until([&] { return sdk->screen().close_in <= 0.0; }, c.number,
                                                      "the ad's close control", reason))
        return false;
      return sdk->close_ad(&reason);
    }
    case CommandKind::AdWatch: {
      if (!wait_until([&] { return sdk->screen().full_screen_ad.has_value(); }, c.number, "a rewarded ad",
                      reason))
        return false;
      // A snapshot taken before the ad plays out; its countdowns size the next wait. With
      // reward_in 5, close_in 8 and a timeout of 30, that wait may last 43 s.
      const AdsScreen s = sdk->screen();
      if (!rewarded(s.format)) {
        reason = fmt::format("the {} on screen pays no reward (ad-close closes it)", *s.full_screen_ad);
        return false;
      }
      // Watched to the end: the countdown runs out, then the close control is there.
      const double watch = s.reward_in + s.close_in + c.number;
      // An ad that disappears ends this wait too, rather than using up the timeout; the check
      // after it tells the two outcomes apart.
      if (!wait_until([&] { return !sdk->screen().full_screen_ad || sdk->screen().reward_earned; }, watch,
                      "the end of the rewarded ad", reason))
        return false;
      if (!sdk->screen().full_screen_ad) {
        reason = "the rewarded ad closed before its end";
        return false;
      }
      if (!wait_until([&] { return sdk->screen().close_in <= 0.0; }, c.number, "the ad's close control",
                      reason))
        return false;
      return sdk->close_ad(&reason);
    }
    case CommandKind::Consent: {
      if (!wait_until(
              [&] {
                return sdk->screen().form == "consent form" || sdk->screen().form == "privacy options form";
              },
              c.number, "the consent form", reason))
        return false;
      return sdk->answer_consent(c.integer != 0, &reason);
    }
    case CommandKind::AppState:
      sdk->set_app_state(c.integer != 0 ? AppState::Foreground : AppState::Background);
      return true;
    default:
      reason = "not an ad command";
      return false;
  }
}

std::string ad_cover_reason(Engine& engine, const SceneObject& target, std::string_view path) {
  AdsSdk* sdk = AdsSdk::get(engine);
  if (!sdk || !sdk->covers_screen()) return {};
  // Climbs to the root, since the name counts only there: a nested object called AdsSdk is still
  // reported as covered.
  for (const SceneObject* o = &target; o; o = o->parent())
    if (!o->parent() && o->name() == "AdsSdk") return {};  // the SDK's own controls
  const AdsScreen s = sdk->screen();
  if (s.full_screen_ad)
    return fmt::format("{} is covered by the {} (ad-close closes it)", path, *s.full_screen_ad);
  if (s.form && *s.form == "ad inspector")
    return fmt::format("{} is covered by the ad inspector (ad-close closes it)", path);
  return fmt::format("{} is covered by the {} (consent accept|decline answers it)", path,
                     s.form.value_or("form"));
}

}  // namespace ks
