#pragma once
// Typed keys: a key text bound to its value type, so a key cannot be read or written as the wrong type.
#include <cstdint>
#include <string>

#include "engine/store/store.h"

namespace ks {

template <class T>
struct StoreKey {
  std::string text;
  T absent{};  // what a read gives when the key is not there
};
using IntKey = StoreKey<std::int32_t>;
using FloatKey = StoreKey<float>;
using StringKey = StoreKey<std::string>;

inline std::int32_t get(const Store& s, const IntKey& k) { return s.get_int(k.text, k.absent); }
/// A read with an explicit value for the absent case.
inline std::int32_t get(const Store& s, const IntKey& k, std::int32_t absent) {
  return s.get_int(k.text, absent);
}
inline float get(const Store& s, const FloatKey& k) { return s.get_float(k.text, k.absent); }
inline std::string get(const Store& s, const StringKey& k) { return s.get_string(k.text, k.absent); }

inline void set(Store& s, const IntKey& k, std::int32_t v) { s.set_int(k.text, v); }
inline void set(Store& s, const FloatKey& k, float v) { s.set_float(k.text, v); }
inline void set(Store& s, const StringKey& k, const std::string& v) { s.set_string(k.text, v); }

}  // namespace ks
