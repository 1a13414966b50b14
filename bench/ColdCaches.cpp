/*
 * Fills the processor's caches by walking a buffer that is sized from sysfs and built on the first
 * call, then reused, and picks an iteration count from a file's size.
 */
#include "ColdCaches.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace xktbench {

namespace {

constexpr std::size_t CacheLine = 64;
constexpr std::size_t AssumedLastLevelCache = std::size_t(32) << 20;

// The size of the largest cache of CPU 0 (sysfs gives "32768K").
std::size_t LastLevelCacheBytes()
{
    std::size_t largest = 0;
    for (int index = 0; index < 8; ++index) {
        std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size");
        std::size_t size = 0;
        char unit = 'K';
        if (!(in >> size))
            continue;
        in >> unit;
        // K shifts by 10, so "32768K" becomes 32 MiB; an index that cannot be read was skipped
        // above.
        largest = std::max(largest, size << (unit == 'M' ? 20 : unit == 'K' ? 10 : 0));
    }
    return largest == 0 ? AssumedLastLevelCache : largest;
}

std::vector<std::uint64_t>& EvictionBuffer()
{
    static std::vector<std::uint64_t> buffer(2 * LastLevelCacheBytes() / sizeof(std::uint64_t), 1);
    return buffer;
}

} // namespace

void EvictCaches()
{
    const std::vector<std::uint64_t>& buffer = EvictionBuffer();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < buffer.size(); i += CacheLine / sizeof(std::uint64_t))
        sum += buffer[i];
    benchmark::DoNotOptimize(sum);
}

benchmark::IterationCount ColdIterations(std::size_t bytes)
{
    constexpr std::size_t BytesPerRepetition = std::size_t(64) << 20;
    // 1 MiB gives 64; 100 KiB gives 655, cut to 128; 16 MiB gives 4, raised to 8. Zero bytes count
    // as one, so nothing divides by zero.
    return static_cast<benchmark::IterationCount>(
        std::clamp<std::size_t>(BytesPerRepetition / std::max<std::size_t>(bytes, 1), 8, 128));
}

} // namespace xktbench
