/*
 * Both form requests wrap the caller's completion with the error pop-up and hand it to the consent
 * module, or end at once with kNoModule when there is none. GatherConsent works in up to two
 * steps: it updates the consent information, then asks for the form only if ads may not be
 * requested yet. Each answer from the module also starts a coroutine that waits for the menu and
 * sets its privacy button.
 */
#include "src/ads/consent_controller.h"

#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "sdk/ads_sdk.h"
#include "sdk/consent.h"
#include "src/shared/menu_board.h"

namespace {
constexpr const char* kNoModule = "No consent module is installed.";
}

ks::ConsentModule* ConsentController::module() const { return ks::AdsSdk::consent(engine()); }

void ConsentController::on_start() {
  if (_errorPopup) _errorPopup->set_active(false);
}

bool ConsentController::CanRequestAds() const {
  const ks::ConsentModule* m = module();
  return m && m->can_request_ads();
}

ConsentController::Completion ConsentController::with_popup(Completion onComplete) {
  // The caller's completion runs before the pop-up is touched. The handle is tested in between, so
  // the pop-up is left alone if the controller is gone by then.
  return [this, ref = ks::Ref<ConsentController>(this),
          onComplete = std::move(onComplete)](const std::optional<std::string>& error) {
    if (onComplete) onComplete(error);
    if (ref) UpdateErrorPopup(error);
  };
}

void ConsentController::GatherConsent(Completion onComplete) {
  engine().log().info("Gathering consent.");
  ks::ConsentRequestParameters request;
  request.tag_for_under_age_of_consent = false;
  Completion done = with_popup(std::move(onComplete));
  ks::ConsentModule* m = module();
  if (!m) {
    done(std::string(kNoModule));
    return;
  }
  m->update(request, this, [this, m, done](const ks::AdError* error) {
    refresh_privacy_button();
    if (error) {
      done(error->message);
      return;
    }
    // Consent that already allows ads ends the request here: no form is loaded and the time scale
    // stays as it was.
    if (m->can_request_ads()) {
      done(std::nullopt);
      return;
    }
    // The game stands still while the form is up.
    engine().time().set_time_scale(0.0f);
    m->load_and_show_consent_form_if_required(this, [this, done](const ks::AdError* form_error) {
      refresh_privacy_button();
      done(form_error ? std::optional<std::string>(form_error->message) : std::nullopt);
      // Runs for a form error as well as for success; otherwise a failed form would leave the game
      // at time scale 0.
      engine().time().set_time_scale(1.0f);
    });
  });
}

void ConsentController::ShowPrivacyOptionsForm(Completion onComplete) {
  engine().log().info("Showing privacy options form.");
  Completion done = with_popup(std::move(onComplete));
  ks::ConsentModule* m = module();
  if (!m) {
    done(std::string(kNoModule));
    return;
  }
  m->show_privacy_options_form(this, [this, done](const ks::AdError* error) {
    refresh_privacy_button();
    done(error ? std::optional<std::string>(error->message) : std::nullopt);
  });
}

void ConsentController::ResetConsentInformation() {
  if (ks::ConsentModule* m = module()) m->reset();
  refresh_privacy_button();
}

void ConsentController::UpdateErrorPopup(const std::optional<std::string>& message) {
  // No error, or an empty text, leaves the pop-up as it is; it does not close one that is already
  // open.
  if (!message || message->empty()) return;
  if (_errorText) _errorText->set_text(*message);
  if (_errorPopup) _errorPopup->set_active(true);
}

// Several of these routines may wait at the same time. That does no harm, as each reads the
// requirement only after its wait and writes the button from it.
void ConsentController::refresh_privacy_button() { start_routine(UpdatePrivacyButton()); }

ks::Routine ConsentController::UpdatePrivacyButton() {
  // The menu and its button may not be there yet: wait for them, frame by frame.
  co_await ks::wait_until([] { return MenuBoard::Instance() != nullptr; });
  co_await ks::wait_until([] {
    const MenuBoard* ui = MenuBoard::Instance();
    return ui && ui->privacyButton;
  });
  const ks::ConsentModule* m = module();
  MenuBoard* ui = MenuBoard::Instance();
  // The waits tested the menu inside their own lambdas, so the pointer fetched here is tested
  // again before use.
  if (!ui || !ui->privacyButton) co_return;
  ui->privacyButton->interactable =
      m && m->privacy_options_requirement() == ks::PrivacyOptionsRequirement::Required;
}
