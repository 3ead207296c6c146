/*
 * Builds the ad-related objects of the game's scenes and attaches ad components to screens that
 * already exist. One part creates new things: the ads canvas with its banner backdrops and consent
 * popup, the cross-promotion panel and the privacy screen. The other looks up finished panels and
 * buttons by path and adds placements, banner layouts and rewarded videos to them. That second
 * part has to run after the canvas is built and its buttons have their actions, because it finds
 * panels by name and moves actions from a press to a reward. Click handlers hold Refs or bound
 * components, not raw pointers.
 */
#include "scenes/ads_parts.h"

#include <filesystem>
#include <memory>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/ui_rect.h"
#include "scenes/ui_kit.h"
#include "sdk/ads_sdk.h"
#include "sdk/first_network.h"
#include "src/ads/ad_stop_game.h"
#include "src/ads/ads_controller.h"
#include "src/ads/ads_starter.h"
#include "src/ads/consent_controller.h"
#include "src/ads/dozen_video_manager.h"
#include "src/ads/gdpr_compliance.h"
#include "src/ads/offline_ad_on_off_controller.h"
#include "src/ads/offline_ads_manager.h"
#include "src/ads/offline_ads_show_manager.h"
#include "src/ads/rewarded_button.h"
#include "src/ads/rewarded_video_manager.h"
#include "src/ads/three_d_ads_offline.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/currency_manager.h"
#include "src/ui/ui_manager.h"

namespace ads_parts {

namespace {

constexpr glm::vec4 kBannerBackground{0.03f, 0.04f, 0.07f, 0.92f};

// A background drawn behind one banner slot: sized from the display's density at start, placed by the
// screens' layouts. The large ones carry the "Advertisement" label on the side away from the edge.
ks::Ref<ks::SceneObject> background(ks::SceneObject& canvas, const char* name, glm::vec2 size, bool label) {
  ks::SceneObject& bg = canvas.scene().create_object(name, &canvas);
  // With y running down, these anchors and this pivot hang the strip from the top centre until a
  // layout moves it.
  bg.add_component<ks::UiRect>().set({0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 0}, size);
  bg.add_component<ks::Image>().color = kBannerBackground;
  // Created switched off, so an empty strip does not show before there is a banner to put on it.
  bg.set_active(false);
  if (label) {
    ks::Text& t =
        kit::text(bg, "Label", "Advertisement", {{0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {400, 36}}, 24);
    // Pivot y 1 matches the anchor at the bottom edge, so the label's 36 units lie inside the
    // background instead of straddling its edge.
    t.object().get_component<ks::UiRect>()->pivot = {0.5f, 1.0f};
    t.color = {0.8f, 0.82f, 0.9f, 1.0f};
  }
  return ks::Ref<ks::SceneObject>(bg);
}

}  // namespace

// Puts the controllers on `ads` and the drawn parts on a canvas below it, then joins them through
// fields. The consent controller comes first because the starter refers to it; its own popup
// fields are filled later, once the popup exists.
void build_ads_layer(ks::Scene& scene, ks::SceneObject& ads) {
  ads.add_component<AdsController>();
  ConsentController& consent = ads.add_component<ConsentController>();

  ks::SceneObject& layer = scene.create_object("AdsCanvas", &ads);
  auto& canvas = layer.add_component<ks::Canvas>();
  // Above the game's screens, below the networks' own drawing.
  canvas.sort_order = 20000;

  // A starter already on the object is reused, so the fields below land on that one and no second
  // starter is added.
  AdsStarter* first = ads.get_component<AdsStarter>();
  if (!first) first = &ads.add_component<AdsStarter>();
  first->canvas = canvas;
  first->_consentController = consent;
  // Each banner size has two identical backdrops, one for each slot of that size, so each slot can
  // be placed and switched without touching the other.
  first->BG_For_Small_Banner = background(layer, "BG_For_Small_Banner", {480, 75}, false);
  first->BG_For_Small_Banner2 = background(layer, "BG_For_Small_Banner2", {480, 75}, false);
  first->BG_For_Medium_Banner = background(layer, "BG_For_Medium_Banner", {480, 150}, false);
  first->BG_For_Medium_Banner2 = background(layer, "BG_For_Medium_Banner2", {480, 150}, false);
  first->BG_For_Large_Banner = background(layer, "BG_For_Large_Banner", {450, 375}, true);
  first->BG_For_Large_Banner2 = background(layer, "BG_For_Large_Banner2", {450, 375}, true);
  first->BG_For_Adaptive_Banner = background(layer, "BG_For_Adaptive_Banner", {1920, 90}, false);
  first->BG_For_Adaptive_Banner2 = background(layer, "BG_For_Adaptive_Banner2", {1920, 90}, false);

  // What the consent controller shows when gathering consent or a form fails.
  ks::SceneObject& popup = kit::panel(layer, "ConsentErrorPopup", kit::kDialog);
  // The panel and its card each have a PanelTween, and both flags must be cleared. With either
  // left set, a plain set_active(true) would leave that part in its hidden pose until something
  // played it in.
  popup.get_component<ks::PanelTween>()->start_hidden = false;
  popup.find_child("Card")->get_component<ks::PanelTween>()->start_hidden = false;
  kit::text(popup, "Title", "Privacy settings unavailable", kit::centered({0, -180}, {1100, 100}), 64);
  ks::Text& message = kit::text(popup, "ErrorText", "", kit::centered({0, -40}, {1100, 160}), 40);
  ks::Button& ok = kit::button(popup, "OkButton", "OK", kit::centered({0, 200}, {380, 120}));
  // The handler keeps a Ref and tests it, so a click that comes after the popup is gone does
  // nothing.
  kit::on_click(ok, "ConsentErrorPopup.SetActive(false)", [p = ks::Ref<ks::SceneObject>(popup)] {
    if (p) p->set_active(false);
  });
  consent._errorPopup = popup;
  consent._errorText = message;

  // The first network tells the game when it goes to the background and comes back.
  if (ks::FirstNetwork* net = ks::AdsSdk::first_network(scene.engine()))
    net->on_app_state_changed.subscribe(first, [ref = ks::Ref<AdsStarter>(first)](ks::AppState state) {
      if (ref) ref->OnAppStateChanged(state);
    });

  // The full-screen cross-promotion panel: held for later use; it freezes the game while it is up.
  ks::SceneObject& holder = scene.create_object("OfflineAdsShowManager");
  auto& shows = holder.add_component<OfflineAdsShowManager>();
  ks::SceneObject& holder_canvas = scene.create_object("OfflineAdsCanvas", &holder);
  // Lower than the 20000 of AdsCanvas, so the banner backdrops and the consent popup draw over
  // this panel.
  holder_canvas.add_component<ks::Canvas>().sort_order = 19000;
  ks::SceneObject& inter = kit::panel(holder_canvas, "OfflineInterAd", kit::kBackdrop);
  inter.add_component<AdStopGame>();
  shows.OfflineInterAd = inter;
}

// Creates the consent screen under `canvas` and two buttons on `main` that lead back to it or
// withdraw consent. GDPRCompliance sits on its own object, so hiding the panel does not switch it
// off.
void build_privacy_screen(ks::Scene& scene, ks::SceneObject& canvas, ks::SceneObject& main) {
  ks::SceneObject& holder = scene.create_object("GDPRCompliance");
  auto& gdpr = holder.add_component<GDPRCompliance>();
  ks::SceneObject& panel = kit::panel(canvas, "GDPRPanel", kit::kDialog);
  // Up from the first frame with its card: nothing plays it in.
  panel.get_component<ks::PanelTween>()->start_hidden = false;
  panel.find_child("Card")->get_component<ks::PanelTween>()->start_hidden = false;
  kit::text(panel, "Title", "Your privacy", kit::centered({0, -250}, {1100, 110}), 76);
  kit::text(panel, "Message",
            "Kickstand saves your progress here and shows ads.\n"
            "Our privacy policy says what is collected and why.",
            kit::centered({0, -90}, {1200, 160}), 40);
  ks::Button& accept = kit::button(panel, "AcceptButton", "Accept", kit::centered({-250, 120}, {420, 120}));
  ks::Button& later = kit::button(panel, "NotNowButton", "Not now", kit::centered({250, 120}, {420, 120}));
  ks::Button& policy =
      kit::button(panel, "PolicyButton", "Privacy policy", kit::centered({0, 270}, {520, 90}));
  policy.object().get_component<ks::Image>()->color = {0.16f, 0.22f, 0.34f, 0.95f};
  ks::Ref<ks::SceneObject> panel_ref(panel);
  // Shared by Accept and Not now. Each action copies the lambda with its Ref, so nothing refers to
  // this function's locals after it returns.
  auto hide = [panel_ref] {
    if (panel_ref) panel_ref->set_active(false);
  };
  // Both answers register two actions, the compliance call and then the hide. The screen closes
  // through its own action, so keep the pair together when changing a button.
  kit::on_click(accept, "GDPRCompliance.ConsentGiven",
                kit::bind(gdpr, [](GDPRCompliance& g) { g.ConsentGiven(); }));
  kit::on_click(accept, "GDPRPanel.SetActive(false)", hide);
  kit::on_click(later, "GDPRCompliance.StartGame", kit::bind(gdpr, [](GDPRCompliance& g) { g.StartGame(); }));
  kit::on_click(later, "GDPRPanel.SetActive(false)", hide);
  // The label and the call use the same constant, so the logged name cannot drift from the page
  // that is opened.
  kit::on_click(policy, std::string("GDPRCompliance.OpenURL(") + kPrivacyPolicy + ")",
                kit::bind(gdpr, [](GDPRCompliance& g) { g.OpenURL(kPrivacyPolicy); }));

  // On the splash, once accepted: the way back to the screen, and out of the acceptance.
  ks::Button& reopen = kit::button(main, "PrivacyButton", "Privacy", kit::top_left({140, 60}, {220, 80}));
  reopen.object().get_component<ks::Image>()->color = {0.16f, 0.22f, 0.34f, 0.95f};
  kit::on_click(reopen, "GDPRPanel.SetActive(true)", [panel_ref] {
    if (panel_ref) panel_ref->set_active(true);
  });
  // Made here in either case and switched at the end of the function, according to the stored
  // answer.
  ks::Button& withdraw =
      kit::button(main, "WithdrawButton", "Withdraw consent", kit::top_left({460, 60}, {380, 80}));
  withdraw.object().get_component<ks::Image>()->color = {0.16f, 0.22f, 0.34f, 0.95f};
  kit::on_click(withdraw, "GDPRCompliance.ConsentWithDrawn",
                kit::bind(gdpr, [](GDPRCompliance& g) { g.ConsentWithDrawn(); }));

  gdpr.gdprPanel = panel;
  gdpr.mainPanel = main;
  gdpr.consentOkay = accept;
  // A player who accepted once is not asked again; the splash's button brings the screen back.
  const bool accepted = ks::get(scene.engine().store(), keys::Privacy) == 1;
  // The two start as opposites: a stored 1 gives a hidden panel and a visible Withdraw button, and
  // any other value gives the reverse. This sets the starting state only; the handlers take over
  // from there.
  panel.set_active(!accepted);
  withdraw.object().set_active(accepted);
}

// Marks a panel as an ad placement of the given type, set to act when the panel is enabled. The
// component is returned so a caller can adjust it further.
PanelAdsController& placement(ks::SceneObject& panel, PanelAdsController::PanelType type) {
  auto& p = panel.add_component<PanelAdsController>();
  p.panelType = type;
  p.showStatus = PanelAdsController::ShowStatus::OnEnable;
  return p;
}

// Gives a screen its banner layout, applied on enable. An empty list is a valid layout: the
// transformer is still added, with no entries, which is how the loading and riding screens ask for
// no banners.
BannerTransformer& banners(ks::SceneObject& screen,
                           std::initializer_list<BannerTransformer::BannerData> layout) {
  auto& b = screen.add_component<BannerTransformer>();
  b.showStatus = BannerTransformer::kOnEnable;
  // Copied into the component because the storage behind an initializer_list ends with the call.
  b.bannerData.assign(layout.begin(), layout.end());
  return b;
}

// Turns a plain button into one that pays out through a rewarded video, by moving its actions into
// the reward callback. Call it after the button is fully wired: an action added to on_click later
// would run on the press itself, without waiting for the reward.
RewardedButton& rewarded(ks::Button& button) {
  auto& r = button.object().add_component<RewardedButton>();
  ks::ActionList kept;
  // Sorted by label prefix alone. A button with one "Game_AudioManager." action and one
  // "UIManager." action keeps the first on the press and hands the second to the reward, so
  // renaming a sound's label changes when it plays.
  for (const auto& action : button.on_click.actions()) {
    // The press's own sound stays on the button; everything else is the reward.
    if (action.label.starts_with("Game_AudioManager."))
      kept.add(action.label, action.fn);
    else
      r.reward_CallBack.add(action.label, action.fn);
  }
  // Replaced only after the loop, since the loop is still reading the old list.
  button.on_click = kept;
  return r;
}

// Lays out `count` equal slots in a centred row, each with a picture, a button and a controller
// for the same ad format. `count` must be at least 1, as the width formula counts the gaps as one
// fewer than the slots.
ks::SceneObject& cross_promo_row(ks::SceneObject& parent, std::string name, Cross_Promo_Ad_Type format,
                                 int count, glm::vec2 centre, glm::vec2 size) {
  ks::SceneObject& row = parent.scene().create_object(std::move(name), &parent);
  const float gap = 24.0f;
  // Three slots of 140 with two gaps of 24 make 468; a single slot is just its own width.
  const float width = static_cast<float>(count) * size.x + static_cast<float>(count - 1) * gap;
  row.add_component<ks::UiRect>().set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, centre, {width, size.y});
  for (int i = 0; i < count; ++i) {
    ks::SceneObject& slot = parent.scene().create_object("Slot" + std::to_string(i + 1), &row);
    // Slot centres are measured from the row's middle. In that row of 468 the first is at -234 +
    // 70 = -164, and the next two at 0 and 164.
    const float x = -width * 0.5f + size.x * 0.5f + static_cast<float>(i) * (size.x + gap);
    slot.add_component<ks::UiRect>().set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0.0f}, size);
    // Off until a promoted game's picture is in it.
    slot.add_component<ks::RawImage>().set_enabled(false);
    slot.add_component<ks::Button>();
    slot.add_component<OfflineAdOnOffController>().whichAd = format;
  }
  // Added last, when the slots are already children of the row.
  row.add_component<OfflineAdsManager>();
  return row;
}

// ------------------------------------------------------------------------------------------ the menu

namespace {

using Entry = BannerTransformer::BannerData;
using Slot = BannerTransformer::TargetBanner;

// A missing path is logged and returned as null, so the callers skip that one panel and carry on
// with the rest.
ks::SceneObject* find(ks::SceneObject& root, const char* path) {
  ks::SceneObject* o = root.find_child(path);
  if (!o) root.scene().engine().log().error(std::string("ads: the scene has no ") + path);
  return o;
}

// Null has two causes: no object at the path, which find logs, or an object without a Button,
// which passes silently.
ks::Button* button_at(ks::SceneObject& root, const char* path) {
  ks::SceneObject* o = find(root, path);
  return o ? o->get_component<ks::Button>() : nullptr;
}

// The free-coins screen: a ladder of rewarded videos, each paying more than the one before.
void free_coins_panel(UIManager& ui, ks::SceneObject& canvas, ks::SceneObject& main) {
  // This panel keeps its tween's start_hidden setting, unlike the privacy screen, because it is
  // opened and closed through UIManager's PanelAnimIn and PanelAnimOut and not by a bare
  // set_active.
  ks::SceneObject& panel = kit::panel(canvas, "FreeCoinsPanel", kit::kDialog);
  kit::text(panel, "Title", "Free coins", kit::centered({0, -270}, {1000, 100}), 72);
  kit::text(panel, "Hint", "Watch a video for each step. The ladder starts over at the top.",
            kit::centered({0, -190}, {1200, 60}), 34);
  auto& ladder = panel.add_component<DozenVideoManager>();
  // The one list behind the captions, the payouts and the number of buttons. The grid below has
  // room for six.
  ladder.rewardList = {100, 150, 200, 300, 400, 600};
  for (std::size_t i = 0; i < ladder.rewardList.size(); ++i) {
    const int coins = ladder.rewardList[i];
    // Three columns at x -400, 0 and 400, in two rows. Index 4 lands at (0, 120) as Video5 with
    // "+400"; a seventh entry would fall on top of the fourth.
    const glm::vec2 at{-400.0f + 400.0f * static_cast<float>(i % 3), i < 3 ? -40.0f : 120.0f};
    ks::Button& step = kit::button(panel, "Video" + std::to_string(i + 1), "+" + std::to_string(coins),
                                   kit::centered(at, {340, 120}));
    auto& r = step.object().add_component<RewardedButton>();
    // Added straight to the reward callback, so `rewarded` is not needed here. The amount is
    // captured by value, which gives each step its own, and the currency manager is looked up when
    // the reward arrives and skipped if there is none.
    r.reward_CallBack.add("CurrencyManager.RewardedCash(" + std::to_string(coins) + ")", [coins] {
      if (CurrencyManager* c = CurrencyManager::Instance()) {
        c->RewardedCash(coins);
        c->ShowCurrencyValues();
      }
    });
    // Registered after the payment and the same for each step: the ladder is not told which button
    // was used.
    r.reward_CallBack.add("DozenVideoManager.DozenReward",
                          kit::bind(ladder, [](DozenVideoManager& l) { l.DozenReward(); }));
    // Filled in the order of rewardList, so the same index means the same step in both.
    ladder.rewardedVideoButtons.emplace_back(step);
  }
  ks::Button& close = kit::button(panel, "CloseButton", "Close", kit::centered({0, 280}, {380, 100}));
  kit::on_click(close, "UIManager.PanelAnimOut(FreeCoinsPanel)",
                kit::bind(ui, [p = ks::Ref<ks::SceneObject>(panel)](UIManager& u) { u.PanelAnimOut(p); }));

  ks::Button& open =
      kit::button(main, "FreeCoinsButton", "Free coins", kit::centered({-710, 410}, {250, 80}));
  // The opening button lives on the main panel, while the coins panel itself is a child of the
  // canvas beside it.
  kit::on_click(open, "UIManager.PanelAnimIn(FreeCoinsPanel)",
                kit::bind(ui, [p = ks::Ref<ks::SceneObject>(panel)](UIManager& u) { u.PanelAnimIn(p); }));
}

// A billboard beside the podium promoting another of the game's titles; a click opens its store page.
void billboard(ks::Scene& scene) {
  // A world object placed in the 3D scene, not on a canvas, so its size and position are in scene
  // units.
  ks::SceneObject& board = scene.create_object("CrossPromoBillboard");
  board.transform().local_position = {3.6f, 1.7f, 4.5f};
  board.transform().set_local_euler_angles({0.0f, 20.0f, 0.0f});
  auto poster = std::make_shared<ks::Material>("CrossPromoPoster", ks::ShaderKind::Unlit);
  poster->main_texture = ks::Texture::load(
      std::filesystem::path(KS_ASSET_DIR) / "crosspromo" / "dirtloop_wide.png", scene.engine().log());
  // Used for both the mesh and the click area, so resizing the board keeps the two in step. The
  // click extents are half sizes: 1.2, 0.6 and 0.04.
  const glm::vec3 size{2.4f, 1.2f, 0.08f};
  board.add_component<ks::MeshRenderer>(ks::Mesh::box(size), poster);
  auto& promo = board.add_component<Three_D_Ads_Offline>();
  promo.packageName = "com.kickstand.dirtloop";
  promo.clickExtents = size * 0.5f;
}

}  // namespace

// Adds the menu's ads screen by screen. Each block stands alone, so a canvas that lacks one panel
// loses only that panel's ads and gets a log line.
void add_menu_ads(ks::Scene& scene, UIManager& ui, ks::SceneObject& canvas) {
  using A = ks::BannerAnchor;
  using T = PanelAdsController::PanelType;
  if (ks::SceneObject* main = find(canvas, "MainPanel")) {
    // The top and bottom banners need different slots, because both are on this screen together.
    // The levels and garage screens show one each and reuse smallBanner at their own edge.
    banners(*main, {Entry{Slot::smallBanner, false, {}, A::TopCenter},
                    Entry{Slot::smallBanner2, false, {}, A::BottomCenter}});
    ks::Button& privacy =
        kit::button(*main, "PrivacyButton", "Privacy", kit::centered({-450, 410}, {230, 80}));
    privacy.object().get_component<ks::Image>()->color = {0.16f, 0.22f, 0.34f, 0.95f};
    // No click action is attached here; the button is only handed to UIManager.
    ui.privacyButton = privacy;
    free_coins_panel(ui, canvas, *main);
    kit::text(*main, "MoreGamesTitle", "More games", kit::centered({700, 250}, {500, 50}), 36);
    cross_promo_row(*main, "MoreGames", Cross_Promo_Ad_Type::Icon, 3, {700, 360}, {140, 140});
  }
  if (ks::SceneObject* levels = find(canvas, "LevelsPanel"))
    banners(*levels, {Entry{Slot::smallBanner, false, {}, A::TopCenter}});
  if (ks::SceneObject* garage = find(canvas, "GaragePanel"))
    banners(*garage, {Entry{Slot::smallBanner, false, {}, A::BottomCenter}});
  if (ks::SceneObject* quit = find(canvas, "QuitPanel")) {
    placement(*quit, T::Exit);
    // The row goes inside the card when there is one, so it belongs to the same group of widgets,
    // and otherwise on the panel. find_child is used directly because a missing card is acceptable
    // and should not be logged.
    ks::SceneObject& card = quit->find_child("Card") ? *quit->find_child("Card") : *quit;
    cross_promo_row(card, "PromotedGame", Cross_Promo_Ad_Type::Leti_Reactangle, 1, {0, 270}, {300, 150});
  }
  if (ks::SceneObject* loading = find(canvas, "LevelLoadingPanel")) {
    // The loading screen has a placement but an empty banner layout.
    placement(*loading, T::Level_Loading);
    banners(*loading, {});
  }
  // These buttons must already carry their unlock or skip actions, since `rewarded` moves whatever
  // it finds at this moment.
  for (const char* path : {"LevelsPanel/SkipLevelButton", "PaintUnlockPanel/ConfirmPaintUnlockButton",
                           "OutfitUnlockPanel/ConfirmOutfitUnlockButton"})
    if (ks::Button* b = button_at(canvas, path)) rewarded(*b);
  // The older rewarded-video holder: it shows no ad, and nothing in the menu hands it a reward.
  scene.create_object("RewardedVideoManager").add_component<RewardedVideoManager>();
  billboard(scene);
}

// -------------------------------------------------------------------------------------- the gameplay

void add_gameplay_ads(ks::SceneObject& canvas) {
  using A = ks::BannerAnchor;
  using T = PanelAdsController::PanelType;
  // Pairs panel names with placement types. A name that is not in the canvas is logged by find and
  // skipped.
  const std::pair<const char*, T> placements[] = {{"PausePanel", T::Pause},
                                                  {"FailPanel", T::Fail},
                                                  {"CompletePanel", T::Complete},
                                                  {"ExitPanel", T::Exit}};
  for (const auto& [name, type] : placements)
    if (ks::SceneObject* panel = find(canvas, name)) placement(*panel, type);
  // Only the two result screens get a banner at the top; the pause and exit panels have a
  // placement and no banner layout.
  for (const char* name : {"CompletePanel", "FailPanel"})
    if (ks::SceneObject* panel = find(canvas, name))
      banners(*panel, {Entry{Slot::smallBanner, false, {}, A::TopCenter}});
  // Nothing covers the ride.
  if (ks::SceneObject* play = find(canvas, "PlayPanel")) banners(*play, {});
  // Full paths are needed because DoubleButton and SkipButton each occur under two panels. As in
  // the menu, their actions must be wired before this runs.
  for (const char* path : {"CompletePanel/DoubleButton", "FailPanel/DoubleButton", "PausePanel/SkipButton",
                           "FailPanel/SkipButton"})
    if (ks::Button* b = button_at(canvas, path)) rewarded(*b);
}

}  // namespace ads_parts
