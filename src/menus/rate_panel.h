#pragma once
// The five-star rating prompt. Pressing star k fills stars 1..k; one to three stars offer the feedback
// e-mail, four or five the store page. Each way out (rate, feedback, later) hides the panel and sets the
// time scale back to 1, so a prompt shown over a paused scene resumes it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Button;
class SceneObject;
}  // namespace ks

class RatePanel : public ks::Component {
 public:
  KS_COMPONENT(RatePanel)

  ks::Ref<ks::SceneObject> thisPanel;
  /// Sprite names of a filled and an empty star.
  std::string fullStarImage = "Star";
  std::string NormalSprite = "StarOutline";
  ks::Ref<ks::Button> one, two, three, four, five;
  ks::Ref<ks::Button> Feedback;
  ks::Ref<ks::Button> Rate;

  // --- settings, set in the scene ---
  /// The store's address (scheme and host); the page is <storeAddress>/store/apps/details?id=<id>.
  std::string storeAddress;
  /// The game's identifier in the store.
  std::string storeIdentifier;
  /// Where feedback e-mails go.
  std::string supportEmail;
  std::string feedbackSubject = "Kickstand feedback";

  void OnClickOne() { show_stars(1); }
  void OnClickTwo() { show_stars(2); }
  void OnClickThree() { show_stars(3); }
  void OnClickFour() { show_stars(4); }
  void OnClickFive() { show_stars(5); }
  /// Opens the store page, hides the panel, time scale 1.
  void onClickRate();
  /// Opens an e-mail to the support address, hides the panel, time scale 1.
  void onClickFeedback();
  /// Hides the panel, time scale 1.
  void onClickLater();

  /// The stars pressed last (0 before any).
  [[nodiscard]] int stars() const { return stars_; }
  /// The store page's address, the identifier percent-encoded.
  [[nodiscard]] std::string store_page() const;
  /// The feedback e-mail's address: mailto:, the support address, the subject and a body naming the
  /// rating and the version, percent-encoded. Empty when the support address is not a plain address.
  [[nodiscard]] std::string feedback_address() const;

 private:
  void show_stars(int k);
  void close();
  int stars_ = 0;
};
