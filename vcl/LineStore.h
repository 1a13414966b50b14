// The text of a string list's lines, kept in blocks: a line is stored once,
// behind its length, and stays where it was put while others are added, so
// that a list costs its text and a few bytes a line, and growing it never
// holds its text twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vcl {

class TLineStore {
public:
    // Where a line stands: its block in the top bits, its offset in the low ones.
    using TPlace = std::uint32_t;
    // The most text a store addresses, lengths included.
    static constexpr std::uint64_t MaxSize = std::uint64_t(1) << 32;

    // EListError when the store would pass MaxSize.
    TPlace Add(std::string_view line);
    std::string_view At(TPlace place) const;
    // The bytes the line at `place` takes, its length included.
    std::size_t SizeAt(TPlace place) const;
    // The bytes of every line added, lengths included.
    std::size_t Size() const { return FSize; }
    void Clear();

private:
    static constexpr unsigned OffsetBits = 16;
    static constexpr std::size_t BlockSize = std::size_t(1) << OffsetBits;
    // Lines longer than this get a block of their own, so that a shared
    // block is never left more than a sixteenth empty.
    static constexpr std::size_t SharedLineSize = BlockSize / 16;
    static constexpr std::size_t FirstBlockSize = 256;

    char* Reserve(std::size_t bytes, TPlace& place);
    void AddBlocks(std::size_t bytes);

    // A long line's block spans as many places as its size needs; all but
    // the first of them are null.
    std::vector<std::unique_ptr<char[]>> FBlocks;
    std::size_t FShared = 0; // the block short lines are added to, if FRoom
    std::size_t FUsed = 0; // of it
    std::size_t FRoom = 0; // its size, 0 before the first
    std::size_t FSize = 0;
};

} // namespace vcl
