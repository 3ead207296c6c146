/*
 * A star press reaches show_stars, which keeps the count in stars_, repaints the row and leaves at
 * most one of Feedback and Rate pressable. The rate and feedback handlers build an address from
 * the scene's settings and hand it to the app to open. They end in close(), as onClickLater does,
 * even when no address could be built.
 */
#include "src/menus/rate_panel.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "src/ui/ui_manager.h"

namespace {
// Letters, digits and the few marks addresses use: anything else could change what the address does.
bool plain_email(const std::string& s) {
  // Exactly one @ with text on both sides: "a@b" passes, while "@b", "a@" and "a@b@c" fail.
  const auto at = s.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= s.size() || s.find('@', at + 1) != std::string::npos)
    return false;
  // The character is taken as unsigned because std::isalnum is undefined for negative values.
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '+' || c == '@';
  });
}
}  // namespace

void RatePanel::show_stars(int k) {
  stars_ = k;
  const std::array<ks::Button*, 5> buttons{one.get(), two.get(), three.get(), four.get(), five.get()};
  // The index counts from 0, so k = 3 fills buttons 0, 1 and 2.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i]) continue;
    if (auto* image = buttons[i]->object().get_component<ks::Image>())
      image->sprite = static_cast<int>(i) < k ? fullStarImage : NormalSprite;
  }
  const bool high = k >= 4;
  if (Feedback) Feedback->interactable = !high;
  if (Rate) Rate->interactable = high;
}

std::string RatePanel::store_page() const {
  return storeAddress + "/store/apps/details?id=" + ks::App::url_encode(storeIdentifier);
}

std::string RatePanel::feedback_address() const {
  // The support address goes into the link unencoded, unlike the subject and body, so it is
  // checked first.
  if (!plain_email(supportEmail)) return {};
  const std::string body = fmt::format("Rating: {} of 5 stars\nVersion: {}\n\n", stars_, ks::App::version());
  return "mailto:" + supportEmail + "?subject=" + ks::App::url_encode(feedbackSubject) +
         "&body=" + ks::App::url_encode(body);
}

void RatePanel::close() {
  if (thisPanel) {
    if (UIManager* ui = UIManager::Instance())
      ui->PanelAnimOut(thisPanel);
    else
      thisPanel->set_active(false);
  }
  // Outside the check above: time resumes even when no panel is set.
  engine().time().set_time_scale(1.0f);
}

void RatePanel::onClickRate() {
  engine().app().open_url(store_page());
  close();
}

void RatePanel::onClickFeedback() {
  const std::string address = feedback_address();
  if (address.empty())
    engine().log().error("RatePanel: the support address \"" + supportEmail +
                         "\" is not a plain e-mail address");
  else
    engine().app().open_url(address);
  close();
}

void RatePanel::onClickLater() { close(); }
