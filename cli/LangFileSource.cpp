/*
 * Serves a language file's text by offset from one of two stores that the constructor picks: the
 * open file, or a string holding all of it. A non-null FFile tells the later calls to use the
 * file. Offsets count from after any byte-order mark in both.
 */
#include "LangFileSource.h"

#include <algorithm>
#include <cstring>

#include "Errors.h"
#include "LangFileText.h"
#include "vcl/IniText.h"

namespace xktcli {

TLangFileSource::TLangFileSource(const std::string& path, const std::string& fileName)
    : FFileName(fileName)
{
    try {
        FFile = vcl::TReadFile::Open(path);
    } catch (const vcl::EInOutError&) {
        throw EInputError(fileName, "cannot open the language file");
    }
    if (!FFile)
        return;
    FExists = true;
    const vcl::TReadFile::TStamp stamp = FFile->Stamp();
    char start[4];
    const std::string_view bytes(start, ReadFile(0, start, sizeof start));
    FUtf16 = !vcl::Utf16Mark(bytes).empty();
    if (bytes.starts_with(vcl::Utf8Bom))
        FMark = vcl::Utf8Bom;
    if (FUtf16 || !vcl::CanReplaceOpenFiles()) {
        // Read() and IsAsRead() take a null FFile to mean that the text is in FText.
        FFile.reset();
        FText = ReadLangFileTextBytes(path, fileName);
        FSize = FText.size();
    } else {
        FHeldStamp = stamp;
        const std::size_t size = static_cast<std::size_t>(stamp.Size);
        // A 10-byte file with a 3-byte mark gives 7; the min keeps the unsigned subtraction from
        // wrapping.
        FSize = size - std::min(size, FMark.size());
    }
}

bool TLangFileSource::IsAsRead() const
{
    try {
        return !FFile || FFile->Stamp() == *FHeldStamp;
    } catch (const vcl::EInOutError&) {
        return false;
    }
}

std::size_t TLangFileSource::Read(std::size_t offset, char* into, std::size_t size) const
{
    if (FFile)
        return ReadFile(FMark.size() + offset, into, size);
    // substr throws past the end, so the offset is clamped and such a read returns 0.
    const std::string_view text = std::string_view(FText).substr(std::min(offset, FText.size()), size);
    std::memcpy(into, text.data(), text.size());
    return text.size();
}

std::size_t TLangFileSource::ReadFile(std::uint64_t offset, char* into, std::size_t size) const
{
    try {
        return FFile->ReadAt(offset, into, size);
    } catch (const vcl::EInOutError&) {
        throw EInputError(FFileName, "cannot read the language file");
    }
}

} // namespace xktcli
