#pragma once
// The menu's energy display: a row of up to 12 icons lit from the stored "EnergyValue", and the time the
// regeneration routine last started. Energy is a display only here: nothing spends it, every start of the
// menu stores 8, and the regeneration routine records its start time and adds nothing. The wider
// economy's slots (coins, cash, tokens, experience) are declared for the scene and left alone.
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
class Text;
}  // namespace ks

class EconomySystem : public ks::Component {
 public:
  KS_COMPONENT(EconomySystem)

  static constexpr int kIcons = 12;
  static constexpr int kStartEnergy = 8;
  /// Game seconds from the start to the check, and the regeneration routine's wait.
  static constexpr float kCheckDelay = 4.0f;

  ks::Ref<ks::Text> coinsText;
  static inline int coinsValue = 0;
  ks::Ref<ks::Text> cashText;
  static inline int cashValue = 0;
  ks::Ref<ks::Text> tokenText;
  static inline int tokenValue = 0;
  /// The energy last read from the store.
  static inline int energyValue = 0;
  ks::Ref<ks::Text> energyTimeValue;
  /// The energy icons in order; at least 12.
  std::vector<ks::Ref<ks::SceneObject>> energySprites;
  bool isEnergyFull = false;
  ks::Ref<ks::Text> xpText;
  static inline int xpValue = 0;
  /// When the regeneration routine last ran (UTC).
  std::chrono::system_clock::time_point startTime{};
  std::chrono::system_clock::time_point currentTime{};
  std::chrono::system_clock::duration timeElasped{};

  /// The default text form of a date and time, as "Time" stores it: "MM/dd/yyyy HH:mm:ss" in UTC.
  [[nodiscard]] static std::string date_time_text(std::chrono::system_clock::time_point t);

 protected:
  void on_start() override;

 private:
  void EnergyChecker();
  ks::Routine EnergyGainer();

  ks::Routine energyGainer;
};
