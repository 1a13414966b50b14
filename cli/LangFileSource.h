// The text of a language file for readers that go through it in pieces:
// read from the file held open where the system lets a file held open be
// replaced by a rename; else, and for a UTF-16 file, which is converted,
// held whole.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vcl/SysFiles.h"

namespace xktcli {

class TLangFileSource {
public:
    // A missing file has no text. EInputError when it cannot be opened.
    TLangFileSource(const std::string& path, const std::string& fileName);

    bool Exists() const { return FExists; }
    // Of the text, without a byte-order mark.
    std::size_t Size() const { return FSize; }
    bool IsUtf16() const { return FUtf16; }
    // A UTF-8 byte-order mark before the text, or empty.
    std::string_view Mark() const { return FMark; }
    // The stamp of the file read from, taken when it was opened, before
    // any of its text was read; none where the text is held.
    const std::optional<vcl::TReadFile::TStamp>& HeldStamp() const { return FHeldStamp; }
    // False once the file read from has been written in place since it was
    // opened, which leaves its text as read unknown.
    bool IsAsRead() const;
    // Reads up to `size` bytes of the text at `offset`; fewer only where it
    // ends. EInputError when the file cannot be read.
    std::size_t Read(std::size_t offset, char* into, std::size_t size) const;

private:
    std::size_t ReadFile(std::uint64_t offset, char* into, std::size_t size) const;

    std::string FFileName;
    std::unique_ptr<vcl::TReadFile> FFile;
    std::optional<vcl::TReadFile::TStamp> FHeldStamp;
    std::string FText;
    std::size_t FSize = 0;
    std::string_view FMark;
    bool FUtf16 = false;
    bool FExists = false;
};

} // namespace xktcli
