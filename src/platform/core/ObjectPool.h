// Memory for engine objects: every GameObject and component is allocated from a pool of
// slots of its size, so objects of one type sit side by side in memory in the order they
// were made, and the frame's walks over them (Update, FixedUpdate, the renderer's lists)
// read memory in sequence instead of hopping across the heap. Handles stay safe as ever:
// a Ref<T> reads the object's life record, never the slot, so a freed slot that is used
// again by a new object is not seen through an old handle. Address-sanitizer builds take
// every object from the heap instead (see ObjectPoolsInUse).
#pragma once

#include <cstddef>
#include <memory>

namespace engine_detail {

/// One engine's pools: every slab they took goes back to the heap with them.
struct Pools;
struct PoolsDeleter {
  void operator()(Pools* pools) const noexcept;
};
using PoolsHandle = std::unique_ptr<Pools, PoolsDeleter>;
PoolsHandle MakePools();

/// A slot for an object of `size` bytes from the current engine's pools (at most the default new alignment). Sizes are
/// rounded up to 16 bytes; one pool per rounded size, so objects of one type share a pool
/// (with any other type of that size). Large objects come from the heap as usual.
void* AllocateObject(std::size_t size);
/// Returns a slot; `size` is the one it was allocated with.
void FreeObject(void* slot, std::size_t size) noexcept;

/// Memory for a routine's frame of `size` bytes from the current engine's pools (the heap
/// without one, or for a large frame). It goes back to the pools it came from whichever
/// engine is current when it is freed; it must be freed before its engine is destroyed.
void* AllocateFrame(std::size_t size);
/// Returns a frame; `size` is the one it was allocated with.
void FreeFrame(void* frame, std::size_t size) noexcept;

/// False in address-sanitizer builds, where every object comes from the heap so that the
/// sanitizer's quarantine and leak checks see each one.
bool ObjectPoolsInUse();

/// What the current engine's pools hold, for benchmarks and long-run checks (nothing
/// without an engine).
struct ObjectPoolCensus {
  std::size_t slotsInUse = 0;      ///< objects alive in pooled slots
  std::size_t slotsFree = 0;       ///< freed slots waiting for reuse
  std::size_t bytesReserved = 0;   ///< memory the pools took from the heap
};
ObjectPoolCensus ObjectPools();

}  // namespace engine_detail
