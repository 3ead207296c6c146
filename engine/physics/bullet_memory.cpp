#include "engine/physics/bullet_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include <LinearMath/btAlignedAllocator.h>

#include "engine/core/assert.h"

namespace ks::physics_detail {

namespace {

// Blocks up to kLargestKept bytes are kept, in classes kGrain bytes apart; larger ones (grown arrays,
// hash tables) are rare and go back to the heap.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargestKept = 1024;
constexpr std::size_t kClasses = kLargestKept / kGrain;
constexpr std::uint32_t kNotKept = UINT32_MAX;
constexpr std::uint32_t kMagic = 0x6b73626du;

// In front of every block handed to Bullet.
struct alignas(16) Header {
  void* raw;  // what malloc returned
  std::uint32_t size_class;
  std::uint32_t magic;
};
static_assert(sizeof(Header) == 16);

struct FreeBlock {
  FreeBlock* next;
};

// Bullet runs on the frame's thread, but nothing else stops two threads from using it.
std::mutex g_lock;
FreeBlock* g_free[kClasses] = {};

void* take(std::size_t size, int alignment) {
  const auto align = static_cast<std::size_t>(alignment > 0 ? alignment : 1);
  if (align <= alignof(Header) && size <= kLargestKept) {
    const std::size_t c = size == 0 ? 0 : (size - 1) / kGrain;
    {
      const std::lock_guard lock(g_lock);
      if (FreeBlock* b = g_free[c]) {
        g_free[c] = b->next;
        return b;
      }
    }
    void* raw = std::malloc(sizeof(Header) + (c + 1) * kGrain);  // malloc's blocks are 16-aligned
    if (!raw) return nullptr;
    auto* h = static_cast<Header*>(raw);
    *h = {raw, static_cast<std::uint32_t>(c), kMagic};
    return h + 1;
  }
  void* raw = std::malloc(sizeof(Header) + size + align);
  if (!raw) return nullptr;
  const std::uintptr_t at =
      (reinterpret_cast<std::uintptr_t>(raw) + sizeof(Header) + align - 1) & ~(align - 1);
  auto* h = reinterpret_cast<Header*>(at) - 1;
  *h = {raw, kNotKept, kMagic};
  return h + 1;
}

void give_back(void* block) {
  if (!block) return;
  Header* h = static_cast<Header*>(block) - 1;
  KS_ASSERT(h->magic == kMagic, "Bullet freed a block it did not get from the free lists");
  if (h->size_class == kNotKept) {
    std::free(h->raw);
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  const std::lock_guard lock(g_lock);
  b->next = g_free[h->size_class];
  g_free[h->size_class] = b;
}

}  // namespace

void recycle_bullet_memory() {
  static const bool installed = [] {
    btAlignedAllocSetCustomAligned(&take, &give_back);
    return true;
  }();
  (void)installed;
}

}  // namespace ks::physics_detail
