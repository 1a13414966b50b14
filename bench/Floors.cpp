// The floors: what the least a program doing the same work must spend.
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "ColdCaches.h"
#include "Usage.h"
#include "Workloads.h"
#include "vcl/IniFiles.h"
#include "vcl/IniScan.h"

namespace xktbench {

namespace {

constexpr std::size_t CopyBufferSize = std::size_t(1) << 20;

} // namespace

std::size_t AccessorThreads(std::size_t bytes)
{
    return vcl::IniScanStretches(bytes);
}

// Any program that must look at every line: the whole file in one read,
// split at its line breaks.
void BM_Floor(benchmark::State& state, const TSizeFiles* files)
{
    std::vector<char> buffer;
    std::vector<std::string_view> lines;
    // Once untimed, so that the buffer and the lines have their size: the
    // first iteration would otherwise time the kernel handing out their memory.
    SplitLines(ReadWholeFile(files->LangPath, buffer), lines);
    TUsageMeter meter;
    for (auto _ : state)
        TimeCold(state, meter, [&] {
            SplitLines(ReadWholeFile(files->LangPath, buffer), lines);
            benchmark::DoNotOptimize(lines.data());
        });
    meter.Report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

// The physical read floor: the file streamed through a buffer of the
// accessor's size, on as many threads as the accessor reads it on, each its
// stretch.
void BM_ReadFloor(benchmark::State& state, const TSizeFiles* files)
{
    const std::size_t threads = AccessorThreads(files->LangBytes);
    const std::size_t stretch = (files->LangBytes + threads - 1) / threads;
    std::vector<std::vector<char>> buffers(threads, std::vector<char>(vcl::IniReadBufferSize));
    std::size_t read = 0;
    TUsageMeter meter;
    for (auto _ : state)
        TimeCold(state, meter, [&] {
            const int fd = ::open(files->LangPath.c_str(), O_RDONLY | O_CLOEXEC);
            auto readStretch = [&](std::size_t i) {
                return StreamRange(
                    fd, i * stretch, std::min(files->LangBytes, (i + 1) * stretch), buffers[i]);
            };
            std::vector<std::future<std::size_t>> later;
            for (std::size_t i = 1; i < threads; ++i)
                later.push_back(std::async(std::launch::async, readStretch, i));
            read = readStretch(0);
            for (std::future<std::size_t>& f : later)
                read += f.get();
            ::close(fd);
        });
    meter.Report(state);
    if (read != files->LangBytes)
        state.SkipWithError("the read floor did not read the whole file");
    state.counters["threads"] = static_cast<double>(threads);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

// The durable-write floor: the file copied to a new file through a buffer
// of 1 MiB, flushed, renamed over the file, the folder flushed.
void BM_WriteFloor(benchmark::State& state, const TSizeFiles* files)
{
    TUsageMeter meter;
    meter.Start();
    for (auto _ : state)
        CopyOverItselfDurably(files->LangPath, CopyBufferSize);
    meter.Report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

} // namespace xktbench
