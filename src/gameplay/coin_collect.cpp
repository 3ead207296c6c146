/*
 * Switches a touched coin off before counting it, so a second contact fails the active check, then
 * adds one to its own count and to the run manager's. The text shows only the own count, which
 * start sets to zero; without a run manager that count still grows.
 */
#include "src/gameplay/coin_collect.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/text.h"
#include "src/gameplay/game_manager2.h"

void CoinCollect::on_start() {
  coinNum = 0;
  if (countText) countText->set_text(std::to_string(coinNum));
}

void CoinCollect::on_trigger_enter(ks::Collider& other) {
  OnTriggerEnter(static_cast<ks::Component&>(other).object());
}

void CoinCollect::OnTriggerEnter(ks::SceneObject& other) {
  // A coin switched off by an earlier contact of this step is taken already.
  if (other.tag() != "coin" || !other.active_in_hierarchy()) return;
  other.set_active(false);
  if (coinAudio) coinAudio->play();
  ++coinNum;
  if (GameManager2* run = GameManager2::Instance()) ++run->coinsInNumber;
  if (countText) countText->set_text(std::to_string(coinNum));
}
