// The languages of a file's sections as a compact set: each name once in
// the spelling met first, listed sorted ignoring case by the system locale.
// A file of hundreds of thousands of tiny languages costs about its names'
// text and ten bytes a name, and adding a name takes constant time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TIniOffsetIndex;
}

namespace langfile {

// The most bytes the names of one set hold between them, a separator
// after each: their places are 32-bit.
inline constexpr std::size_t MaxLanguageNamesText = UINT32_MAX;

class TLanguageNames {
public:
    class TIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        TIterator(const TLanguageNames& names, int index)
            : FNames(&names)
            , FIndex(index)
        {
        }
        std::string_view operator*() const { return FNames->Strings(FIndex); }
        TIterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        bool operator==(const TIterator& other) const { return FIndex == other.FIndex; }

    private:
        const TLanguageNames* FNames;
        int FIndex;
    };

    TLanguageNames();
    ~TLanguageNames();

    // How many distinct names; constant time, nothing sorted.
    int Count() const { return static_cast<int>(FCount); }
    // The name at `index` in AnsiCompareText order; EListError outside
    // 0..Count()-1. Valid until the next Add or AddAll. The names added
    // since the last look are sorted then, and merged into those sorted
    // before, so that looking after every Add costs no more than the list's
    // length. Not to be read from two threads at once.
    std::string_view Strings(int index) const;
    std::string_view operator[](int index) const { return Strings(index); }
    TIterator begin() const { return TIterator(*this, 0); }
    TIterator end() const { return TIterator(*this, Count()); }

    // Adds `name`, which holds no ".", unless a name AnsiSameText matches is
    // there; true when added. EListError past MaxLanguageNamesText.
    bool Add(std::string_view name);
    // Adds every name of `other`, in the order `other` met them. The names
    // this one has are looked up in `other`'s index, so that this one needs
    // none: joining the sets of the parts of a file costs the names' text.
    void AddAll(const TLanguageNames& other);
    // Drops what only adding needs, the index and the text's spare room,
    // from a set that is listed from now on, and puts the names in their
    // order in the text, with the place of every OrderStride-th: a file of
    // many languages then holds their names alone. An Add after it makes
    // the index and the order again.
    void Compact();

private:
    std::string_view NameAt(std::uint32_t place) const;
    // Makes FIndex hold every name, with room for `names` at least.
    void IndexNames(std::size_t names) const;
    void Append(std::string_view name);
    void SortNewNames() const;
    // After Compact, before a name is added: every name's place in FOrder.
    void ExpandOrder();

    static constexpr std::size_t OrderStride = 16;

    // The names in the order met, each followed by ".".
    std::string FText;
    std::size_t FCount = 0;
    // The names' places by AnsiTextHash, made when a lookup needs them;
    // none before, or after a join.
    mutable std::unique_ptr<vcl::TIniOffsetIndex> FIndex;
    // The places of the names in FText, sorted; those of the names that
    // stand in FText from FOrderedText on are not in it yet.
    mutable std::vector<std::uint32_t> FOrder;
    mutable std::size_t FOrderedText = 0;
    // After Compact: FText holds the names in order, FOrder the place of
    // every OrderStride-th; the name last looked at is where the next one
    // is looked for.
    bool FTextInOrder = false;
    mutable int FLastIndex = -1;
    mutable std::size_t FLastPlace = 0;
};

} // namespace langfile
