#pragma once
// Vectors of plain values whose new elements are left as the memory has them: for large buffers
// that are filled right after, on several threads (RunChunks), so that no thread first clears
// (and maps) the whole block alone. Blocks of 4 MiB and more are laid on 2 MiB boundaries and
// asked for in large pages: mapping a fresh block page by page costs more than filling it, and
// walks that jump from row to row (rays, columns) miss the address cache at every small page.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantrel {

namespace rawvector_detail {
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

inline void* AllocateBytes(std::size_t bytes, std::size_t align) {
    if (bytes < kLargeBlock) return ::operator new(bytes, std::align_val_t{align});
    void* p = ::operator new(bytes, std::align_val_t{kLargePage});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without large pages the block stays as it is
#endif
    return p;
}

inline void FreeBytes(void* p, std::size_t bytes, std::size_t align) noexcept {
    ::operator delete(p, std::align_val_t{bytes < kLargeBlock ? align : kLargePage});
}
}  // namespace rawvector_detail

template <class T>
struct UninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(rawvector_detail::AllocateBytes(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { rawvector_detail::FreeBytes(p, n * sizeof(T), alignof(T)); }
    // Default construction leaves the value unset; anything else constructs as usual.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using RawVector = std::vector<T, UninitAllocator<T>>;

}  // namespace vantrel
