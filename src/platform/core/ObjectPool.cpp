// Size-class pools for engine objects (see ObjectPool.h).
#include "platform/core/ObjectPool.h"

#include "platform/base/Context.h"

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
// Slabs are asked for at the grain's alignment, so every slot carries at least what a
// plain new would give (16 on 64-bit desktops, 8 in the browser's 32-bit memory).
static_assert(kGrain >= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "a slot must align as operator new does");

struct FreeSlot {
  FreeSlot* next;
};

struct SizeClass {
  FreeSlot* free = nullptr;   // freed slots, the last freed first
  std::byte* fresh = nullptr; // the unused rest of the newest slab
  std::byte* end = nullptr;
  std::size_t inUse = 0, freeCount = 0;
};

}  // namespace

struct Pools {
  std::mutex lock;  // the engine runs on one thread; this keeps a stray other thread safe
  std::array<SizeClass, kClasses> classes;
  std::vector<void*> slabs;
  std::size_t bytes = 0;

  Pools() = default;
  Pools(const Pools&) = delete;
  Pools& operator=(const Pools&) = delete;
  ~Pools() {
    // Allocated aligned, so freed aligned: a plain delete of an aligned allocation is
    // undefined (the fuzz build's address sanitizer stops at it).
    for (void* slab : slabs) ::operator delete(slab, std::align_val_t{kGrain});
  }
};

void PoolsDeleter::operator()(Pools* pools) const noexcept { delete pools; }
PoolsHandle MakePools() { return PoolsHandle(new Pools); }

namespace {

// The current engine's pools. An object is made and freed while its own engine is current
// (the engine makes itself current for its frames, scene loads and teardown), so it goes
// back to the pool it came from; without an engine objects come from the heap.
Pools* P() {
  const EngineContext* c = CurrentContext();
  return c ? c->pools : nullptr;
}

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

namespace {

void* TakeSlot(Pools& pools, std::size_t size) {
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
      auto* slab = static_cast<std::byte*>(::operator new(bytes, std::align_val_t{kGrain}));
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

void ReturnSlot(Pools& pools, void* p, std::size_t size) noexcept {
  std::lock_guard<std::mutex> guard(pools.lock);
  SizeClass& c = pools.classes[ClassOf(size)];
  auto* freed = static_cast<FreeSlot*>(p);
  freed->next = c.free;
  c.free = freed;
  --c.inUse;
  ++c.freeCount;
}

// A frame's header names the pools it came from (null: the heap). A routine's frame can
// be freed by whoever holds the routine last, so the engine current at that moment is no
// guide; the engine's teardown ends its routines before its pools go.
struct FrameHeader {
  Pools* pools;
};
constexpr std::size_t kFrameHeader = kGrain;
static_assert(sizeof(FrameHeader) <= kFrameHeader, "the header keeps the frame at the grain's alignment");

}  // namespace

void* AllocateObject(std::size_t size) {
  Pools* current = TALLY_POOLS ? P() : nullptr;
  if (!current || size == 0 || size > kLargest) return ::operator new(size);
  return TakeSlot(*current, size);
}

void FreeObject(void* p, std::size_t size) noexcept {
  if (!p) return;
  Pools* current = TALLY_POOLS ? P() : nullptr;
  if (!current || size == 0 || size > kLargest) {
    ::operator delete(p);
    return;
  }
  ReturnSlot(*current, p, size);
}

void* AllocateFrame(std::size_t size) {
  const std::size_t total = size + kFrameHeader;
  Pools* current = TALLY_POOLS ? P() : nullptr;
  if (total > kLargest) current = nullptr;
  void* block = current ? TakeSlot(*current, total) : ::operator new(total);
  static_cast<FrameHeader*>(block)->pools = current;
  return static_cast<std::byte*>(block) + kFrameHeader;
}

void FreeFrame(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  void* block = static_cast<std::byte*>(frame) - kFrameHeader;
  if (Pools* owner = static_cast<FrameHeader*>(block)->pools)
    ReturnSlot(*owner, block, size + kFrameHeader);
  else
    ::operator delete(block);
}

bool ObjectPoolsInUse() { return TALLY_POOLS != 0; }

ObjectPoolCensus ObjectPools() {
  Pools* current = P();
  if (!current) return {};
  Pools& pools = *current;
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
