#pragma once
// The three single-instance policies components use, in one place:
//   KeepFirstDestroyLater - the first stays; a later one destroys its own scene object
//   KeepFirstLeaveLater   - the first stays; later ones live on but are not the instance
//   ReplaceWithNew        - every new one becomes the instance
// The instance is held weakly: once it is destroyed, it reads as none. Every instance resets with the
// process statics (ks::reset_statics), so each game run and each test starts without one.
#include "engine/core/engine.h"
#include "engine/core/handle.h"
#include "engine/core/statics.h"

namespace ks {

enum class InstancePolicy { KeepFirstDestroyLater, KeepFirstLeaveLater, ReplaceWithNew };

template <class T>
class SingleInstance {
 public:
  /// The recorded instance, or null.
  [[nodiscard]] static T* get() { return instance_.get(); }
  static void set(T* t) {
    touch();
    instance_ = Ref<T>(t);
  }
  /// Applies `policy` for a newly created `self`; returns whether `self` is the instance afterwards.
  static bool claim(T& self, InstancePolicy policy) {
    touch();
    switch (policy) {
      case InstancePolicy::ReplaceWithNew:
        instance_ = Ref<T>(&self);
        return true;
      case InstancePolicy::KeepFirstLeaveLater:
        if (!instance_) instance_ = Ref<T>(&self);
        return instance_.get() == &self;
      case InstancePolicy::KeepFirstDestroyLater:
        if (!instance_) instance_ = Ref<T>(&self);
        if (instance_.get() == &self) return true;
        self.engine().destroy(self.object());
        return false;
    }
    return false;
  }

 private:
  static void touch() { (void)&reset_; }  // makes sure the reset below is registered
  static inline Ref<T> instance_;
  static inline const detail::StaticReset reset_{[] { instance_.reset(); }};
};

}  // namespace ks
