// What an operation of the component changed in a language file, so that no
// change the tool causes goes unreported. The file is read once before the
// operation; after it, only a file that may have changed is read again, and
// only the sections whose lines differ are compared key by key, through the
// INI accessor, as the component reads them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LangFileText.h"
#include "NameIndex.h"
#include "vcl/Classes.h"
#include "vcl/IniFiles.h"

namespace xktcli {

struct TKeyChange {
    std::string Section;
    std::string Key;
    std::optional<std::string> Before; // absent: the key was added
    std::optional<std::string> After; // absent: the key was removed
    TTextPlace Place; // of the key in the file before; line 0 when it had none
};

// A language file's text with where each section's lines stand, and what
// tells whether the file was written since.
class TLangFileState {
public:
    // Reads the file once; a missing file is empty. EInputError when it
    // cannot be read and where TTextLines raises it.
    static TLangFileState Read(const std::string& path, const std::string& fileName);

    // The file as it is now, read again, when it may differ from this
    // state; none when it cannot have changed or its text is the same.
    std::optional<TLangFileState> ReadIfChanged() const;

    const std::string& Text() const { return FText; }
    // The section names in file order, each once in its first spelling, as
    // the accessor lists them.
    std::vector<std::string> SectionNames() const;

    // Changes from this state to `later`, with the values as `ini` (opened
    // on this state's file before it changed) and `laterIni` read them: per
    // section in file order, removed and changed keys in this state's
    // order, then added ones.
    std::vector<TKeyChange> ChangesTo(
        const TLangFileState& later, const vcl::TIniFile& ini, const vcl::TIniFile& laterIni) const;
    // Sections of both states that stand elsewhere in `later`, relative to
    // the others (erasing a section and writing it again puts it last).
    std::vector<std::string> MovedSections(const TLangFileState& later) const;

private:
    struct TStamp {
        bool Exists = false;
        std::uintmax_t Size = 0;
        std::filesystem::file_time_type WriteTime;
        bool operator==(const TStamp&) const = default;
    };
    struct TSpan {
        std::string Name;
        std::size_t Begin = 0; // of the lines after the header
        std::size_t End = 0; // where the next header starts
        int Line = 0; // of the first line after the header
    };
    static TStamp StampOf(const std::string& path);
    std::string_view Body(const TSpan& span) const;
    const TSpan* Find(std::string_view name) const;
    void AddChangesOf(const TSpan& span, const TLangFileState& later, const vcl::TIniFile& ini,
        const vcl::TIniFile& laterIni, std::vector<TKeyChange>& changes) const;

    std::string FPath;
    std::string FFileName;
    std::string FText;
    TStamp FStamp;
    bool FRacy = false; // written so recently that a later write may keep the stamp
    std::vector<TSpan> FSpans; // first sections of each name, "" (the lines before any header) left out
    TNameIndex FSpanIndex; // into FSpans
};

// How a change line reads: made ("removed KEY from [SECTION]"), or not made
// because the user's file was left as it is ("would delete KEY from
// [SECTION]"), then the note for a deletion not made.
struct TChangeWording {
    bool Made = true;
    std::string DeletionNote = {};
};

// One line for the change: "FILE:LINE:COL: removed KEY from [SECTION]"; for
// a key removed from a form section of `form`, also why: the form has no
// component of the key's name, or the component shows no text for it.
std::string DescribeChange(const TKeyChange& change, const std::string& fileName, const vcl::TComponent* form,
    const TChangeWording& wording = {});

// True for the resource-string section of the form named `form`, in any language.
bool IsResStringSectionOf(const std::string& section, const std::string& form);

} // namespace xktcli
