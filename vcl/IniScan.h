// Finding the sections of a file read through a buffer, without holding
// the file: only the header lines are kept, with where they stand. A large
// file is scanned in stretches, each on a thread of its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "IniText.h"
#include "SysFiles.h"

namespace vcl {

// The header lines of a file, copied into one string one after another.
struct TScannedHeaders {
    struct THeader {
        std::size_t LineStart; // offsets in the text
        std::size_t Next;
        std::size_t NameStart; // in the line
        std::size_t NameSize;
    };
    std::string Lines;
    std::vector<THeader> Headers;
    TLineBreak FirstBreak = TLineBreak::None; // the one that ends the stretch's first line
    std::size_t End = 0; // where the stretch ends in the text
};

// How many stretches a text of `textSize` bytes is scanned in: one per
// IniScanRangeSize, but no more than the machine has cores.
std::size_t IniScanStretches(std::size_t textSize);

// "Unable to read FILE: a line is longer than ..."
[[noreturn]] void RaiseIniLineTooLong(const std::string& fileName);

// The headers of the text of `file` that follows a BOM of `prefix` bytes,
// `textSize` bytes long, in file order: one TScannedHeaders per stretch.
// EInOutError for a line longer than IniMaxLineLength.
std::vector<TScannedHeaders> ScanFileHeaders(const TReadFile& file, std::size_t prefix, std::size_t textSize);

} // namespace vcl
