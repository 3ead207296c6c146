#pragma once
// Rewarded videos for tests of other things: the start scene's ad networks set up with the first
// network's rewarded ad (and its test units), and a player who watches an ad to the end or closes it
// early. Rewarded buttons grant nothing without an ad, so a test that presses one watches one.
#include <string_view>

#include "tests/support/harness.h"

namespace ks::test {

/// Boots the start scene with the first network's rewarded ad switched on and runs until one is loaded.
/// Load the scene under test afterwards; the ads objects outlive the load.
void start_rewarded_ads(Harness& h);
/// Runs until the rewarded ad on screen has paid out, then closes it. False when none pays in `timeout`.
bool watch_ad(Harness& h, double timeout = 60.0);
/// Runs until the close control of the ad on screen shows, then presses it.
bool close_ad(Harness& h, double timeout = 30.0);
/// Clicks the rewarded button at `path` and watches the ad it brings to the end.
bool click_and_watch(Harness& h, std::string_view path);

}  // namespace ks::test
