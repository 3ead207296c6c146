#pragma once
// Scratch lists for calls that nest through hooks (an exit handler switching an object off, which sends
// more exits): one member vector kept from frame to frame serves as a stack, each call working on the
// part above where it found the top. Nested calls may move the vector, so read your part by index.
#include <cstddef>

namespace ks {

/// Takes the top of `stack` on construction (`base`) and cuts the stack back to it on the way out.
template <class V>
struct StackTop {
  explicit StackTop(V& v) : stack(v), base(v.size()) {}
  ~StackTop() { stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end()); }
  StackTop(const StackTop&) = delete;
  StackTop& operator=(const StackTop&) = delete;
  V& stack;
  const std::size_t base;
};

}  // namespace ks
