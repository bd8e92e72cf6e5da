// address_range.h - the one reserved address range that holds every collected object.
//
// Script values are 16 bytes, so a reference has to fit in 32 bits even on x86-64.
// Every collected object lives inside one process-wide reserved range and a
// reference is the object's byte offset from the range base: decoding is one add.
// Offset 0 is never handed out, so 0 can stand for "no object".
//
//   gmRangeDecode(ref)      -> pointer (one add)
//   gmRangeEncode(pointer)  -> ref     (one subtract)
//   gmAddressRange::AllocSlab() / FreeSlab() : 16 KiB blocks for the object pools
#pragma once

#include <cstddef>
#include <cstdint>

namespace gmAddressRange {

// Size of one slab handed to an object pool.
constexpr size_t kSlabSize = 16 * 1024;

// Base of the range; valid once the first slab has been requested.
extern char* g_base;

// Returns a committed, zeroed-on-first-use, kSlabSize-aligned slab inside the range,
// or null when the range is used up or memory cannot be committed.
void* AllocSlab();
// Gives a slab back for reuse by any pool of any machine.
void FreeSlab(void* slab);
// Number of slabs currently handed out (for tests and statistics).
size_t SlabsInUse();

}  // namespace gmAddressRange

inline void* gmRangeDecode(uint32_t a_ref) { return gmAddressRange::g_base + a_ref; }
inline uint32_t gmRangeEncode(const void* a_ptr) {
  return static_cast<uint32_t>(static_cast<const char*>(a_ptr) - gmAddressRange::g_base);
}
