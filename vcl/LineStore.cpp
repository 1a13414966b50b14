/*
 * Packs lines into heap blocks and hands out 32-bit places for them. Add sizes the length prefix,
 * lets Reserve find room, then writes prefix and text; At splits a place into block and offset and
 * reads them back. The array of blocks may grow, but the blocks do not move, so places and views
 * hold until Clear.
 */
#include "LineStore.h"

#include <algorithm>
#include <cstring>

#include "System.h"

namespace vcl {

namespace {

// A length takes seven bits a byte, the last byte without its top bit.
std::size_t LengthSize(std::size_t length)
{
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7)
        ++bytes;
    return bytes;
}

// Low bits go first: 300 is written as 0xAC 0x02 and read back as 44 + (2 << 7). The byte count
// must match LengthSize, which sized the reservation.
char* PutLength(char* out, std::size_t length)
{
    for (; length >= 0x80; length >>= 7)
        *out++ = static_cast<char>((length & 0x7F) | 0x80);
    *out++ = static_cast<char>(length);
    return out;
}

const char* GetLength(const char* in, std::size_t& length)
{
    length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return in;
    }
}

} // namespace

void TLineStore::AddBlocks(std::size_t bytes)
{
    const std::size_t places = (bytes + BlockSize - 1) / BlockSize;
    if ((FBlocks.size() + places) << OffsetBits > MaxSize)
        throw EListError("String list text is larger than 4 GiB");
    FBlocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    // The null places make a long line count in full against MaxSize: 70,000 bytes take two.
    FBlocks.resize(FBlocks.size() + places - 1);
}

char* TLineStore::Reserve(std::size_t bytes, TPlace& place)
{
    if (bytes > SharedLineSize) {
        AddBlocks(bytes);
        // The line starts at offset 0 of its first place. FShared stays as it was, so short lines
        // go on filling the current block.
        place = static_cast<TPlace>((FBlocks.size() - (bytes + BlockSize - 1) / BlockSize) << OffsetBits);
        return FBlocks[place >> OffsetBits].get();
    }
    if (FUsed + bytes > FRoom) {
        // Blocks grow from small to BlockSize, so that a short list stays
        // small, and always hold the line.
        const std::size_t room = std::min(BlockSize, std::max({ FirstBlockSize, FRoom * 2, bytes }));
        AddBlocks(room);
        FShared = FBlocks.size() - 1;
        FUsed = 0;
        FRoom = room;
    }
    place = static_cast<TPlace>(FShared << OffsetBits | FUsed);
    FUsed += bytes;
    return FBlocks[FShared].get() + (place & (BlockSize - 1));
}

TLineStore::TPlace TLineStore::Add(std::string_view line)
{
    const std::size_t bytes = LengthSize(line.size()) + line.size();
    TPlace place = 0;
    char* out = PutLength(Reserve(bytes, place), line.size());
    if (!line.empty())
        std::memcpy(out, line.data(), line.size());
    FSize += bytes;
    return place;
}

std::string_view TLineStore::At(TPlace place) const
{
    const char* in = FBlocks[place >> OffsetBits].get() + (place & (BlockSize - 1));
    std::size_t length = 0;
    in = GetLength(in, length);
    return { in, length };
}

std::size_t TLineStore::SizeAt(TPlace place) const
{
    const std::size_t length = At(place).size();
    return LengthSize(length) + length;
}

void TLineStore::Clear()
{
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    // Places and views handed out earlier are now invalid. With FRoom at 0 the next short line
    // starts a new small block.
    FShared = FUsed = FRoom = FSize = 0;
}

} // namespace vcl
