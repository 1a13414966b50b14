// The global operator new and delete, replaced to count the bytes in use
// and the most that were.
#include "HeapCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts the bytes that the replaced operators hand out: the news go through Allocate and the
// deletes through Free, which share two atomic counters, the bytes live now and the highest live
// count. PeakHeapOf lowers the peak to the live count, runs the work and returns how far the peak
// rose. Only requested sizes count, not the headers.
std::atomic<std::size_t> LiveBytes { 0 };
std::atomic<std::size_t> PeakBytes { 0 };

// Each block carries its size in front of it, so that a delete knows what it frees.
constexpr std::size_t Header = alignof(std::max_align_t);

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size + Header);
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    std::size_t live = LiveBytes += size;
    std::size_t peak = PeakBytes.load();
    // A failed exchange reloads `peak`, so the loop also ends once another thread has stored a
    // higher one.
    while (live > peak && !PeakBytes.compare_exchange_weak(peak, live)) { }
    return static_cast<char*>(block) + Header;
}

void Free(void* p) noexcept
{
    if (!p)
        return;
    // malloc returned the header's address, so that is what free must get.
    void* block = static_cast<char*>(p) - Header;
    LiveBytes -= *static_cast<std::size_t*>(block);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    Free(p);
}
void operator delete[](void* p) noexcept
{
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}

std::size_t xkttest::PeakHeapOf(const std::function<void()>& work)
{
    const std::size_t before = LiveBytes.load();
    // Forgets earlier peaks. The counter is global, so measurements must not nest or overlap.
    PeakBytes = before;
    work();
    return PeakBytes.load() - before;
}
