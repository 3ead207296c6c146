/*
 * Puts a configured list of banners on screen when its object is enabled, disabled or clicked,
 * whichever showStatus selects. ShowBannerAds hides the current banners, then for each entry maps
 * the anchor to a first-network position, moves that network's banner there and hands over to
 * ShowSlot. ShowSlot shows the first network's banner with its background if the slot is switched
 * on and loaded, and otherwise asks the second network. The two share `vectors`, which must be
 * filled for an entry before ShowSlot reads it. Slot numbers follow one order throughout: small,
 * medium, large, adaptive, two of each.
 */
#include "src/ads/banner_transformer.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_rect.h"
#include "sdk/first_network.h"
#include "src/ads/ads_controller.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/max_ads_controller.h"
#include "src/gameplay/save_keys.h"

// Top centre also lands in the default, so Center is never returned from here. The second network
// doesn't use this mapping; it gets the entry's own anchor.
ks::BannerPosition BannerTransformer::FirstNetworkPosition(ks::BannerAnchor anchor) {
  switch (anchor) {
    case ks::BannerAnchor::TopLeft:
      return ks::BannerPosition::TopLeft;
    case ks::BannerAnchor::TopRight:
      return ks::BannerPosition::TopRight;
    case ks::BannerAnchor::BottomLeft:
      return ks::BannerPosition::BottomLeft;
    case ks::BannerAnchor::BottomCenter:
      return ks::BannerPosition::Bottom;
    case ks::BannerAnchor::BottomRight:
      return ks::BannerPosition::BottomRight;
    default:
      return ks::BannerPosition::Top;  // the centre row has no place of its own on the first network
  }
}

// Gives one normalized point that serves as both anchors and the pivot of a background.
// BottomRight, for example, yields (1, 1): the background's bottom-right corner on its parent's
// bottom-right corner.
glm::vec2 BannerTransformer::AnchorVector(ks::BannerPosition position) {
  // y runs down in the UI: the top edge is 0, the bottom edge 1.
  switch (position) {
    case ks::BannerPosition::Top:
      return {0.5f, 0.0f};
    case ks::BannerPosition::Bottom:
      return {0.5f, 1.0f};
    case ks::BannerPosition::TopLeft:
      return {0.0f, 0.0f};
    case ks::BannerPosition::TopRight:
      return {1.0f, 0.0f};
    case ks::BannerPosition::BottomLeft:
      return {0.0f, 1.0f};
    case ks::BannerPosition::BottomRight:
      return {1.0f, 1.0f};
    case ks::BannerPosition::Center:
      return {0.5f, 0.5f};
  }
  // Reached only by a value outside the cases above; treated like Top.
  return {0.5f, 0.0f};
}

void BannerTransformer::on_enable() {
  if (showStatus == kOnEnable) {
    ShowBannerAds();
  } else if (showStatus == kOnClick) {
    // The click needs a Button on the same object, so one is added when the scene has none. The
    // action holds a Ref and tests it, because the button can outlive this component.
    ks::Button* button = object().get_component<ks::Button>();
    if (!button) button = &object().add_component<ks::Button>();
    // One more action on every enabling, as the screen has always done.
    button->on_click.add("BannerTransformer.ShowBannerAds", [ref = ks::Ref<BannerTransformer>(this)] {
      if (ref) ref->ShowBannerAds();
    });
  }
}

void BannerTransformer::on_disable() {
  if (showStatus == kOnDisable) ShowBannerAds();
}

// A nonzero Ads value in the store returns before the hiding too, so banners already up are left
// as they are.
void BannerTransformer::ShowBannerAds() {
  if (ks::get(engine().store(), keys::Ads) != 0) return;
  AdsController* ads = AdsController::Instance();
  // Hiding comes first so that the list replaces what was on screen instead of adding to it. An
  // empty list therefore only hides.
  if (ads) ads->HideAllBanners();
  if (bannerData.empty()) {
    if (ads) ads->HideAllBanners();
    return;
  }
  AdsStarter* first = AdsStarter::Instance();
  for (const BannerData& entry : bannerData) {
    try {
      const ks::BannerPosition mapped = FirstNetworkPosition(entry.bannerPosition);
      const glm::vec2 v = AnchorVector(mapped);
      // Three copies, read by ShowSlot as anchor_min, anchor_max and pivot. Each entry overwrites
      // those of the one before.
      vectors.assign(3, v);
      if (first) {
        // The order must match the slot numbers in ShowSlot's switch, or one banner would be moved
        // and another shown.
        std::shared_ptr<ks::BannerView>* handles[8] = {
            &first->smallBanner, &first->smallBanner2, &first->mediumBanner,   &first->mediumBanner2,
            &first->largeBanner, &first->largeBanner2, &first->adaptiveBanner, &first->adaptiveBanner2};
        // An empty handle means no such banner was created, so there is nothing to move. A custom
        // position loses its fraction: 10.7 becomes 10.
        if (const auto& b = *handles[static_cast<int>(entry.targetBanner) & 7]) {
          if (entry.customAdPosition)
            b->set_position(static_cast<int>(entry.position.x), static_cast<int>(entry.position.y));
          else
            b->set_position(mapped);
        }
      }
      ShowSlot(entry, mapped);
    } catch (const std::exception&) {
      // One entry's trouble leaves the others standing.
    }
  }
}

void BannerTransformer::ShowSlot(const BannerData& entry, ks::BannerPosition mapped) {
  AdsDataManager* d = AdsDataManager::Instance();
  AdsStarter* first = AdsStarter::Instance();
  Max_Ads_Controller* max = Max_Ads_Controller::Instance();
  // The switches and loaded flags live in the data manager, so without it neither network shows
  // anything.
  if (!d) return;
  // What the shared code below needs to know about one slot. The flags are copies; the pointers
  // reach the owners' fields.
  struct Parts {
    bool on;
    bool loaded;
    // Null when the first network's adapter is absent, which sends the slot to the second network.
    std::shared_ptr<ks::BannerView>* banner;
    ks::Ref<ks::SceneObject>* background;
    // Points into the data manager, so it is never null once a case has filled it.
    bool* showing;
    bool large;
  };
  // The mask keeps the index within 0 to 7; a stray 9 would become 1.
  const int slot = static_cast<int>(entry.targetBanner) & 7;
  Parts parts{};
  const bool have_first = first != nullptr;
  switch (slot) {
    case 0:
      parts = {d->SmallBannerAdsOnOff,
               d->SmallBannerLoaded,
               have_first ? &first->smallBanner : nullptr,
               have_first ? &first->BG_For_Small_Banner : nullptr,
               &d->SmallBannerShowing,
               false};
      break;
    case 1:
      parts = {d->SmallBannerAdsOnOff2,
               d->SmallBannerLoaded2,
               have_first ? &first->smallBanner2 : nullptr,
               have_first ? &first->BG_For_Small_Banner2 : nullptr,
               &d->SmallBannerShowing2,
               false};
      break;
    case 2:
      parts = {d->MediumBannerAdsOnOff,
               d->MediumBannerLoaded,
               have_first ? &first->mediumBanner : nullptr,
               have_first ? &first->BG_For_Medium_Banner : nullptr,
               &d->MediumBannerShwoing,
               false};
      break;
    case 3:
      parts = {d->MediumBannerAdsOnOff2,
               d->MediumBannerLoaded2,
               have_first ? &first->mediumBanner2 : nullptr,
               have_first ? &first->BG_For_Medium_Banner2 : nullptr,
               &d->MediumBannerShwoing2,
               false};
      break;
    case 4:
      parts = {d->LargeBannerAdsOnOff,
               d->LargeBannerLoaded,
               have_first ? &first->largeBanner : nullptr,
               have_first ? &first->BG_For_Large_Banner : nullptr,
               &d->LargeBannerShowing,
               true};
      break;
    case 5:
      parts = {d->LargeBannerAdsOnOff2,
               d->LargeBannerLoaded2,
               have_first ? &first->largeBanner2 : nullptr,
               have_first ? &first->BG_For_Large_Banner2 : nullptr,
               &d->LargeBannerShowing2,
               true};
      break;
    case 6:
      parts = {d->AdaptiveBannerAdsOnOff,
               d->AdaptiveBannerLoaded,
               have_first ? &first->adaptiveBanner : nullptr,
               have_first ? &first->BG_For_Adaptive_Banner : nullptr,
               &d->AdaptiveBannerShowing,
               false};
      break;
    // Slot 7, the only value the mask leaves over.
    default:
      parts = {d->AdaptiveBannerAdsOnOff2,
               d->AdaptiveBannerLoaded2,
               have_first ? &first->adaptiveBanner2 : nullptr,
               have_first ? &first->BG_For_Adaptive_Banner2 : nullptr,
               &d->AdaptiveBannerShowing2,
               false};
  }
  // The pointer is tested before the handle it points to, since it is null without the adapter.
  if (parts.on && parts.banner && *parts.banner && parts.loaded) {
    if (parts.background && *parts.background) {
      ks::SceneObject& bg = **parts.background;
      if (auto* rect = bg.get_component<ks::UiRect>()) {
        rect->anchor_min = vectors[0];
        rect->anchor_max = vectors[1];
        rect->pivot = vectors[2];
        // With anchors and pivot at the same point, a zero offset sets the background flush
        // against that edge or corner.
        rect->anchored_position = {0.0f, 0.0f};
      }
      if (parts.large) {
        // The label goes on the side away from the screen's edge.
        const bool label_at_bottom = mapped == ks::BannerPosition::Top ||
                                     mapped == ks::BannerPosition::TopLeft ||
                                     mapped == ks::BannerPosition::TopRight;
        // Only the first text found is treated as the label.
        std::vector<ks::Text*> texts;
        bg.get_components_in_children<ks::Text>(texts, true);
        if (!texts.empty())
          if (auto* label = texts.front()->object().get_component<ks::UiRect>()) {
            const glm::vec2 side = label_at_bottom ? glm::vec2(0.5f, 1.0f) : glm::vec2(0.5f, 0.0f);
            label->anchor_min = side;
            label->anchor_max = side;
            label->pivot = side;
          }
      }
      if (entry.customAdPosition) {
        // The background's pivot goes to the same screen point as the banner's corner.
        if (auto* rect = bg.get_component<ks::UiRect>()) {
          // Stays 1, with an empty parent rectangle, when the background has no parent.
          float scale = 1.0f;
          const ks::LayoutRect parent =
              bg.parent() ? ks::canvas_rect(*bg.parent(), &scale) : ks::LayoutRect{{0, 0}, {0, 0}};
          // Screen units become canvas units. With scale 2, a parent at (0, 0) sized 400 by 800
          // and a top-centre anchor, position (100, 60) becomes (50, 30); the anchor point is
          // (200, 0), so the offset is (-150, 30).
          const glm::vec2 point = entry.position / scale;
          const glm::vec2 anchor_point = parent.position + parent.size * rect->anchor_min;
          rect->anchored_position = point - anchor_point;
        }
        bg.transform().local_position = {entry.position.x, entry.position.y, 0.0f};
      }
      bg.set_active(true);
    }
    (*parts.banner)->show();
    *parts.showing = true;
    return;
  }
  // Reached when the slot is off, not loaded or has no banner. No background is activated on this
  // path.
  if (!max) return;
  // The unmapped anchor, so a centre-row choice that became Top for the first network reaches this
  // one intact.
  const ks::BannerAnchor anchor = entry.bannerPosition;
  switch (slot) {
    // Both slots of a pair lead to the same call, as the second network's calls here take only an
    // anchor. The showing flag is cleared because it stands for the first network's banner.
    case 0:
    case 1:
      if (max->isUsingMaxBannerAds) {
        *parts.showing = false;
        max->ShowBannerAd(anchor);
      }
      break;
    case 2:
    case 3:
      if (max->isUsingMaxMediumBannerAds) {
        *parts.showing = false;
        max->ShowMediumBannerAd(anchor);
      }
      break;
    case 4:
    case 5:
      if (max->isUsingMaxMRECAds) {
        *parts.showing = false;
        max->Show_MRec_Ad(anchor);
      }
      break;
    default:
      if (max->isUsingMaxAdaptiveBannerAds) {
        *parts.showing = false;
        max->ShowAdaptiveBannerAd(anchor);
      }
  }
}

void BannerTransformer::describe(nlohmann::json& out) const {
  out["showStatus"] = showStatus;
  nlohmann::json entries = nlohmann::json::array();
  // Writes the raw slot number, before any masking, and leaves the custom coordinates out.
  for (const BannerData& e : bannerData)
    entries.push_back({{"slot", static_cast<int>(e.targetBanner)},
                       {"anchor", std::string(ks::to_string(e.bannerPosition))},
                       {"custom", e.customAdPosition}});
  out["bannerData"] = std::move(entries);
}
