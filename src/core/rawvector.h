#pragma once
// Vectors of plain values whose new elements are left as the memory has them: for large buffers
// that are filled right after, on several threads (RunChunks), so that no thread first clears
// (and maps) the whole block alone.
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel {

template <class T>
struct UninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) noexcept {}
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
