// Counts every byte the heap hands out in a test program that links
// HeapCount.cpp, which replaces the global operator new and delete.
#pragma once

#include <cstddef>
#include <functional>

namespace xkttest {

// The most the heap held above what it held before `work`.
std::size_t PeakHeapOf(const std::function<void()>& work);

} // namespace xkttest
