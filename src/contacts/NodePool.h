// Small blocks for the tree's nodes, attributes and lists, carved out of large slabs:
// a document of contacts holds about a million of them, and a general-purpose allocator
// spends more time and memory on its bookkeeping than on the blocks themselves.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_POOL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KVX_POOL_ASAN 1
#endif

namespace contacts {

namespace detail {
#ifdef KVX_POOL_ASAN
constexpr bool kPoisoning = true; // free blocks are poisoned: only the slow path may touch them
#else
constexpr bool kPoisoning = false;
#endif
constexpr std::size_t kGranule = 8;
constexpr std::size_t kLargest = 256;
constexpr std::size_t kClasses = kLargest / kGranule + 1;
struct FreeBlock {
    FreeBlock* next;
};
// Per thread, so no locking; trivially destructible, so no order-of-destruction trouble.
struct ThreadPool {
    FreeBlock* free[kClasses];
    char* cursor;
    char* end;
    std::ptrdiff_t live;
};
extern thread_local ThreadPool tPool;
void* AllocateSlow(std::size_t size);
} // namespace detail

// A block of at least size bytes, aligned for any node; larger requests go to operator new.
// Inline: the reader asks for a million blocks, nearly all taken from a free list.
inline void* Allocate(std::size_t size) {
    using namespace detail;
    const std::size_t cls = (size + kGranule - 1) / kGranule;
    ThreadPool& pool = tPool;
    if (!kPoisoning && size <= kLargest && pool.free[cls] != nullptr) {
        FreeBlock* block = pool.free[cls];
        pool.free[cls] = block->next;
        pool.live += static_cast<std::ptrdiff_t>(cls * kGranule);
        return block;
    }
    return AllocateSlow(size);
}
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

// The texts of one read document, copied one after the other into large chunks: one
// allocation per chunk instead of one per value. Freed all at once.
class TextStore {
public:
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;
    ~TextStore() { Clear(); }

    // A copy of text, which lives until Clear.
    const char* Keep(std::string_view text) {
        const std::size_t n = text.size();
        if (n > static_cast<std::size_t>(end_ - cursor_))
            return KeepSlow(text);
        char* copy = cursor_;
        const char* from = text.data();
        // Most values are a few dozen bytes: two overlapping words of their size class copy
        // them without a call into the C library.
        if (n > 64) {
            std::memcpy(copy, from, n);
        } else if (n >= 32) {
            std::memcpy(copy, from, 32);
            std::memcpy(copy + n - 32, from + n - 32, 32);
        } else if (n >= 16) {
            std::memcpy(copy, from, 16);
            std::memcpy(copy + n - 16, from + n - 16, 16);
        } else if (n >= 8) {
            std::memcpy(copy, from, 8);
            std::memcpy(copy + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(copy, from, 4);
            std::memcpy(copy + n - 4, from + n - 4, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                copy[i] = from[i];
        }
        cursor_ += n;
        return copy;
    }
    void Clear() noexcept;

private:
    const char* KeepSlow(std::string_view text);
    struct Chunk {
        Chunk* next;
        std::size_t size;
    };
    Chunk* chunks_ = nullptr;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
};

} // namespace contacts
