#pragma once
// The automation's hands on the ad SDKs: the player's close control, watching a rewarded ad, answering the
// consent form, and the application going to the background and back; and why a click cannot reach a
// widget that a full-screen ad or a form covers.
#include <functional>
#include <string>
#include <string_view>

namespace ks {

class Engine;
class SceneObject;
struct Command;

/// Runs frames until `done` holds (false with `reason` after `timeout` seconds or when the game quits).
using WaitUntil = std::function<bool(const std::function<bool()>& done, double timeout,
                                     const std::string& what, std::string& reason)>;

/// Carries out ad-close, ad-watch, consent and app-state (see automation.h). False with `reason` when it
/// could not.
bool run_ad_command(Engine& engine, const Command& command, const WaitUntil& wait_until, std::string& reason);

/// Why a finger cannot reach `target` at `path`: "... is covered by the Kerbside Ads interstitial (ad-close
/// closes it)". Empty when nothing of the ad SDKs covers it (or it is part of them).
[[nodiscard]] std::string ad_cover_reason(Engine& engine, const SceneObject& target, std::string_view path);

}  // namespace ks
