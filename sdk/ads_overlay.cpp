// What a player sees of the ad SDKs: full-screen ads, banners and the consent, privacy-options and
// inspector forms, drawn as UI on the SDK's own scene object above every canvas of the game.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "sdk/ads_core.h"

namespace ks {
namespace {

// Above every canvas the game makes.
constexpr int kSortOrder = 30000;

// The SDK's scene object: runs the SDK once a frame.
class AdsSdkHost : public Component {
 public:
  KS_COMPONENT(AdsSdkHost)

 protected:
  // Looks the SDK up anew each frame instead of keeping a pointer, so the object does nothing when
  // there is no SDK.
  void on_update() override {
    if (AdsSdk* sdk = AdsSdk::get(engine())) sdk->update();
  }
};

UiRect& rect(SceneObject& o, glm::vec2 amin, glm::vec2 amax, glm::vec2 pivot = {0.5f, 0.5f},
             glm::vec2 pos = {0.0f, 0.0f}, glm::vec2 size = {0.0f, 0.0f}) {
  // An object that already has a UiRect keeps it and gets new values. With the default position
  // and size the rect is just the span of its anchors: {0.12, 0.14} to {0.88, 0.80} covers 76% of
  // the parent's width and 66% of its height.
  UiRect* r = o.get_component<UiRect>();
  if (!r) r = &o.add_component<UiRect>();
  r->set(amin, amax, pivot, pos, size);
  return *r;
}

Text& text(SceneObject& parent, std::string name, std::string content, glm::vec2 amin, glm::vec2 amax,
           float size, glm::vec4 colour, TextAlign align = TextAlign::Center) {
  SceneObject& o = child(parent, std::move(name));
  rect(o, amin, amax);
  Text& t = o.add_component<Text>(std::move(content));
  t.font_size = size;
  t.color = colour;
  t.alignment = align;
  return t;
}

Button& button(SceneObject& parent, std::string name, std::string caption, glm::vec2 amin, glm::vec2 amax,
               glm::vec4 colour, glm::vec4 caption_colour, float font) {
  SceneObject& o = child(parent, std::move(name));
  rect(o, amin, amax);
  o.add_component<Image>().color = colour;
  Button& b = o.add_component<Button>();
  text(o, "Label", std::move(caption), {0, 0}, {1, 1}, font, caption_colour);
  return b;
}

// Made-up advertisers of the test creatives, picked by the ad's serial number.
constexpr std::string_view kAdvertisers[][2] = {
    {"Torque Tyres", "Grip that holds on every ramp"}, {"Chainline Lube", "A quieter chain in one spray"},
    {"Visor Vault", "Helmets for every head"},         {"Sprocket Racing", "The league for weekend riders"},
    {"Apex Energy", "Fuel for the long climb"},        {"Kick Mart", "Spares delivered by tomorrow"},
};

// Takes hue, saturation and value from 0 to 1. The strongest channel gets c, the second x, and m
// lifts all three to the wanted value: h 0.5, s 1, v 1 gives c = 1, hp = 3, x = 1 and m = 0, which
// is cyan, {0, 255, 255, 255}.
glm::u8vec4 hsv(float h, float s, float v) {
  const float c = v * s;
  // The hue wraps, so callers may add an offset that goes past 1; it must not be negative, as fmod
  // keeps the sign.
  const float hp = std::fmod(h, 1.0f) * 6.0f;
  const float x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  if (hp < 1)
    r = c, g = x;
  else if (hp < 2)
    r = x, g = c;
  else if (hp < 3)
    g = c, b = x;
  else if (hp < 4)
    g = x, b = c;
  else if (hp < 5)
    r = x, b = c;
  else
    r = c, b = x;
  const float m = v - c;
  return {static_cast<std::uint8_t>((r + m) * 255.0f), static_cast<std::uint8_t>((g + m) * 255.0f),
          static_cast<std::uint8_t>((b + m) * 255.0f), 255};
}

// A test creative: a sunset-coloured gradient with a road, a sun and a bike's two wheels, its colours
// drawn from the ad's serial number. Painted into the same pixels every time (no allocation once made).
void paint_creative(Bitmap& px, std::uint64_t serial) {
  // The fraction of a multiple of the golden ratio's inverse keeps the hues of successive ads far
  // apart: serials 1, 2 and 3 give about 0.62, 0.24 and 0.85.
  const float hue = static_cast<float>((serial * 0.61803398875) - std::floor(serial * 0.61803398875));
  const glm::u8vec4 top = hsv(hue, 0.55f, 0.95f), bottom = hsv(hue + 0.12f, 0.8f, 0.45f);
  const glm::u8vec4 sun = hsv(hue + 0.5f, 0.35f, 1.0f), road = {40, 40, 48, 255}, wheel = {20, 20, 24, 255};
  const int w = px.width, h = px.height;
  const float horizon = static_cast<float>(h) * 0.68f;
  const float sx = static_cast<float>(w) * (0.25f + 0.5f * static_cast<float>((serial * 37) % 100) / 100.0f);
  const float sy = static_cast<float>(h) * 0.52f, sr = static_cast<float>(h) * 0.12f;
  const float w1x = static_cast<float>(w) * 0.40f, w2x = static_cast<float>(w) * 0.60f;
  const float wy = horizon + static_cast<float>(h) * 0.06f, wr = static_cast<float>(h) * 0.09f;
  for (int y = 0; y < h; ++y) {
    const float t = static_cast<float>(y) / static_cast<float>(h);
    const glm::u8vec4 sky = glm::u8vec4(glm::mix(glm::vec4(top), glm::vec4(bottom), t));
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // The layers go on in order and the last one to match wins: sky, sun, road, wheels, then
      // frame. With the road test after the wheels, the road would cover most of them.
      glm::u8vec4 c = sky;
      if ((fx - sx) * (fx - sx) + (fy - sy) * (fy - sy) < sr * sr) c = sun;
      if (fy > horizon) c = ((x / 24 + y / 24) % 2) ? road : glm::u8vec4(52, 52, 60, 255);
      for (float cx : {w1x, w2x}) {
        const float d = std::sqrt((fx - cx) * (fx - cx) + (fy - wy) * (fy - wy));
        // The wheel is a ring from 62% to 100% of the radius, so the picture shows through its
        // middle; at a height of 270 that is about 15 to 24 pixels.
        if (d < wr && d > wr * 0.62f) c = wheel;
      }
      // The frame between the wheels.
      if (fy > wy - wr * 1.2f && fy < wy - wr * 0.9f && fx > w1x && fx < w2x) c = wheel;
      px.set(x, y, c);
    }
  }
}

glm::vec4 ad_colour(AdNetworkId network) {
  return network == AdNetworkId::Kerbside ? glm::vec4(0.16f, 0.42f, 0.85f, 1.0f)
                                          : glm::vec4(0.55f, 0.2f, 0.72f, 1.0f);
}

std::string_view network_name(AdNetworkId network) {
  return network == AdNetworkId::Kerbside ? "Kerbside Ads" : "Paddock";
}

std::string_view format_name(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "Banner";
    case AdFormat::Interstitial:
      return "Interstitial";
    case AdFormat::Rewarded:
      return "Rewarded";
    case AdFormat::RewardedInterstitial:
      return "Rewarded interstitial";
    case AdFormat::AppOpen:
      return "App open";
    case AdFormat::MRec:
      return "Medium rectangle";
  }
  return "Ad";
}

}  // namespace

namespace detail {

SceneObject* AdsOverlay::host() {
  // An object already marked for destruction is not handed out again: a new one is built and
  // build() points the stored references at it.
  if (SceneObject* h = host_.get(); h && !h->destroy_pending()) return h;
  Engine& e = core_.engine;
  // build() fills full_screen_, form_ and banners_, which the callers read as soon as host()
  // returns, so it has to have run by then.
  SceneObject& root = e.instantiate("AdsSdk", nullptr, [this](SceneObject& o) { build(o); });
  root.survive_loads();
  host_ = Ref<SceneObject>(&root);
  return &root;
}

// Makes the ad and form screens once and leaves them hidden; the show functions later fill in
// texts and colours. They find most parts by child name, so a name changed here has to change in
// those paths too.
void AdsOverlay::build(SceneObject& root) {
  Canvas& canvas = root.add_component<Canvas>();
  canvas.sort_order = kSortOrder;
  canvas.set_scale_factor(1.0f);  // canvas units are pixels: banners are sized in pixels
  root.add_component<AdsSdkHost>();
  rect(root, {0, 0}, {1, 1});

  SceneObject& banners = child(root, "Banners");
  rect(banners, {0, 0}, {1, 1});
  banners_ = Ref<SceneObject>(&banners);
  // Slots of an earlier host refer to objects that went with it. draw_banners() adds slots by
  // count, so dead entries left here would keep new ones from being made.
  slots_.clear();

  // The full-screen ad: covers the screen and takes every tap.
  SceneObject& fs = child(root, "FullScreenAd");
  rect(fs, {0, 0}, {1, 1});
  fs.add_component<Image>().color = {0.04f, 0.04f, 0.06f, 1.0f};
  SceneObject& creative = child(fs, "Creative");
  rect(creative, {0.12f, 0.14f}, {0.88f, 0.80f});
  auto& raw = creative.add_component<RawImage>();
  creative_ = std::make_shared<Texture>(Bitmap(480, 270));
  raw.texture = creative_;
  Button& tap = creative.add_component<Button>();
  // The handlers capture `this`, so the overlay must live for as long as these buttons can be
  // pressed.
  tap.on_click.add("AdsSdk: click the ad", [this] { (void)AdsSdk::get(core_.engine)->click_ad(nullptr); });
  text(creative, "Advertiser", "", {0.0f, 0.04f}, {1.0f, 0.2f}, 54.0f, {1, 1, 1, 1});
  text(creative, "Tagline", "", {0.0f, 0.2f}, {1.0f, 0.3f}, 30.0f, {1, 1, 1, 0.9f});
  SceneObject& cta = child(creative, "CallToAction");
  rect(cta, {0.36f, 0.84f}, {0.64f, 0.96f});
  cta.add_component<Image>().color = {1.0f, 0.78f, 0.16f, 1.0f};
  text(cta, "Label", "Install", {0, 0}, {1, 1}, 28.0f, {0.1f, 0.1f, 0.1f, 1});
  text(fs, "AdLabel", "", {0.02f, 0.02f}, {0.7f, 0.1f}, 26.0f, {0.85f, 0.85f, 0.9f, 1}, TextAlign::Left);
  text(fs, "Countdown", "", {0.55f, 0.02f}, {0.86f, 0.1f}, 26.0f, {1, 1, 1, 1}, TextAlign::Right);
  SceneObject& bar = child(fs, "Progress");
  rect(bar, {0.12f, 0.84f}, {0.88f, 0.86f});
  Image& fill = bar.add_component<Image>();
  fill.color = {1.0f, 0.78f, 0.16f, 1.0f};
  fill.fill_method = Image::FillMethod::Horizontal;
  Button& close = button(fs, "Close", "X", {0.9f, 0.02f}, {0.98f, 0.12f}, {0.95f, 0.95f, 0.95f, 1.0f},
                         {0.1f, 0.1f, 0.1f, 1.0f}, 34.0f);
  close.on_click.add("AdsSdk: close the ad", [this] { (void)AdsSdk::get(core_.engine)->close_ad(nullptr); });
  close_ = Ref<SceneObject>(&close.object());
  close.object().set_active(false);
  fs.set_active(false);
  full_screen_ = Ref<SceneObject>(&fs);

  // The forms: consent, privacy options and the ad inspector share one card.
  SceneObject& form = child(root, "Form");
  rect(form, {0, 0}, {1, 1});
  form.add_component<Image>().color = {0.0f, 0.0f, 0.0f, 0.62f};
  SceneObject& card = child(form, "Card");
  rect(card, {0.2f, 0.12f}, {0.8f, 0.88f});
  card.add_component<Image>().color = {0.97f, 0.97f, 0.98f, 1.0f};
  text(card, "Title", "", {0.06f, 0.04f}, {0.94f, 0.16f}, 40.0f, {0.1f, 0.1f, 0.14f, 1});
  text(card, "Body", "", {0.08f, 0.18f}, {0.92f, 0.74f}, 24.0f, {0.2f, 0.2f, 0.26f, 1}, TextAlign::TopLeft);
  // The two answer buttons stand side by side and the Close button made after them lies across
  // both, so show_form() must show either the pair or the single one.
  Button& yes = button(card, "Consent", "Consent", {0.08f, 0.8f}, {0.47f, 0.94f}, {0.16f, 0.42f, 0.85f, 1.0f},
                       {1, 1, 1, 1}, 30.0f);
  yes.on_click.add("AdsSdk: consent", [this] { core_.answer(true); });
  Button& no = button(card, "DoNotConsent", "Do not consent", {0.53f, 0.8f}, {0.92f, 0.94f},
                      {0.82f, 0.84f, 0.88f, 1.0f}, {0.1f, 0.1f, 0.14f, 1}, 30.0f);
  no.on_click.add("AdsSdk: do not consent", [this] { core_.answer(false); });
  Button& done = button(card, "CloseForm", "Close", {0.3f, 0.8f}, {0.7f, 0.94f}, {0.16f, 0.42f, 0.85f, 1.0f},
                        {1, 1, 1, 1}, 30.0f);
  done.on_click.add("AdsSdk: close the inspector", [this] { core_.close_form(nullptr); });
  form.set_active(false);
  form_ = Ref<SceneObject>(&form);
}

namespace {
// A player needs an event system for the SDK's controls; scenes without one get the SDK's.
void ensure_event_system(SceneObject& host) {
  // current() covers a scene that has its own event system. The second test keeps a repeated show
  // from adding another to the host when the first is not the current one.
  if (EventSystem::current() || host.get_component<EventSystem>()) return;
  host.add_component<EventSystem>();
}

// Gives null both for a path that leads nowhere and for an object without a Text; the callers then
// skip that text without a message.
Text* text_at(SceneObject& root, std::string_view path) {
  SceneObject* o = root.find_child(path);
  return o ? o->get_component<Text>() : nullptr;
}
}  // namespace

void AdsOverlay::show_full_screen(const Showing& s) {
  // host() goes first, since it may build the object that full_screen_ refers to.
  SceneObject* h = host();
  SceneObject* fs = full_screen_.get();
  if (!h || !fs) return;
  ensure_event_system(*h);
  // Canvas units are pixels here, so fonts have to follow the screen: at a height of 1080 the
  // advertiser gets 81 and the tagline 43.2.
  const float sh = static_cast<float>(core_.engine.app().screen_height());
  paint_creative(creative_->edit_pixels(), s.serial);
  const auto& adv = kAdvertisers[s.serial % std::size(kAdvertisers)];
  if (Text* t = text_at(*fs, "Creative/Advertiser")) {
    t->set_text(std::string(adv[0]));
    t->font_size = sh * 0.075f;
  }
  if (Text* t = text_at(*fs, "Creative/Tagline")) {
    t->set_text(std::string(adv[1]));
    t->font_size = sh * 0.04f;
  }
  if (Text* t = text_at(*fs, "AdLabel")) {
    t->set_text(fmt::format("Test Ad  |  {}  |  {}", network_name(s.network), format_name(s.format)));
    t->font_size = sh * 0.034f;
  }
  if (Text* t = text_at(*fs, "Countdown")) t->font_size = sh * 0.034f;
  // Half the network's colour plus half white makes a pale tint: Kerbside's blue becomes {0.58,
  // 0.71, 0.925}, and alpha stays 1.
  if (SceneObject* cta = fs->find_child("Creative/CallToAction"))
    if (Image* i = cta->get_component<Image>()) i->color = ad_colour(s.network) * 0.5f + glm::vec4(0.5f);
  if (SceneObject* bar = fs->find_child("Progress")) bar->set_active(s.rewarded);
  // The close countdown is -1 or at least 1, so -2 cannot match it and forces update_full_screen()
  // to write the text for the new ad.
  shown_close_ = shown_reward_ = -2;
  if (SceneObject* c = close_.get()) c->set_active(false);
  fs->set_active(true);
  // Run at once so that the countdown of the last ad does not stay up until the next update.
  update_full_screen(s);
}

void AdsOverlay::hide_full_screen() {
  if (SceneObject* fs = full_screen_.get()) fs->set_active(false);
}

void AdsOverlay::update_full_screen(const Showing& s) {
  SceneObject* fs = full_screen_.get();
  if (!fs) return;
  const bool can_close = s.watched >= s.close_after;
  if (SceneObject* c = close_.get(); c && c->active_self() != can_close) c->set_active(can_close);
  // Texts change once a second at most; short texts fit the string's own buffer (no allocation).
  const int close_s = can_close ? -1 : static_cast<int>(std::ceil(s.close_after - s.watched));
  // Seconds are rounded up, so a 30 s reward watched for 12.4 s reads 18. The fixed negative
  // values stand for states without a countdown: -3 for no reward, -1 for one already paid.
  const int reward_s = !s.rewarded     ? -3
                       : s.reward_paid ? -1
                                       : static_cast<int>(std::ceil(s.duration - s.watched));
  if (close_s != shown_close_ || reward_s != shown_reward_) {
    shown_close_ = close_s;
    shown_reward_ = reward_s;
    if (Text* t = text_at(*fs, "Countdown")) {
      if (s.rewarded)
        t->set_text(s.reward_paid ? "Reward earned" : fmt::format("Reward in {} s", reward_s));
      else
        t->set_text(can_close ? "" : fmt::format("Close in {}", close_s));
    }
  }
  // The bar moves on each call, outside the once-a-second test above. A duration of 0 counts as
  // full, which avoids a division by zero.
  if (s.rewarded)
    if (SceneObject* bar = fs->find_child("Progress"))
      if (Image* i = bar->get_component<Image>())
        i->set_fill_amount(s.duration > 0.0 ? static_cast<float>(s.watched / s.duration) : 1.0f);
}

void AdsOverlay::show_form(FormKind kind) {
  SceneObject* h = host();
  SceneObject* form = form_.get();
  if (!h || !form) return;
  ensure_event_system(*h);
  const float sh = static_cast<float>(core_.engine.app().screen_height());
  SceneObject* card = form->find_child("Card");
  if (!card) return;
  std::string title, body;
  switch (kind) {
    case FormKind::Consent:
      title = "Kickstand asks for your consent";
      body =
          "Kickstand and its advertising partners use data from this device to show ads, measure them and "
          "keep the game free.\n\nChoose Consent to allow personalised ads, or Do not consent to see "
          "non-personalised ads only. You can change your choice at any time from the Privacy button of "
          "the menu.\n\n(Kerbside Consent, test mode)";
      break;
    case FormKind::PrivacyOptions:
      title = "Privacy options";
      body = fmt::format(
          "Your current choice: {}.\n\nConsent allows personalised ads; Do not consent keeps to "
          "non-personalised ads. Your choice is kept on this device.\n\n(Kerbside Consent, test mode)",
          core_.stored_answer() == 1   ? "Consent"
          : core_.stored_answer() == 2 ? "Do not consent"
                                       : "none yet");
      break;
    // A snapshot: the text is put together when the form opens, and this class does not refresh it
    // while it is up.
    case FormKind::Inspector: {
      title = "Ad inspector";
      body = fmt::format("Kerbside Ads: {}\n",
                         core_.first_init == AdsCore::InitState::Done ? "started" : "not started");
      for (const auto& [name, st] : core_.first_status.adapters)
        body += fmt::format("    {}: {}\n", name, to_string(st.state));
      body += fmt::format("Paddock: {}\n", core_.second_ready ? "started" : "not started");
      int ready = 0;
      // The comparison adds 1 for each ready unit: with two Ready and one Loading the line reads 2
      // of 3.
      for (const auto& [unit, u] : core_.units) ready += u.state == MedUnit::State::Ready;
      body += fmt::format("    units ready: {} of {}\n", ready, core_.units.size());
      body += fmt::format("Consent: {}\nProfile: {}", to_string(core_.consent_status), core_.profile.name);
      break;
    }
    case FormKind::None:
      return;
  }
  if (Text* t = text_at(*card, "Title")) {
    t->set_text(std::move(title));
    t->font_size = sh * 0.05f;
  }
  if (Text* t = text_at(*card, "Body")) {
    t->set_text(std::move(body));
    t->font_size = sh * 0.03f;
  }
  // The buttons are switched both on and off here, because the card still has those of the form
  // shown before it.
  const bool answer = kind != FormKind::Inspector;
  for (const char* name : {"Consent", "DoNotConsent"})
    if (SceneObject* b = card->find_child(name)) b->set_active(answer);
  if (SceneObject* b = card->find_child("CloseForm")) b->set_active(!answer);
  for (const char* name : {"Consent/Label", "DoNotConsent/Label", "CloseForm/Label"})
    if (Text* t = text_at(*card, name)) t->font_size = sh * 0.032f;
  form->set_active(true);
}

void AdsOverlay::hide_form() {
  if (SceneObject* f = form_.get()) f->set_active(false);
}

void AdsOverlay::draw_banners(const std::vector<DrawnBanner>& banners) {
  SceneObject* parent = banners_.get();
  if (!parent) {
    // With nothing to draw, the host is not made just for this.
    if (banners.empty()) return;
    host();
    parent = banners_.get();
    if (!parent) return;
  }
  while (slots_.size() < banners.size()) {
    // A new slot only when more banners are up at once than ever before.
    SceneObject& root = child(*parent, fmt::format("Banner{}", slots_.size()));
    // Anchors and pivot at the top-left corner let positions be given in pixels from there.
    rect(root, {0, 0}, {0, 0}, {0, 0});
    root.add_component<Image>().color = {0, 0, 0, 0};
    SceneObject& ad = child(root, "Ad");
    rect(ad, {0, 0}, {0, 0}, {0, 0});
    ad.add_component<Image>();
    Button& tap = ad.add_component<Button>();
    // Slot i shows banner i. The handler keeps the index and reads the list at the click, so it
    // acts on the banner now in the slot, not the one it was made for.
    const std::size_t index = slots_.size();
    tap.on_click.add("AdsSdk: click the banner", [this, index] {
      // The list may have shrunk since the slot was drawn. Clicks read core_.drawn, so that has to
      // be the list passed as `banners`.
      if (index >= core_.drawn.size()) return;
      const DrawnBanner& d = core_.drawn[index];
      const AdFormat format = d.mrec ? AdFormat::MRec : AdFormat::Banner;
      core_.trace_ad(d.network, format, "click");
      if (d.network == AdNetworkId::Kerbside) {
        // Here `who` is just compared and not followed, so a banner already destroyed is simply
        // not found; lock() keeps a match alive through its three callbacks.
        for (const auto& w : core_.first_banners)
          if (auto b = w.lock(); b && b.get() == d.who) {
            b->on_clicked();
            b->on_opened();
            b->on_closed();
          }
      } else {
        // For the second network `who` points to the unit's name, which must still exist at the
        // click. The banner itself is looked up again, and no event is raised if it has gone.
        const std::string& unit = *static_cast<const std::string*>(d.who);
        if (MedBanner* m = core_.med_banner(d.mrec, unit))
          (d.mrec ? core_.med_mrec_events : core_.med_banner_events).clicked(unit, m->info);
      }
    });
    text(ad, "Label", "", {0, 0}, {1, 1}, 20.0f, {1, 1, 1, 1});
    root.set_active(false);
    // The false here matches the inactive root; the loop below switches objects only when this
    // flag differs.
    slots_.push_back(Slot{Ref<SceneObject>(&root), Ref<SceneObject>(&ad), nullptr, false});
  }
  // Goes over all slots, not just the filled ones, so that spare ones are switched off: with three
  // slots and one banner, slots 1 and 2 are hidden.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    SceneObject* root = slot.root.get();
    SceneObject* ad = slot.ad.get();
    if (!root || !ad) continue;
    const bool on = i < banners.size();
    if (on != slot.active) {
      root->set_active(on);
      slot.active = on;
    }
    if (!on) {
      // Forgetting the banner makes the label be rewritten when the slot is used again.
      slot.who = nullptr;
      continue;
    }
    const DrawnBanner& d = banners[i];
    UiRect* rr = root->get_component<UiRect>();
    rr->anchored_position = {d.bx, d.y};
    rr->size_delta = {d.bw, d.h};
    root->get_component<Image>()->color = {d.background.r, d.background.g, d.background.b, d.background.a};
    UiRect* ar = ad->get_component<UiRect>();
    // The root is the background strip and the ad lies inside it, so the ad's x is taken from the
    // strip's edge: x 720 in a strip from 100 gives 620.
    ar->anchored_position = {d.x - d.bx, 0.0f};
    ar->size_delta = {d.w, d.h};
    if (slot.who != d.who) {
      slot.who = d.who;
      ad->get_component<Image>()->color = ad_colour(d.network);
      if (Text* t = text_at(*ad, "Label")) {
        const BannerSize z = d.size;
        t->set_text(z.adaptive ? fmt::format("Test Ad | {} | adaptive", network_name(d.network))
                               : fmt::format("Test Ad | {} | {}x{}", network_name(d.network), z.width_dp,
                                             z.height_dp));
        // The width limit helps the long label fit the ad: 320x50 pixels gives the smaller of 18
        // and 17.6. At 10 it stops shrinking.
        t->font_size = std::max(10.0f, std::min(d.h * 0.36f, d.w * 0.055f));
      }
    }
  }
}

}  // namespace detail
}  // namespace ks
