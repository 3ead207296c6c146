#pragma once
// Generation-checked weak handles. Every scene object and component registers itself in one process-wide
// slot table; a Ref reads as empty once its target has been freed, so no reference between objects can
// dangle, whatever order things are destroyed in.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/assert.h"

namespace ks {

class Object;

struct ObjectId {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

namespace detail {
class Registry {
 public:
  ObjectId add(Object* object);
  void remove(ObjectId id);
  [[nodiscard]] Object* get(ObjectId id) const {
    if (id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  [[nodiscard]] std::size_t live_count() const { return slots_.size() - free_.size(); }

 private:
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};
Registry& registry();
}  // namespace detail

/// The base of everything a Ref can point at. Registers on construction, unregisters on destruction.
class Object {
 public:
  Object() : id_(detail::registry().add(this)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { detail::registry().remove(id_); }
  [[nodiscard]] ObjectId id() const { return id_; }

 private:
  ObjectId id_;
};

/// A weak reference to an Object of type T (or derived). Empty when default-built or when the target is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: reads like a null pointer on purpose
  Ref(T* target) : id_(target ? static_cast<const Object*>(target)->id() : ObjectId{}) {}  // NOLINT
  Ref(T& target) : Ref(&target) {}                                                         // NOLINT
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : id_(other.id()) {}  // NOLINT: upcast

  [[nodiscard]] T* get() const { return static_cast<T*>(detail::registry().get(id_)); }
  T* operator->() const {
    T* t = get();
    KS_ASSERT(t != nullptr, "dereferenced an empty Ref");
    return t;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  [[nodiscard]] ObjectId id() const { return id_; }
  void reset() { id_ = {}; }

  /// The target viewed as U when it is one, else empty.
  template <class U>
  [[nodiscard]] Ref<U> as() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  ObjectId id_;
};

}  // namespace ks
