// SPDX-License-Identifier: MIT
// Memory for bill lines. A bill of a million lines makes a million objects
// of one small size at once and frees them all together: taken from slabs
// each thread fills in order, they cost a pointer bump instead of a trip
// through the general allocator, and the pages of a slab are mapped in one
// call instead of faulted in one by one.
#pragma once

#include <cstddef>

namespace wyn {

// Memory for an object of nBytes (aligned for any object of at most 8-byte
// alignment), from the calling thread's current slab; an object too big for
// the slabs' 16 KB granules gets a slab of its own. The object takes its own
// size rounded up to 8 bytes. Throws std::bad_alloc.
void* AllocateLineMemory(std::size_t nBytes);

// Gives back memory from AllocateLineMemory(nBytes), on any thread; null is
// ignored. A slab is unmapped when every object in it is freed and no thread
// fills it any more. Memory of freed objects is not reused before that,
// except that of the object a thread made last, which it can give back at
// once (a line dropped as soon as it is made takes no room).
void FreeLineMemory(void* p, std::size_t nBytes) noexcept;

// Slabs mapped now, over all threads (for tests).
std::size_t LineSlabCount();

} // namespace wyn
