// Timing one operation from cold caches: before each iteration the
// processor's caches are filled with other data, so that nothing of the
// file (in the page cache) or of what the last iteration built is still in
// them, as for an application that switches its language or opens a form
// once in a while. Without it a small file and its form stay in the
// last-level cache from one iteration to the next and a large one cannot,
// and the growth between them times the cache, not the work.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

#include "Usage.h"

namespace xktbench {

// Reads a buffer of twice the last-level cache (as the system reports it,
// 32 MiB where it does not), one load per cache line; its pages are made
// when first asked for, untimed.
void EvictCaches();

// Iterations per repetition of a cold workload on a file of `bytes`: about
// 64 MB read per repetition, at least 8, at most 128, so that the eviction
// (a few milliseconds) does not make the small sizes take minutes.
benchmark::IterationCount ColdIterations(std::size_t bytes);

// Evicts the caches, then times `operation` alone (the workload uses
// manual time) and measures it with `meter`.
template <class TOperation> void TimeCold(benchmark::State& state, TUsageMeter& meter, TOperation&& operation)
{
    EvictCaches();
    meter.Start();
    const auto start = std::chrono::steady_clock::now();
    operation();
    const auto stop = std::chrono::steady_clock::now();
    meter.Stop();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
}

} // namespace xktbench
