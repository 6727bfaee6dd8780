// Small blocks for the tree's nodes, attributes and lists, carved out of large slabs:
// a document of contacts holds about a million of them, and a general-purpose allocator
// spends more time and memory on its bookkeeping than on the blocks themselves.
#pragma once

#include <cstddef>
#include <new>

namespace jvpool {

// A block of at least size bytes, aligned for any node; larger requests go to operator new.
void* Allocate(std::size_t size);
// Gives back a block obtained with the same size. Slabs are kept for reuse, never returned.
void Release(void* block, std::size_t size) noexcept;
// Bytes of this thread's pool blocks in use, for the memory measurement.
std::ptrdiff_t LiveBytes() noexcept;

// An allocator over the pool, for the small child lists.
template <class T> struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U> Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Release(p, n * sizeof(T)); }
    template <class U> bool operator==(const Allocator<U>&) const noexcept { return true; }
};

} // namespace jvpool
