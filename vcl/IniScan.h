// Finding the sections of a file read through a buffer, without holding
// the file: only the header lines are kept, with where they stand. A large
// file is scanned in stretches, each on a thread of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IniText.h"
#include "SysFiles.h"

namespace vcl {

// What an accessor that took offered headers (TOfferedIniHeaders) wrote
// back from them: the stamp of the file its last write-back made, taken
// under the writers' lock just after the rename, and the names of the
// sections its write-backs wrote anew (changed, erased or added); every
// other section it copied byte for byte from the file the headers were
// found in.
struct TIniWriteBacks {
    std::optional<TReadFile::TStamp> Written;
    std::vector<std::string> SectionsWrittenAnew;
};

// The header lines of a stretch of a file, one after another, each after
// its line's offset in the text and its length (4 bytes each, in the
// machine's order: a file holds at most IniMaxFileSize bytes).
struct TScannedHeaders {
    std::string Store;
    std::size_t Count = 0;
    // The headers were too large a part of the stretch to keep apart from
    // the text, and the scan stopped: the file is better read whole.
    bool Dense = false;
    TLineBreak FirstBreak = TLineBreak::None; // the one that ends the stretch's first line
    std::size_t End = 0; // where the stretch ends in the text
    // Of headers offered: where the accessor that took them records its write-backs.
    std::shared_ptr<TIniWriteBacks> WriteBacks;
};

struct TStoredHeader {
    std::size_t LineStart; // in the text
    std::string_view Line; // with its break
    std::size_t Next; // the next header's place in the store
};

void StoreHeader(std::string& store, std::size_t lineStart, std::string_view line);
// The header stored at `at`.
TStoredHeader StoredHeaderAt(std::string_view store, std::size_t at);

// How many threads a text of `textSize` bytes is scanned on: one per
// IniScanRangeSize, but no more than the process has cores to run on (a
// scan that gives each thread one stretch cuts the text into as many).
std::size_t IniScanStretches(std::size_t textSize);

// "Unable to read FILE: a line is longer than ..."
[[noreturn]] void RaiseIniLineTooLong(const std::string& fileName);

// The headers of the text of `file` that follows a BOM of `prefix` bytes,
// `textSize` bytes long, in file order: one TScannedHeaders per stretch of
// about IniScanRangeSize, the stretches shared out among IniScanStretches
// threads as each gets free; once one stretch is dense, every other stops
// too. EInOutError for a line longer than IniMaxLineLength (the first in
// the file).
// Where the file's text is the one a scan offered (TOfferedIniHeaders)
// was made of, that scan's headers, as one stretch, in place of a scan.
std::vector<TScannedHeaders> ScanFileHeaders(const TReadFile& file, std::size_t prefix, std::size_t textSize);

// Stored headers take more than a quarter of what was read, and this much
// besides for a stretch that begins with a few: the file is better read whole.
constexpr std::size_t DenseHeaderSlack = std::size_t(64) << 10;
bool AreDenseHeaders(std::size_t stored, std::size_t read);

// The headers of a file's text, every one as StoreHeader keeps it, found
// by another reader of the file that read it whole line by line (its End
// the text's size), offered while this object lives to the next
// ScanFileHeaders of a file of that name, which takes them where the file
// it reads has the same stamp (which file, its size, its time of last
// writing) and byte-order mark as the file they were found in: the file is
// then read once by both readers. Taken once; one offer at a time.
class TOfferedIniHeaders {
public:
    // `prefix`: the length of the byte-order mark before the text.
    TOfferedIniHeaders(
        std::string fileName, const TReadFile::TStamp& stamp, std::size_t prefix, TScannedHeaders headers);
    ~TOfferedIniHeaders();
    TOfferedIniHeaders(const TOfferedIniHeaders&) = delete;
    TOfferedIniHeaders& operator=(const TOfferedIniHeaders&) = delete;

    // What the accessor that took them wrote back so far, and later on;
    // empty while none did.
    std::shared_ptr<const TIniWriteBacks> WriteBacks() const { return FWriteBacks; }

private:
    std::shared_ptr<TIniWriteBacks> FWriteBacks = std::make_shared<TIniWriteBacks>();
};

} // namespace vcl
