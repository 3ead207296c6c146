/*
 * Turns named parameters into clips played on the object's own transform. A bool that rises or a
 * trigger that is set goes through the rules to play(), which rewinds the clock; on_update() then
 * advances it, and apply() writes the pose blended from the keys on either side of that time.
 */
#include "src/gameplay/prop_animator.h"

#include <algorithm>

#include <glm/common.hpp>

#include "engine/runtime/runtime.h"

void PropAnimator::on_start() {
  // The parameters the rules name get their entries now, so the contact that first sets one (mid-run)
  // allocates nothing.
  for (const Rule& r : rules)
    if (std::none_of(bools_.begin(), bools_.end(), [&](const auto& b) { return b.first == r.parameter; }))
      bools_.emplace_back(r.parameter, false);
  // The rest pose is taken once, because play() runs this method again: a second reading in
  // mid-clip would make the displaced pose the new rest, and the offsets would pile up.
  if (rest_taken_) return;
  rest_position_ = object().transform().local_position;
  rest_rotation_ = object().transform().local_rotation;
  rest_taken_ = true;
}

const PropAnimator::Clip* PropAnimator::find(std::string_view name) const {
  for (const Clip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

// Only a change from false to true starts clips, so repeating true does not restart them; the bool
// must go false before it can fire again.
void PropAnimator::set_bool(std::string_view parameter, bool value) {
  for (auto& [name, v] : bools_) {
    if (name != parameter) continue;
    const bool rose = value && !v;
    v = value;
    if (rose) start_rules(parameter);
    return;
  }
  bools_.emplace_back(std::string(parameter), value);
  if (value) start_rules(parameter);
}

bool PropAnimator::get_bool(std::string_view parameter) const {
  for (const auto& [name, v] : bools_)
    if (name == parameter) return v;
  return false;
}

void PropAnimator::set_trigger(std::string_view parameter) { start_rules(parameter); }

// Where several rules share a parameter, the last one whose clip exists is left playing.
void PropAnimator::start_rules(std::string_view parameter) {
  for (const Rule& r : rules)
    if (r.parameter == parameter) play(r.clip);
}

void PropAnimator::play() {
  if (!clips.empty()) play(clips.front().name);
}

void PropAnimator::play(std::string_view name) {
  if (!find(name)) {
    engine().log().error("PropAnimator: no clip '" + std::string(name) + "' on " + object().name());
    return;
  }
  on_start();             // a clip played before the first frame still starts from the rest pose
  current_.assign(name);  // reuses the room of the last clip's name
  time_ = 0.0f;
  playing_ = true;
}

void PropAnimator::on_update() {
  if (!playing_) return;
  const Clip* clip = find(current_);
  if (!clip || clip->keys.empty()) {
    playing_ = false;
    return;
  }
  time_ += engine().time().delta_time();
  const float end = clip->keys.back().time;
  // Clamping lets a long frame land exactly on the last key.
  if (time_ >= end) {
    time_ = end;
    playing_ = false;
  }
  apply(*clip, time_);
}

void PropAnimator::apply(const Clip& clip, float t) {
  const auto& k = clip.keys;
  Key pose = k.back();
  if (t <= k.front().time) {
    pose = k.front();
  } else {
    for (std::size_t i = 1; i < k.size(); ++i) {
      if (t > k[i].time) continue;
      const float span = k[i].time - k[i - 1].time;
      // Keys at 1 s and 3 s with t = 1.5 give f = 0.25.
      const float f = span > 0.0f ? (t - k[i - 1].time) / span : 1.0f;
      pose.offset = glm::mix(k[i - 1].offset, k[i].offset, f);
      pose.turn = glm::mix(k[i - 1].turn, k[i].turn, f);
      break;
    }
  }
  ks::Transform& tr = object().transform();
  tr.local_position = rest_position_ + pose.offset;
  tr.local_rotation = rest_rotation_ * ks::Transform::euler_to_quat(pose.turn);
}
