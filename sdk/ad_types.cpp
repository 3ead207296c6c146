/*
 * Gives the ad SDK's enums and records a text form for traces and logs. Each function works from
 * its argument or object alone and keeps no state. The enum versions return views of string
 * literals, so the result stays valid for the whole run, while the error and response texts are
 * built afresh as strings.
 */
#include "sdk/ad_types.h"

#include <fmt/format.h>

namespace ks {

std::string_view to_string(AdNetworkId network) {
  // Whatever is not Kerbside reads as the second network, so a third one would need a test here.
  return network == AdNetworkId::Kerbside ? "kerbside" : "paddock";
}

std::string_view to_string(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::RewardedInterstitial:
      return "rewarded_interstitial";
    case AdFormat::AppOpen:
      return "app_open";
    case AdFormat::MRec:
      return "mrec";
  }
  // Reached just for a value outside the enum, such as a bad cast; the cases above cover the named
  // ones.
  return "banner";
}

std::string_view to_string(AppState state) {
  return state == AppState::Background ? "Background" : "Foreground";
}

std::string_view to_string(BannerPosition position) {
  switch (position) {
    case BannerPosition::Top:
      return "Top";
    case BannerPosition::Bottom:
      return "Bottom";
    case BannerPosition::TopLeft:
      return "TopLeft";
    case BannerPosition::TopRight:
      return "TopRight";
    case BannerPosition::BottomLeft:
      return "BottomLeft";
    case BannerPosition::BottomRight:
      return "BottomRight";
    case BannerPosition::Center:
      return "Center";
  }
  return "Top";
}

std::string_view to_string(BannerAnchor anchor) {
  switch (anchor) {
    case BannerAnchor::TopLeft:
      return "TopLeft";
    case BannerAnchor::TopCenter:
      return "TopCenter";
    case BannerAnchor::TopRight:
      return "TopRight";
    case BannerAnchor::Centered:
      return "Centered";
    case BannerAnchor::CenterLeft:
      return "CenterLeft";
    case BannerAnchor::CenterRight:
      return "CenterRight";
    case BannerAnchor::BottomLeft:
      return "BottomLeft";
    case BannerAnchor::BottomCenter:
      return "BottomCenter";
    case BannerAnchor::BottomRight:
      return "BottomRight";
  }
  return "TopCenter";
}

std::string AdError::text() const { return fmt::format("{} ({}): {}", name, code, message); }

std::string ResponseInfo::to_string() const {
  // The doubled braces print as single ones, and the latency is rounded to whole milliseconds:
  // 639.7 comes out as 640.
  return fmt::format("{{ ResponseId: {}, Adapter: {}, Latency: {:.0f} ms, TestAd: {} }}", response_id,
                     adapter, latency_ms, test_ad ? "true" : "false");
}

}  // namespace ks
