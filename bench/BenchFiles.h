// The files of one size and the plain file access that the floors time and
// that puts a file back between runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "BenchData.h"

namespace xktbench {

struct TSizeFiles {
    TBenchShape Shape;
    std::string Dir;
    std::string LangPath;
    std::string FormPath;
    std::size_t LangBytes = 0;
    std::size_t FormBytes = 0;
    std::string Tool; // the xktlang program
    std::string Self; // this program, which measures the tool's runs
};

// One read of the whole file into `buffer` (kept by the caller from one
// read to the next, so that no fresh memory is timed); empty if unreadable.
std::string_view ReadWholeFile(const std::string& path, std::vector<char>& buffer);
// The lines of `text` without their line breaks.
void SplitLines(std::string_view text, std::vector<std::string_view>& lines);
// Reads `path` from `offset` to `end` through `buffer` with pread; the
// bytes read.
std::size_t StreamRange(int fd, std::size_t offset, std::size_t end, std::vector<char>& buffer);
std::string ReadFileText(const std::string& path);

// Writes `bytes` to a new file beside `path`, flushed to disk, renamed over
// `path`, the folder flushed: what a durable atomic replace costs at least.
// Raises std::runtime_error when a step fails.
void ReplaceFileDurably(const std::string& path, std::string_view bytes);
// The same, copying `path` itself through a buffer of `bufferSize`.
void CopyOverItselfDurably(const std::string& path, std::size_t bufferSize);

} // namespace xktbench
