#pragma once
// The advertising pieces scene builders place: the start scene's ads layer (dispatcher, consent
// controller, banner backgrounds, consent error pop-up, full-screen cross-promotion holder) and privacy
// screen, and, on any screen, a placement's interstitial trigger, a banner layout, a rewarded button and
// cross-promotion slots.
#include <initializer_list>
#include <string>

#include <glm/vec2.hpp>

#include "scenes/game_links.h"
#include "src/ads/banner_transformer.h"
#include "src/ads/offline_ads_data.h"
#include "src/ads/panel_ads_controller.h"

namespace ks {
class Button;
class Scene;
class SceneObject;
}  // namespace ks
class RewardedButton;
class UIManager;

namespace ads_parts {

/// The privacy policy the privacy screen's link opens.
inline constexpr const char* kPrivacyPolicy = links::kPrivacyPolicy;

/// Adds the dispatcher, the consent controller and the banner backgrounds and consent error pop-up (on a
/// canvas of their own under `ads`, so they survive loads with it) to the ads object of the start scene,
/// wires the first network adapter to them, subscribes it to the application-state notification, and
/// builds the full-screen cross-promotion holder.
void build_ads_layer(ks::Scene& scene, ks::SceneObject& ads);

/// The privacy screen on `canvas`, over the splash `main`: shown until the player has accepted it.
void build_privacy_screen(ks::Scene& scene, ks::SceneObject& canvas, ks::SceneObject& main);

/// Makes `panel` ask for `type`'s interstitial each time it opens.
PanelAdsController& placement(ks::SceneObject& panel, PanelAdsController::PanelType type);

/// A layout of banners applied each time `screen` opens (an empty one hides every banner).
BannerTransformer& banners(ks::SceneObject& screen,
                           std::initializer_list<BannerTransformer::BannerData> layout);

/// Makes `button` a rewarded button: the actions it has now become its reward, run only when a rewarded
/// ad pays out; a click asks for the ad (and still plays the press's sound).
RewardedButton& rewarded(ks::Button& button);

/// A row of `count` cross-promotion slots of `format`, each `size` canvas units, centred on `centre` of
/// `parent`, with the screen's OfflineAdsManager on the row.
ks::SceneObject& cross_promo_row(ks::SceneObject& parent, std::string name, Cross_Promo_Ad_Type format,
                                 int count, glm::vec2 centre, glm::vec2 size);

/// The menu's ads, added once the menu is built and wired: the screens' banner layouts, the quit and
/// level-loading placements, the skip and unlock buttons as rewarded buttons, the free-coins ladder, the
/// "more games" row, the quit panel's promoted game, a promoted game's billboard in the arena and the
/// privacy-options button.
void add_menu_ads(ks::Scene& scene, UIManager& ui, ks::SceneObject& canvas);

/// The gameplay scene's ads, once it is built and wired: the four placements, the end panels' layouts,
/// no banners while riding, and the double-reward and skip buttons as rewarded buttons.
void add_gameplay_ads(ks::SceneObject& canvas);

}  // namespace ads_parts
