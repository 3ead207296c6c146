/*
 * Timed routines and plain helpers for numbers, text and colour. The routines read the running
 * engine's clocks, suspend between steps and test their handles again after each wait, because
 * widgets and objects can vanish meanwhile. Number tweens share one display helper, and both
 * counting overloads feed one loop. The switch-off that must outlive its caller is started on a
 * long-lived component instead of being returned. Matching compares UTF-16 units, and the two
 * colour conversions are inverses for ordinary colours.
 */
#include "src/ui/utilities.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/assert.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/ads/ads_data_manager.h"

namespace {

// Runs the switch-offs that must outlive their caller where there is no ads configuration object. It
// keeps its object across scene loads.
class UtilitiesHost : public ks::Component {
 public:
  KS_COMPONENT(UtilitiesHost)
};
ks::Ref<UtilitiesHost> s_host;
KS_STATIC_RESET({ s_host = {}; });

// The static routines have no component of their own to ask for the engine, so they look it up
// here.
ks::Engine& running_engine() {
  ks::Engine* e = ks::Engine::current();
  KS_ASSERT(e != nullptr, "Utilities routines run inside a running engine");
  return *e;
}

// Every value shown the same way: the slider's value, the text as a plain number, the image's fill.
void show(float value, const ks::Ref<ks::Slider>& slider, const ks::Ref<ks::Text>& text,
          const ks::Ref<ks::Image>& image) {
  if (slider) slider->set_value(value);
  // The default format does no fixed rounding, so in-between values can show many decimals.
  if (text) text->set_text(fmt::format("{}", value));
  if (image) image->set_fill_amount(value);
}

// The share of the target due in one frame. For target 1000, duration 2 and a 0.25 s frame it is
// 1000 / (2 / 0.25) = 125. The start value plays no part, so counting from 500 takes 4 such
// frames, half the duration.
int count_step(int target, float duration, float frame_time) {
  const double step = static_cast<double>(target) / (static_cast<double>(duration) / frame_time);
  // A zero frame or duration makes the share infinite or undefined: the smallest step then.
  if (!std::isfinite(step) || step >= static_cast<double>(INT_MAX) || step <= static_cast<double>(INT_MIN))
    return 1;
  const int whole = static_cast<int>(step);
  // A share such as 0.75 truncates to 0, which would leave the count standing still for ever; 1
  // keeps it moving.
  return whole == 0 ? 1 : whole;
}

ks::Routine count_up(std::vector<ks::Ref<ks::Text>> labels, int startingValue, int targetVal, float duration,
                     float delay, std::string prefix, bool unscaled) {
  if (delay > 0.0f) co_await ks::wait_real(delay);
  int current = startingValue;
  const ks::Time& time = running_engine().time();
  while (current < targetVal) {
    const float dt = unscaled ? time.unscaled_delta_time() : time.delta_time();
    // Added in 64 bits, because a count near the int limit plus its step could overflow. The clamp
    // then cuts the last step short: 950 + 125 shows 1000, not 1075.
    const long long next = static_cast<long long>(current) + count_step(targetVal, duration, dt);
    current = static_cast<int>(std::clamp<long long>(next, 0, targetVal));
    const std::string shown = prefix + std::to_string(current);
    for (const ks::Ref<ks::Text>& l : labels)
      if (l) l->set_text(shown);
    co_await ks::next_frame();
  }
}

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence counts as one unit of its own.
std::u16string utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of continuation bytes to follow. Bytes from 0xF8 up also get
    // a number here but are rejected further down.
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) extra = 0;
    // Strips the length marker from the lead byte; each continuation byte then adds six bits. For
    // 0xC3 0xA9 the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9.
    std::uint32_t cp = extra == 0 ? c : c & (0x3Fu >> extra);
    // The last continuation byte must lie inside the string, so a sequence cut off at the end is
    // never read past it.
    bool ok = i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    if (!ok || c >= 0xF8) {
      out.push_back(static_cast<char16_t>(c));
      // Only the lead byte is consumed, so the bytes after it are examined afresh and a valid
      // character among them is still found.
      ++i;
      continue;
    }
    // Beyond 16 bits a code point becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // splits into 0xD83D and 0xDE00. Such a character therefore counts as two units in an edit
    // distance.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace

ks::Routine Utilities::CountUpToTarget(std::vector<ks::Ref<ks::Text>> label, int startingValue, int targetVal,
                                       float duration, float delay, std::string prefix) {
  return count_up(std::move(label), startingValue, targetVal, duration, delay, std::move(prefix), false);
}

ks::Routine Utilities::CountUpToTarget(ks::Ref<ks::Text> label, int startingValue, int targetVal,
                                       float duration, float delay, std::string prefix) {
  // This overload is a plain function, so the check runs at the call itself and not when the
  // routine is started.
  KS_ASSERT(static_cast<bool>(label), "CountUpToTarget needs its label");
  return count_up({std::move(label)}, startingValue, targetVal, duration, delay, std::move(prefix), true);
}

ks::Routine Utilities::Lerping(ks::Ref<ks::SceneObject> obj, ks::Ref<ks::SceneObject> endPoint,
                               float lerpSpeed, bool isPositionOnly) {
  KS_ASSERT(obj && endPoint, "Lerping needs the object and its target");
  const ks::Time& time = running_engine().time();
  bool isLerping = true;
  const double startTime = time.real_time();
  // Measured once, so the pace stays tied to the first distance even if the target moves. With
  // length 10 and lerpSpeed 1 the fraction is 0.2 after 1 s and full after 5 s; lerpSpeed must be
  // above 0 for it to grow.
  const float journeyLength = glm::distance(obj->transform().position(), endPoint->transform().position());
  co_await ks::wait_until([&isLerping] { return isLerping; });
  while (isLerping) {
    if (!obj || !endPoint) co_return;
    ks::Transform& t = obj->transform();
    const ks::Transform& target = endPoint->transform();
    // Already on the target at the start: the fraction would divide by zero, so it simply snaps.
    const float fraction = journeyLength > 0.0f
                               ? std::clamp(static_cast<float>(time.real_time() - startTime) *
                                                (lerpSpeed * 2.0f) / journeyLength,
                                            0.0f, 1.0f)
                               : 1.0f;
    // The fraction is applied to the present position, not the starting one, so each frame closes
    // part of the gap that remains.
    t.set_position(glm::mix(t.position(), target.position(), fraction));
    if (!isPositionOnly) {
      // Normalised linear interpolation along the shorter way round.
      const glm::quat from = t.rotation();
      glm::quat to = target.rotation();
      // A quaternion and its negative are the same rotation; flipping the sign picks the nearer of
      // the two.
      if (glm::dot(from, to) < 0.0f) to = -to;
      t.set_rotation(glm::normalize(from * (1.0f - fraction) + to * fraction));
    }
    const glm::dvec3 gap = glm::dvec3(t.position()) - glm::dvec3(target.position());
    // Distance alone ends the move, so a rotation still under way is set to the target's at this
    // point.
    if (glm::length(gap) <= 0.05) {
      isLerping = false;
      t.set_position(target.position());
      if (!isPositionOnly) t.set_rotation(target.rotation());
    }
    co_await ks::end_of_frame();
  }
}

ks::Routine Utilities::Lerping_Float(float start, float end, float lerpSpeed, float delay,
                                     ks::Ref<ks::Slider> showingSlider, ks::Ref<ks::Text> showingText,
                                     ks::Ref<ks::Image> ShowingImg, float /*accuracy*/) {
  ks::Engine& engine = running_engine();
  co_await ks::wait_real(delay);
  // Taken after the delay, so the waiting time does not count towards the fraction.
  const double startTime = engine.time().real_time();
  const float journeyLength = end - start;
  bool ready = true;
  co_await ks::wait_until([&ready] { return ready; });
  // `start` doubles as the current value, so the fraction eats into the remaining gap while
  // journeyLength keeps the first one. From 0 to 10 at speed 5 the fraction is 0.5 after 1 s and
  // full after 2 s. An `end` not above `start` never gets here, so the division has a positive
  // length.
  while (start < end) {
    const float fraction = std::clamp(
        static_cast<float>(engine.time().real_time() - startTime) * lerpSpeed / journeyLength, 0.0f, 1.0f);
    // A full fraction lands on `end` exactly: start + (end - start) can round just below it and never stop.
    start = fraction >= 1.0f ? end : start + (end - start) * fraction;
    show(start, showingSlider, showingText, ShowingImg);
    engine.log().info("OK");
    co_await ks::end_of_frame();
  }
}

ks::Routine Utilities::Lerp(float start, float end, float lerpDuration, float /*delay*/,
                            ks::Ref<ks::Slider> showingSlider, ks::Ref<ks::Text> showingText,
                            ks::Ref<ks::Image> ShowingImg) {
  const ks::Time& time = running_engine().time();
  float timeElapsed = 0.0f;
  while (timeElapsed < lerpDuration) {
    const float value = start + (end - start) * std::clamp(timeElapsed / lerpDuration, 0.0f, 1.0f);
    // Added after the value is computed, so the first value shown is `start`. With a duration of 1
    // and 0.25 s frames the loop shows fractions 0, 0.25, 0.5 and 0.75.
    timeElapsed += time.delta_time();
    show(value, showingSlider, showingText, ShowingImg);
    co_await ks::end_of_frame();
  }
  // The loop stops before the fraction reaches 1, so the end value is shown here. A duration of 0
  // or less comes straight to this line without dividing.
  show(end, showingSlider, showingText, ShowingImg);
}

void Utilities::TurnOff_Obejct_After_A_While(ks::Ref<ks::SceneObject> obj, float delay) {
  KS_ASSERT(static_cast<bool>(obj), "TurnOff_Obejct_After_A_While needs its object");
  // The ads configuration's long-lived object hosts it; a game without one gets a host of its own.
  if (AdsDataManager* ads = AdsDataManager::Instance(); ads && ads->is_active_and_enabled()) {
    ads->start_routine(TurnOff_Obejct_After_A_While_Routine(std::move(obj), delay));
    return;
  }
  // Also reached when the ads object exists but is switched off, since a routine stops with its
  // component's object.
  ks::Engine& engine = running_engine();
  // One host is made on first need and reused by later calls for as long as the handle holds.
  if (!s_host) {
    ks::SceneObject& host = engine.create_object("Utilities");
    host.survive_loads();
    s_host = ks::Ref<UtilitiesHost>(&host.add_component<UtilitiesHost>());
  }
  s_host->start_routine(TurnOff_Obejct_After_A_While_Routine(std::move(obj), delay));
}

ks::Routine Utilities::TurnOff_Obejct_After_A_While_Routine(ks::Ref<ks::SceneObject> obj, float delay) {
  co_await ks::wait_real(delay);
  if (obj) obj->set_active(false);
}

ks::Routine Utilities::TurnOn_Obejct_After_A_While(ks::Ref<ks::SceneObject> obj, float delay) {
  co_await ks::wait_real(delay);
  if (obj) obj->set_active(true);
}

ks::Routine Utilities::TurnOn_Obejct_For_A_While(ks::Ref<ks::SceneObject> obj, float initialDelay,
                                                 float duration) {
  co_await ks::wait_real(initialDelay);
  if (obj) obj->set_active(true);
  // Counted from the moment of switching on, so the object goes off initialDelay + duration after
  // the start.
  co_await ks::wait_real(duration);
  if (obj) obj->set_active(false);
}

ks::Routine Utilities::Call_A_Funtion_After_A_Delay(std::function<void()> CheckMode, float wait) {
  co_await ks::wait_real(wait);
  if (CheckMode) CheckMode();
}

int Utilities::LevenshteinDistance(std::string_view s1, std::string_view s2) {
  const std::u16string a = utf16(s1), b = utf16(s2);
  const std::size_t m = a.size(), n = b.size();
  std::vector<int> d((m + 1) * (n + 1));
  // Cell (i, j) holds the distance between the first i units of one string and the first j of the
  // other, in rows of n + 1. With n = 4, cell (2, 3) is element 13.
  const auto at = [n, &d](std::size_t i, std::size_t j) -> int& { return d[i * (n + 1) + j]; };
  // Against an empty prefix the distance is the other prefix's length; this also covers empty
  // inputs.
  for (std::size_t i = 0; i <= m; ++i) at(i, 0) = static_cast<int>(i);
  for (std::size_t j = 0; j <= n; ++j) at(0, j) = static_cast<int>(j);
  for (std::size_t i = 1; i <= m; ++i)
    for (std::size_t j = 1; j <= n; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // The cheapest of dropping a unit, inserting one, or replacing one, which is free when the
      // units match. "cat" to "cart" comes out as 1, a single insertion.
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
    }
  return at(m, n);
}

const std::string* Utilities::FindClosestMatch(std::string_view target,
                                               const std::vector<std::string>& strings) {
  const std::string* best = nullptr;
  int best_distance = std::numeric_limits<int>::max();
  for (const std::string& s : strings) {
    const int distance = LevenshteinDistance(target, s);
    // Strictly smaller, so the earliest of equally near strings is kept. The result points into
    // `strings` and is valid only while that vector is unchanged.
    if (distance < best_distance) {
      best_distance = distance;
      best = &s;
    }
  }
  return best;
}

glm::vec4 Utilities::hsv_to_rgb(float h, float s, float v) {
  if (s == 0.0f) return {v, v, v, 1.0f};
  const float turns = h - std::floor(h);  // round the circle: 1 is 0 again, -0.25 is 0.75
  const float h6 = turns * 6.0f;
  // For a tiny negative hue, h - floor(h) can round to exactly 1, giving 6; the cap keeps it in
  // the last sector, where f = 1 yields the same red as hue 0.
  const int sector = std::min(static_cast<int>(h6), 5);
  const float f = h6 - static_cast<float>(sector);
  // The falling, lowest and rising channel levels. Hue 0.25 with full saturation and value is
  // sector 1 with f = 0.5, so q = 0.5 and p = 0 give (0.5, 1, 0).
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0:
      return {v, t, p, 1.0f};
    case 1:
      return {q, v, p, 1.0f};
    case 2:
      return {p, v, t, 1.0f};
    case 3:
      return {p, q, v, 1.0f};
    case 4:
      return {t, p, v, 1.0f};
    default:
      return {v, p, q, 1.0f};
  }
}

glm::vec4 Utilities::GetColor_From_HSLA_Sliders(const ks::Slider& hueSlider,
                                                const ks::Slider& saturationSlider,
                                                const ks::Slider& lightnessSlider) {
  // The lightness slider is used as the value of HSV, so full saturation at 1 gives the pure
  // colour and not white.
  return hsv_to_rgb(hueSlider.value(), saturationSlider.value(), lightnessSlider.value());
}

void Utilities::Get_HSLA_Values_From_Color(const glm::vec4& inputColor, float& H, float& S, float& L) {
  const float r = inputColor.r, g = inputColor.g, b = inputColor.b;
  const float max = std::max({r, g, b}), min = std::min({r, g, b});
  const float delta = max - min;
  L = max;
  S = max > 0.0f ? delta / max : 0.0f;
  // A grey has no hue; 0 is reported, and the division by delta below is avoided.
  if (delta <= 0.0f) {
    H = 0.0f;
    return;
  }
  float h = 0.0f;
  // The largest channel picks the third of the circle and the other two the offset in it. (0.5, 1,
  // 0) gives 2 - 0.5 = 1.5, and 1.5 / 6 is hue 0.25.
  if (max == r)
    h = (g - b) / delta;
  else if (max == g)
    h = 2.0f + (b - r) / delta;
  else
    h = 4.0f + (r - g) / delta;
  h /= 6.0f;
  // Reds with more blue than green come out negative: (1, 0, 0.5) gives about -0.083, which wraps
  // to 0.917.
  if (h < 0.0f) h += 1.0f;
  H = h;
}
