/*
 * Keeps parking progress in the bar Image's fill amount alone, so progress(), the per-frame fill,
 * the exit rule and the reset all read or write that one value.
 */
#include "src/gameplay/parking_detector.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/ui/image.h"

namespace {
ks::Image* bar(const ks::Ref<ks::SceneObject>& slider) {
  return slider ? slider->get_component<ks::Image>() : nullptr;
}
}  // namespace

// A missing bar or Image reads as 0, so it can't pass for a full one.
float ParkingDetector::progress() const {
  ks::Image* image = bar(parkingSlider);
  return image ? image->fill_amount() : 0.0f;
}

void ParkingDetector::on_update() {
  if (!parkingSlider) return;
  // Shows the bar again on every update, so whoever hides it must also disable this component.
  if (!parkingSlider->active_self()) parkingSlider->set_active(true);
  ks::Image* image = bar(parkingSlider);
  if (image && image->fill_amount() < 1.0f) image->set_fill_amount(image->fill_amount() + kStep);
}

void ParkingDetector::on_trigger_exit(ks::Collider& other) {
  OnTriggerExit(static_cast<ks::Component&>(other).object());
}

void ParkingDetector::OnTriggerExit(ks::SceneObject& /*other*/) {
  if (!parkingSlider) return;
  if (parkingSlider->active_self()) parkingSlider->set_active(false);
  ks::Image* image = bar(parkingSlider);
  if (image && image->fill_amount() < 1.0f) image->set_fill_amount(0.0f);  // a full bar stays full
}

// Unlike leaving the zone, this empties even a full bar.
void ParkingDetector::ResetParkingDectector() {
  if (!parkingSlider) return;
  if (ks::Image* image = bar(parkingSlider)) image->set_fill_amount(0.0f);
  parkingSlider->set_active(false);
}
