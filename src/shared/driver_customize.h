#pragma once
// The garage rider's outfit: six outfits, each a body and a helmet texture set on the rider's
// "DriverBody (Instance)" and "Helmet (Instance)" materials. Outfit 0 is free; outfits 1 to 5 are locked
// until unlocked ("Color<n>", for every bike). The outfit worn when leaving the garage is saved under
// "Dress" for the level.
#include <string>
#include <vector>

#include "engine/core/component.h"

class DriverCustomize : public ks::Component {
 public:
  KS_COMPONENT(DriverCustomize)

  /// One outfit: the helmet's and the body's texture names.
  struct DriverThings {
    std::string helmet;
    std::string body;
  };

  /// The six outfits, set in the scene; outfit n is entry n.
  std::vector<DriverThings> driverDeatils;

  /// The live outfit component, or null.
  static DriverCustomize* driverChecker();

  /// Dresses the rider in outfit `color` (0 to 5), then refreshes the outfit buttons. Any other number is
  /// logged and changes nothing.
  void ApplyColor(int color);
  /// Saves the outfit worn under "Dress" (nothing when the rider wears no known outfit).
  void SaveDriverColor();
  /// Unlocks the outfit worn (nothing for outfit 0 or an unknown texture), then closes the unlock panel.
  void UnlockColor();
  /// Refreshes the outfit buttons, the outfit unlock button and the lock badges.
  void ColorCheck();

  /// Before leaving the garage: a locked outfit that was only previewed goes back to the last outfit the
  /// player owns, so saving never hands out a locked outfit.
  void RestoreUnlockedOutfit();

  /// The outfit the rider wears (by its body texture), or -1 for none of them.
  [[nodiscard]] int CurrentOutfit() const;
  /// Whether outfit `n` is unlocked (outfit 0 always is).
  [[nodiscard]] bool IsUnlocked(int n) const;

 protected:
  void on_awake() override;
  void on_enable() override;

 private:
  void Locker();
  void dress(int color);
  [[nodiscard]] int outfit_of(const std::string& body, int first) const;
  ks::Routine CheckSoon();

  int lastUnlocked_ = 0;
};
