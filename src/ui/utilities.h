#pragma once
// The game's common toolkit, all static: timed routines that count a number up on labels, move an object
// onto another, tween a number onto a slider, text or image fill, and switch objects or call functions
// after a wait; a weighted random choice; edit distance and closest match; colour to and from hue,
// saturation and value.
//
// A routine returned here does nothing until the caller starts it on a component of its own
// (`start_routine(Utilities::Lerp(...))`); it stops where it is when that component's object is switched
// off or destroyed. Clocks come from the running engine (ks::Engine::current()).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/handle.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/runtime/runtime.h"

namespace ks {
class Image;
class SceneObject;
class Slider;
class Text;
}  // namespace ks

class Utilities {
 public:
  Utilities() = delete;

  /// Counts from `startingValue` up to `targetVal`, one step per frame, showing `prefix` + the value on
  /// every label of the list that exists (an empty list still counts). The step is targetVal / (duration /
  /// scaled frame time), truncated, at least 1, so a paused game counts by 1 a frame. Waits `delay` real
  /// seconds first when it is above 0. The start value itself is never shown.
  static ks::Routine CountUpToTarget(std::vector<ks::Ref<ks::Text>> label, int startingValue, int targetVal,
                                     float duration, float delay, std::string prefix);
  /// The same on one label (required), paced by the unscaled frame time.
  static ks::Routine CountUpToTarget(ks::Ref<ks::Text> label, int startingValue, int targetVal,
                                     float duration, float delay, std::string prefix);

  /// Moves `obj` onto `endPoint` (both required; the target is read afresh each frame, so a moving one is
  /// followed), easing out; snaps onto it within 0.05. Rotates too unless `isPositionOnly`. An object
  /// already on its target snaps at once.
  static ks::Routine Lerping(ks::Ref<ks::SceneObject> obj, ks::Ref<ks::SceneObject> endPoint, float lerpSpeed,
                             bool isPositionOnly);

  /// After `delay` real seconds, eases a number up from `start` to `end` at `lerpSpeed` units a second and
  /// shows it on each widget given (slider value, text, image fill). Counts upward only: `end` not above
  /// `start` shows nothing. `accuracy` has no effect. Logs "OK" for every value shown.
  static ks::Routine Lerping_Float(float start, float end, float lerpSpeed, float delay,
                                   ks::Ref<ks::Slider> showingSlider, ks::Ref<ks::Text> showingText,
                                   ks::Ref<ks::Image> ShowingImg, float accuracy);
  /// Tweens linearly from `start` to `end` (either way) over `lerpDuration` seconds of game time and
  /// always ends showing exactly `end`. `delay` has no effect.
  static ks::Routine Lerp(float start, float end, float lerpDuration, float delay,
                          ks::Ref<ks::Slider> showingSlider, ks::Ref<ks::Text> showingText,
                          ks::Ref<ks::Image> ShowingImg);

  /// Switches `obj` off after `delay` real seconds, even if the caller is switched off or destroyed
  /// meanwhile: the wait runs on the ads configuration's long-lived object (or, without one, on a host of
  /// its own that survives scene loads). Returns at once.
  static void TurnOff_Obejct_After_A_While(ks::Ref<ks::SceneObject> obj, float delay);
  static ks::Routine TurnOff_Obejct_After_A_While_Routine(ks::Ref<ks::SceneObject> obj, float delay);
  static ks::Routine TurnOn_Obejct_After_A_While(ks::Ref<ks::SceneObject> obj, float delay);
  /// On after `initialDelay`, off again `duration` later (real seconds).
  static ks::Routine TurnOn_Obejct_For_A_While(ks::Ref<ks::SceneObject> obj, float initialDelay,
                                               float duration);
  /// Calls `CheckMode` (may be empty) after `wait` real seconds.
  static ks::Routine Call_A_Funtion_After_A_Delay(std::function<void()> CheckMode, float wait);

  /// Picks an entry with a chance of its `promotionFrequency` (a percentage weight) over the sum of all
  /// weights, drawing from `random`. A draw on the boundary of two entries picks the earlier one. Null
  /// for an empty list.
  template <class Entry>
  static const Entry* Get_An_Ad_Based_On_Probablity(const std::vector<Entry>& listOfGames,
                                                    ks::Random& random);
  /// The same with the draw given (0 to the sum of weights / 100), for callers that draw themselves.
  template <class Entry>
  static const Entry* pick_by_weight(const std::vector<Entry>& listOfGames, float draw);

  /// Levenshtein distance over UTF-16 code units, case-sensitive.
  static int LevenshteinDistance(std::string_view s1, std::string_view s2);
  /// The first string of `strings` nearest to `target`; null for an empty list.
  static const std::string* FindClosestMatch(std::string_view target,
                                             const std::vector<std::string>& strings);

  /// The colour of hue (fraction of the circle), saturation and value read from three sliders; alpha 1.
  /// Values above 1 are kept (bright colours).
  static glm::vec4 GetColor_From_HSLA_Sliders(const ks::Slider& hueSlider, const ks::Slider& saturationSlider,
                                              const ks::Slider& lightnessSlider);
  /// Hue (0..1), saturation and value (the largest channel) of a colour; alpha is ignored.
  static void Get_HSLA_Values_From_Color(const glm::vec4& inputColor, float& H, float& S, float& L);
  /// The standard hue/saturation/value to RGB conversion (hue wraps round the circle).
  static glm::vec4 hsv_to_rgb(float h, float s, float v);
};

template <class Entry>
const Entry* Utilities::pick_by_weight(const std::vector<Entry>& listOfGames, float draw) {
  if (listOfGames.empty()) return nullptr;
  float sum = 0.0f;
  for (const Entry& e : listOfGames) {
    sum += e.promotionFrequency / 100.0f;
    if (sum >= draw) return &e;
  }
  return &listOfGames.back();  // rounding ran the walk past the end
}

template <class Entry>
const Entry* Utilities::Get_An_Ad_Based_On_Probablity(const std::vector<Entry>& listOfGames,
                                                      ks::Random& random) {
  if (listOfGames.empty()) return nullptr;
  float total = 0.0f;
  for (const Entry& e : listOfGames) total += e.promotionFrequency / 100.0f;
  return pick_by_weight(listOfGames, random.range(0.0f, total > 0.0f ? total : 0.0f));
}
