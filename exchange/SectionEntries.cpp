/*
 * Entries of an INI section stream through ForEachEntry into append-only strings, keys for TKeySet
 * and whole records for TFirstValues, and each index holds 32-bit offsets into its string. A
 * lookup hashes the name, and the index asks a callback whether the text at an offset is the same
 * name. Both Add methods look first, then append, then index the offset, and rebuild the index
 * from the string when it reports Full. Offsets stay right when the string moves to a larger
 * buffer, which pointers would not.
 */
#include "SectionEntries.h"

#include <algorithm>
#include <cstring>

#include "ExchangeErrors.h"

namespace exchange {

namespace {

constexpr std::size_t FirstRoom = 64;

} // namespace

bool TKeySet::Add(std::string_view key)
{
    const std::size_t hash = vcl::TIniNameHash()(key);
    auto same = [&](std::uint32_t offset) { return vcl::SameIniName(KeyAt(offset), key); };
    if (FIndex.Find(hash, same))
        return false;
    // Checked before anything is appended, so a throw leaves the set as it was and the casts below
    // lose nothing. With 10 bytes held, a 3-byte key makes 10 + 4 + 3 = 17.
    if (FKeys.size() + sizeof(std::uint32_t) + key.size() > UINT32_MAX)
        throw EExchangeError("a section holds more key text than a language file can");
    const auto offset = static_cast<std::uint32_t>(FKeys.size());
    const auto size = static_cast<std::uint32_t>(key.size());
    FKeys.append(reinterpret_cast<const char*>(&size), sizeof size);
    FKeys.append(key);
    // The new key's text is already in FKeys, so Grow's walk indexes it along with the older ones
    // and no second Add is needed.
    if (FIndex.Add(hash, offset, same) == vcl::TIniOffsetIndex::TAdded::Full)
        Grow();
    return true;
}

std::string_view TKeySet::KeyAt(std::uint32_t offset) const
{
    std::uint32_t size = 0;
    // Copied rather than read through a pointer, since sizes stand at any byte: after a 3-byte key
    // at offset 0 the next size starts at 7.
    std::memcpy(&size, FKeys.data() + offset, sizeof size);
    return std::string_view(FKeys).substr(offset + sizeof size, size);
}

// Room for twice as many keys, all added again from their text: each key
// is added about twice over the set's life.
void TKeySet::Grow()
{
    FIndex.Reset(std::max(FirstRoom, 2 * FIndex.Room()));
    for (std::size_t offset = 0; offset < FKeys.size();) {
        const std::string_view key = KeyAt(static_cast<std::uint32_t>(offset));
        // The stored keys are already distinct, so the callback denies every match and spares the
        // text comparisons.
        FIndex.Add(vcl::TIniNameHash()(key), static_cast<std::uint32_t>(offset),
            [](std::uint32_t) { return false; });
        offset += sizeof(std::uint32_t) + key.size();
    }
}

void ForEachEntry(const vcl::TIniFile& ini, const std::string& section, const TEntryVisitor& visit)
{
    ini.VisitSectionValues(section, visit);
}

namespace {

void AppendNumber(std::string& text, std::size_t number)
{
    const auto value = static_cast<std::uint32_t>(number);
    text.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::uint32_t NumberAt(const std::string& text, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, text.data() + offset, sizeof value);
    return value;
}

} // namespace

TFirstValues::TFirstValues(const vcl::TIniFile& ini, const std::string& section, const TEntryFilter& wanted)
{
    std::size_t entry = 0;
    ForEachEntry(ini, section, [&](std::string_view key, std::string_view value) {
        if (wanted(key, value))
            Add(key, value, entry);
        // Counted for refused entries too, so the number is a place in the full list: if the
        // second of three is refused, the third still gets 2.
        ++entry;
    });
}

std::optional<TFirstValues::TValue> TFirstValues::Find(std::string_view key) const
{
    const std::optional<std::uint32_t> offset = FIndex.Find(
        vcl::TIniNameHash()(key), [&](std::uint32_t at) { return vcl::SameIniName(RecordAt(at).Key, key); });
    if (!offset)
        return std::nullopt;
    const TRecord record = RecordAt(*offset);
    // The text is a view into FText, so it must not be used after this object is gone.
    return TValue { record.Value, record.Entry };
}

TFirstValues::TRecord TFirstValues::RecordAt(std::size_t offset) const
{
    constexpr std::size_t Size = sizeof(std::uint32_t);
    TRecord record;
    record.Entry = NumberAt(FText, offset);
    const std::size_t keySize = NumberAt(FText, offset + Size);
    record.Key = std::string_view(FText).substr(offset + 2 * Size, keySize);
    // For key "ab" and value "xyz" at offset 0, the entry is at 0, the key's size at 4, the key at
    // 8, the value's size at 10, the value at 14, and End is 17.
    const std::size_t valueAt = offset + 2 * Size + keySize;
    const std::size_t valueSize = NumberAt(FText, valueAt);
    record.Value = std::string_view(FText).substr(valueAt + Size, valueSize);
    record.End = valueAt + Size + valueSize;
    return record;
}

void TFirstValues::Add(std::string_view key, std::string_view value, std::size_t entry)
{
    const std::size_t hash = vcl::TIniNameHash()(key);
    auto same = [&](std::uint32_t at) { return vcl::SameIniName(RecordAt(at).Key, key); };
    if (FIndex.Find(hash, same))
        return;
    if (FText.size() + 3 * sizeof(std::uint32_t) + key.size() + value.size() > UINT32_MAX)
        throw EExchangeError("a section holds more text than a language file can");
    const auto offset = static_cast<std::uint32_t>(FText.size());
    AppendNumber(FText, entry);
    AppendNumber(FText, key.size());
    FText.append(key);
    AppendNumber(FText, value.size());
    FText.append(value);
    if (FIndex.Add(hash, offset, same) == vcl::TIniOffsetIndex::TAdded::Full)
        Grow();
}

// Room for twice as many keys, all added again from their records.
void TFirstValues::Grow()
{
    FIndex.Reset(std::max(FirstRoom, 2 * FIndex.Room()));
    for (std::size_t offset = 0; offset < FText.size();) {
        const TRecord record = RecordAt(offset);
        FIndex.Add(vcl::TIniNameHash()(record.Key), static_cast<std::uint32_t>(offset),
            [](std::uint32_t) { return false; });
        offset = record.End;
    }
}

std::deque<std::uint32_t> ValueKeyHashes(const vcl::TIniFile& ini, const std::string& section)
{
    std::deque<std::uint32_t> hashes;
    ForEachEntry(ini, section, [&](std::string_view key, std::string_view value) {
        if (!value.empty())
            hashes.push_back(vcl::IniNameHash32(key));
    });
    // Sorting brings equal hashes together, so a repeat shows as equal neighbours and a hash can
    // be found by binary search.
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

} // namespace exchange
