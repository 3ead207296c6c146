#pragma once
// A screen's banner layout: which banner slots the screen shows, where each goes, and when the layout is
// applied (when the screen is enabled, disabled or clicked). Applying hides every banner of both
// networks, then shows slot by slot the first network's banner with its background, or, where that
// banner is not usable, the second network's banner of the same size at the same anchor.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "sdk/ad_types.h"

class BannerTransformer : public ks::Component {
 public:
  KS_COMPONENT(BannerTransformer)

  enum class TargetBanner : int {
    smallBanner = 0,
    smallBanner2 = 1,
    mediumBanner = 2,
    mediumBanner2 = 3,
    largeBanner = 4,
    largeBanner2 = 5,
    adaptiveBanner = 6,
    adaptiveBanner2 = 7
  };
  /// When the layout is applied.
  enum ShowStatus : int { kOnEnable = 0, kOnDisable = 1, kOnClick = 2 };

  struct BannerData {
    TargetBanner targetBanner = TargetBanner::smallBanner;
    /// Place the banner at `position` (screen pixels, top left) and its background's pivot there too.
    bool customAdPosition = false;
    glm::vec2 position{0.0f};
    ks::BannerAnchor bannerPosition = ks::BannerAnchor::TopCenter;
  };

  // --- set in the scene ---
  int showStatus = kOnEnable;
  std::vector<BannerData> bannerData;
  /// The current entry's anchor minimum, anchor maximum and pivot, in the UI's orientation (y runs down).
  std::vector<glm::vec2> vectors;

  /// Applies the layout now (nothing at all while ads are removed).
  void ShowBannerAds();

  /// The first network's position for a second-network anchor, and its anchor point (y down).
  [[nodiscard]] static ks::BannerPosition FirstNetworkPosition(ks::BannerAnchor anchor);
  [[nodiscard]] static glm::vec2 AnchorVector(ks::BannerPosition position);

  void describe(nlohmann::json& out) const override;

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  void ShowSlot(const BannerData& entry, ks::BannerPosition mapped);
};
