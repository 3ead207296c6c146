/*
 * Pauses the sound and stops game time on start, undoes both on disable, and in between holds a
 * shared handle to one of the first network's slot-1 banners, so that the same view can be shown
 * again.
 */
#include "src/ads/ad_stop_game.h"

#include "engine/runtime/runtime.h"
#include "sdk/first_network.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"

void AdStopGame::on_start() {
  engine().audio_listener().set_paused(true);
  engine().time().set_time_scale(0.0f);
  // Sound and time have already stopped here, so a null starter skips just the banner work.
  AdsStarter* first = AdsStarter::Instance();
  if (!first) return;
  const AdsDataManager* d = AdsDataManager::Instance();
  // The flags are tested from small to adaptive, and the first one that is set wins.
  if (d && d->SmallBannerShowing)
    currentBanner = first->smallBanner;
  else if (d && d->MediumBannerShwoing)
    currentBanner = first->mediumBanner;
  else if (d && d->LargeBannerShowing)
    currentBanner = first->largeBanner;
  else if (d && d->AdaptiveBannerShowing)
    currentBanner = first->adaptiveBanner;
  else
    currentBanner = first->smallBanner;
  for (const auto* banner :
       {&first->smallBanner, &first->mediumBanner, &first->largeBanner, &first->adaptiveBanner})
    if (*banner) (*banner)->hide();
}

void AdStopGame::on_disable() {
  engine().audio_listener().set_paused(false);
  engine().time().set_time_scale(1.0f);
  if (currentBanner) currentBanner->show();
}
