#include "contacts/NodePool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#ifdef KVX_POOL_ASAN
#include <sanitizer/asan_interface.h>
// Free blocks stay poisoned, so that a use after free is still caught.
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace contacts {
namespace detail {
thread_local ThreadPool tPool{};
} // namespace detail
namespace {

using namespace detail;
constexpr std::size_t kSlabSize = 256 * 1024;

// Every slab stays reachable from here: blocks of a finished thread may still be in use.
std::mutex gSlabLock;
std::vector<void*>* gSlabs = nullptr;

void NewSlab(ThreadPool& pool) {
    void* slab = std::malloc(kSlabSize);
    if (slab == nullptr)
        throw std::bad_alloc();
    {
        std::lock_guard<std::mutex> lock(gSlabLock);
        if (gSlabs == nullptr)
            gSlabs = new std::vector<void*>;
        gSlabs->push_back(slab);
    }
    POISON(slab, kSlabSize);
    pool.cursor = static_cast<char*>(slab);
    pool.end = pool.cursor + kSlabSize;
}

} // namespace

void* detail::AllocateSlow(std::size_t size) {
    if (size > kLargest)
        return ::operator new(size);
    const std::size_t cls = (size + kGranule - 1) / kGranule;
    const std::size_t rounded = cls * kGranule;
    ThreadPool& pool = tPool;
    pool.live += static_cast<std::ptrdiff_t>(rounded);
    if (FreeBlock* block = pool.free[cls]) {
        UNPOISON(block, rounded);
        pool.free[cls] = block->next;
        return block;
    }
    if (static_cast<std::size_t>(pool.end - pool.cursor) < rounded)
        NewSlab(pool);
    void* block = pool.cursor;
    pool.cursor += rounded;
    UNPOISON(block, rounded);
    return block;
}

void Release(void* block, std::size_t size) noexcept {
    if (block == nullptr)
        return;
    if (size > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t cls = (size + kGranule - 1) / kGranule;
    ThreadPool& pool = tPool;
    pool.live -= static_cast<std::ptrdiff_t>(cls * kGranule);
    auto* free = static_cast<FreeBlock*>(block);
    free->next = pool.free[cls];
    pool.free[cls] = free;
    POISON(block, cls * kGranule);
}

const char* TextStore::KeepSlow(std::string_view text) {
    // A text larger than a quarter chunk gets a chunk of its own, so that the current
    // chunk's rest is not wasted for it.
    constexpr std::size_t kChunk = 256 * 1024;
    const bool alone = text.size() > kChunk / 4;
    const std::size_t size = sizeof(Chunk) + (alone ? text.size() : kChunk);
    auto* chunk = static_cast<Chunk*>(::operator new(size));
    chunk->next = chunks_;
    chunk->size = size;
    chunks_ = chunk;
    char* copy = reinterpret_cast<char*>(chunk + 1);
    std::memcpy(copy, text.data(), text.size());
    if (!alone) {
        cursor_ = copy + text.size();
        end_ = copy + kChunk;
    }
    return copy;
}

void TextStore::Clear() noexcept {
    while (chunks_ != nullptr) {
        Chunk* next = chunks_->next;
        ::operator delete(chunks_); // unsized: clang has no sized delete unless told
        chunks_ = next;
    }
    cursor_ = nullptr;
    end_ = nullptr;
}

std::ptrdiff_t LiveBytes() noexcept {
    return tPool.live;
}

} // namespace contacts
