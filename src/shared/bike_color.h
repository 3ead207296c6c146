#pragma once
// The paint of a garage bike: six fixed paints set on the model's "Body (Instance)" materials. Blue is
// free; red, yellow, green, orange and pink are locked per bike until unlocked (saved under the paint's
// RRGGBBAA hex text followed by the bike number). The paint chosen when leaving the garage is handed to the
// level in the static bikeColorCheck and kept per bike in the saved game ("BikePaint<n>"), so a restart
// still shows and rides it.
#include <string>
#include <string_view>

#include <glm/gtc/type_precision.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class BikeColor : public ks::Component {
 public:
  KS_COMPONENT(BikeColor)

  // --- the paints, in the order of UIManager::colorButtons ---
  glm::u8vec4 blueColor{0, 0, 255, 255};
  glm::u8vec4 redColor{255, 0, 0, 255};
  glm::u8vec4 yellowColor{255, 255, 0, 255};
  glm::u8vec4 greenColor{0, 128, 0, 255};
  glm::u8vec4 orangeColor{255, 165, 0, 255};
  glm::u8vec4 pinkColor{255, 192, 203, 255};

  /// The saved paint the level paints the ridden bike with; all 0 until the first save of this run.
  static inline glm::u8vec4 bikeColorCheck{0, 0, 0, 0};
  /// The live paint component (the one on the model enabled last), or null.
  static BikeColor* bikeColor();

  /// Refreshes the paint buttons, the paint unlock button and the lock badges for the current paint.
  void ColorCheck();
  /// Paints the bike with the colour of the image on `colorObject` (a paint button), then ColorCheck. A
  /// locked paint may be applied: it is a preview, and the unlock button shows.
  void ApplyColor(ks::Ref<ks::SceneObject> colorObject);
  /// Keeps the current paint in bikeColorCheck for the level and stores it as this bike's chosen paint.
  void SaveColor();
  /// Unlocks the current paint for this bike (nothing for blue or a colour that is no paint), then closes
  /// the paint unlock panel.
  void UnlockColor();

  /// Before leaving the garage: a locked paint that was only previewed goes back to the last paint this
  /// bike owns, so saving never hands out a locked paint.
  void RestoreUnlockedPaint();

  /// The current paint: the last "Body (Instance)" material on the model's first child's first child; all 0
  /// when there is none.
  [[nodiscard]] glm::vec4 CurrentPaint() const;
  /// A colour as the eight upper-case hex digits RRGGBBAA.
  [[nodiscard]] static std::string Hex(glm::vec4 colour);
  /// Reads eight hex digits RRGGBBAA (either case) into `out`; false for anything else or a clear colour
  /// (alpha 0), which would leave the bike invisible.
  [[nodiscard]] static bool ParseHex(std::string_view text, glm::u8vec4& out);
  /// The index (0 blue .. 5 pink) of the paint `colour` is exactly, or -1.
  [[nodiscard]] int PaintIndex(glm::vec4 colour) const;
  /// Whether paint `index` is unlocked for this bike (blue always is).
  [[nodiscard]] bool IsUnlocked(int index) const;

 protected:
  void on_awake() override;
  void on_enable() override;

 private:
  void Locker();
  void paint(glm::vec4 colour);
  [[nodiscard]] glm::u8vec4 paint_colour(int index) const;
  [[nodiscard]] int bike_number() const;
  ks::Routine CheckSoon();

  glm::vec4 lastUnlocked_{0.0f, 0.0f, 1.0f, 1.0f};
};
