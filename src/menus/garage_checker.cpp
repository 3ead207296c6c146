/*
 * Each enabling starts a routine that waits, then passes the refresh to PlayerScroller if an
 * instance exists.
 */
#include "src/menus/garage_checker.h"

#include "src/menus/player_scroller.h"

void GarageChecker::on_enable() { start_routine("BikeChecker", CheckSoon()); }

ks::Routine GarageChecker::CheckSoon() {
  co_await ks::wait_seconds(1.0f);
  BikeChecker();
}

void GarageChecker::BikeChecker() {
  if (PlayerScroller* roster = PlayerScroller::Instance()) roster->WhichCarisActive();
}
