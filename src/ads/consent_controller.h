#pragma once
// The bridge to the first ad network's consent module: updates the consent information at start, shows
// the consent form where the player's region asks for one (the game frozen meanwhile), opens the
// privacy-options form from the menu's privacy button, keeps that button usable only where the module
// requires a privacy-options form, and shows failures in an error pop-up.
//
// Lives on the first network adapter's object (it survives scene loads). Without an installed ad SDK
// every request completes at once with an error text.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class ConsentModule;
class SceneObject;
class Text;
}  // namespace ks

class ConsentController : public ks::Component {
 public:
  KS_COMPONENT(ConsentController)

  /// Gets an error text, or none on success.
  using Completion = std::function<void(const std::optional<std::string>& error)>;

  // --- set in the scene ---
  ks::Ref<ks::SceneObject> _errorPopup;
  ks::Ref<ks::Text> _errorText;

  /// The consent module's answer whether ads may be requested (false without a module).
  [[nodiscard]] bool CanRequestAds() const;
  /// Updates consent information and shows the consent form when required; `onComplete` follows.
  void GatherConsent(Completion onComplete);
  /// Shows the privacy-options form; `onComplete` follows when it closes (or fails).
  void ShowPrivacyOptionsForm(Completion onComplete);
  /// Forgets the stored consent and refreshes the privacy button.
  void ResetConsentInformation();

 protected:
  void on_start() override;

 private:
  [[nodiscard]] ks::ConsentModule* module() const;
  Completion with_popup(Completion onComplete);
  void UpdateErrorPopup(const std::optional<std::string>& message);
  void refresh_privacy_button();
  ks::Routine UpdatePrivacyButton();
};
