/*
 * Hands out and takes back slots of the object table, reusing freed indexes; the generation in an
 * ObjectId tells a slot's present occupant from earlier ones.
 */
#include "engine/core/handle.h"

namespace ks::detail {

Registry& registry() {
  static Registry r;
  return r;
}

ObjectId Registry::add(Object* object) {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[index].object = object;
  return {index, slots_[index].generation};
}

void Registry::remove(ObjectId id) {
  if (id.index >= slots_.size()) return;
  Slot& s = slots_[id.index];
  // A stale id must not evict the slot's new occupant.
  if (s.generation != id.generation) return;
  s.object = nullptr;
  ++s.generation;  // every Ref to the old occupant now reads empty
  free_.push_back(id.index);
}

}  // namespace ks::detail
