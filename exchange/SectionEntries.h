// A section's entries one at a time, as the INI accessor lists them: a
// section of millions of entries is never held as a list of lines, and the
// keys seen cost their text and a few bytes each, not a string and a set
// node.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/IniFiles.h"
#include "vcl/IniIndex.h"

namespace exchange {

// Keys matched as the accessor matches them, each kept once.
class TKeySet {
public:
    // True when `key` was not in the set; it is then.
    bool Add(std::string_view key);

private:
    std::string_view KeyAt(std::uint32_t offset) const;
    void Grow();

    std::string FKeys; // each key after its size, 4 bytes in the machine's order
    vcl::TIniOffsetIndex FIndex;
};

using TEntryVisitor = vcl::TIniEntryVisitor;
using TEntryFilter = std::function<bool(std::string_view key, std::string_view value)>;

// The first entry of each key of a section, with its value and where it
// stands in the accessor's list of the section's entries: all in one
// string, found through an index of 32-bit offsets, so that a section of
// millions of entries costs their text and about 20 bytes an entry, not a
// map node and two strings.
class TFirstValues {
public:
    TFirstValues() = default;
    // The first section of that name, listed once: its entries for which
    // `wanted` holds.
    TFirstValues(const vcl::TIniFile& ini, const std::string& section, const TEntryFilter& wanted);

    struct TValue {
        std::string_view Text;
        std::size_t Entry = 0;
    };
    std::optional<TValue> Find(std::string_view key) const;

private:
    struct TRecord {
        std::uint32_t Entry = 0;
        std::string_view Key;
        std::string_view Value;
        std::size_t End = 0; // where the next record starts
    };
    TRecord RecordAt(std::size_t offset) const;
    void Add(std::string_view key, std::string_view value, std::size_t entry);
    void Grow();

    // Each key's record: its entry, its size, the key, the value's size and
    // the value, the numbers 4 bytes in the machine's order.
    std::string FText;
    vcl::TIniOffsetIndex FIndex;
};

// The hashes (vcl::IniNameHash32) of the keys of the first section of
// that name's entries with a value, sorted, a key met again once more: the
// keys that may give a unit, and those whose hash repeats, which may be met
// again (a key met again has its first entry's value, so one met without a
// value never has one). 4 bytes an entry with a value, held in blocks, so
// that no larger copy is made while they are gathered.
std::deque<std::uint32_t> ValueKeyHashes(const vcl::TIniFile& ini, const std::string& section);

// Passes each entry of the first section of that name to `visit`, in file
// order, a key met again with its first entry's value (as the accessor
// reads it). `visit` must not ask `ini` anything.
void ForEachEntry(const vcl::TIniFile& ini, const std::string& section, const TEntryVisitor& visit);

} // namespace exchange
