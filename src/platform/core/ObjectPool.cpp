// Size-class pools for engine objects (see ObjectPool.h).
#include "platform/core/ObjectPool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer objects come from the heap one by one: its quarantine keeps a
// freed object's memory from being handed out again at once, so a use after free is caught
// where a pool's reused slot would hide it (and the leak checker sees each object).
#define TALLY_POOLS 0
#else
#define TALLY_POOLS 1
#endif

namespace engine_detail {

namespace {

constexpr std::size_t kGrain = 16;       // slot sizes step by this, and it is their alignment
constexpr std::size_t kLargest = 2048;   // bigger objects come from the heap
constexpr std::size_t kSlabBytes = 64 * 1024;
constexpr std::size_t kClasses = kLargest / kGrain;
static_assert(kGrain <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "slabs from operator new must align every slot");

struct FreeSlot {
  FreeSlot* next;
};

struct SizeClass {
  FreeSlot* free = nullptr;   // freed slots, the last freed first
  std::byte* fresh = nullptr; // the unused rest of the newest slab
  std::byte* end = nullptr;
  std::size_t inUse = 0, freeCount = 0;
};

struct Pools {
  std::mutex lock;  // the engine runs on one thread; this keeps a stray other thread safe
  std::array<SizeClass, kClasses> classes;
  std::vector<void*> slabs;
  std::size_t bytes = 0;
};

// Never destroyed: objects freed during static destruction (an engine a test keeps in a
// static) still find their pool.
Pools& P() {
  static Pools* pools = new Pools;
  return *pools;
}

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* AllocateObject(std::size_t size) {
  if (!TALLY_POOLS || size == 0 || size > kLargest) return ::operator new(size);
  Pools& pools = P();
  const std::size_t slot = (ClassOf(size) + 1) * kGrain;
  std::lock_guard<std::mutex> guard(pools.lock);
  SizeClass& c = pools.classes[ClassOf(size)];
  void* out;
  if (c.free) {
    out = c.free;
    c.free = c.free->next;
    --c.freeCount;
  } else {
    if (c.fresh == c.end) {
      const std::size_t bytes = std::max(kSlabBytes, slot * 16) / slot * slot;
      pools.slabs.reserve(pools.slabs.size() + 1);
      auto* slab = static_cast<std::byte*>(::operator new(bytes));
      pools.slabs.push_back(slab);
      pools.bytes += bytes;
      c.fresh = slab;
      c.end = slab + bytes;
    }
    out = c.fresh;
    c.fresh += slot;
  }
  ++c.inUse;
  return out;
}

void FreeObject(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (!TALLY_POOLS || size == 0 || size > kLargest) {
    ::operator delete(p);
    return;
  }
  Pools& pools = P();
  std::lock_guard<std::mutex> guard(pools.lock);
  SizeClass& c = pools.classes[ClassOf(size)];
  auto* freed = static_cast<FreeSlot*>(p);
  freed->next = c.free;
  c.free = freed;
  --c.inUse;
  ++c.freeCount;
}

bool ObjectPoolsInUse() { return TALLY_POOLS != 0; }

ObjectPoolCensus ObjectPools() {
  Pools& pools = P();
  std::lock_guard<std::mutex> guard(pools.lock);
  ObjectPoolCensus census;
  for (const SizeClass& c : pools.classes) {
    census.slotsInUse += c.inUse;
    census.slotsFree += c.freeCount;
  }
  census.bytesReserved = pools.bytes;
  return census;
}

}  // namespace engine_detail
