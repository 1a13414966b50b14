// What an operation of the component changed in a language file, read
// through the INI accessor before and after, so that no change the tool
// causes goes unreported.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LangFileText.h"
#include "NameIndex.h"
#include "vcl/Classes.h"

namespace xktcli {

struct TKeyChange {
    std::string Section;
    std::string Key;
    std::optional<std::string> Before; // absent: the key was added
    std::optional<std::string> After; // absent: the key was removed
};

class TLangFileSnapshot {
public:
    // The file as the accessor reads it now; a missing file is empty.
    static TLangFileSnapshot Take(const std::string& path);

    // Changes from this snapshot to `later`: per section in file order,
    // removed and changed keys in this snapshot's order, then added ones.
    std::vector<TKeyChange> ChangesTo(const TLangFileSnapshot& later) const;
    // Sections of both snapshots that stand elsewhere in `later`, relative
    // to the others (erasing a section and writing it again puts it last).
    std::vector<std::string> MovedSections(const TLangFileSnapshot& later) const;

private:
    struct TSection {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Entries;
        TNameIndex EntryIndex;
        const std::string* Value(const std::string& key) const;
    };
    const TSection* Find(const std::string& name) const;

    std::vector<TSection> FSections;
    TNameIndex FSectionIndex;
};

// One line for the change: "FILE:LINE:COL: removed KEY from [SECTION]",
// with the place the key had in `before` where it had one; for a key
// removed from the section of `form`, also why, when the form has no
// component of the key's name.
std::string DescribeChange(
    const TKeyChange& change, const TLangFileText& before, const vcl::TComponent* form);

} // namespace xktcli
