#include "LangFileChanges.h"

#include <fstream>
#include <vector>

#include "Errors.h"
#include "langfile/LangFile.h"
#include "vcl/SysFiles.h"

namespace xktcli {

namespace {

// A run's headers that name a language first, written as its lines.
template <class F>
TLineRun WriteLanguageHeaders(std::string_view headers, const std::string& fileName, F&& write)
{
    TLineRun lines;
    for (TTextLines line(headers, fileName); line.Next();)
        lines.Add(headers.substr(line.Begin(), line.End() - line.Begin()));
    write(headers);
    return lines;
}

// A working copy of a language file, which nobody else reads: written
// plainly, not replaced safely. Its text follows the byte-order mark.
class TScratchFile {
public:
    TScratchFile(const std::string& path, std::string_view mark)
        : FPath(path)
        , FOut(path, std::ios::binary | std::ios::trunc)
    {
        FOut << mark;
    }
    void operator()(std::string_view bytes)
    {
        FOut.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        FSize += bytes.size();
    }
    // Of the text written.
    std::size_t Size() const { return FSize; }
    void Close()
    {
        FOut.close();
        if (!FOut)
            throw EInputError(FPath, "cannot write a working copy of the language file");
    }

private:
    std::string FPath;
    std::ofstream FOut;
    std::size_t FSize = 0;
};

} // namespace

// Only a rename of a new file over a working copy changes it, which its
// stamp tells.
void TLangFileState::ReadFrom(const std::string& path)
{
    FPath = path;
    FStamp = StampOf(path);
    FRacy = false;
    FSource = std::make_shared<const TLangFileSource>(path, FFileName);
}

// The outline takes this state's record of the sections over, each moved to
// where it stands in the outline, so that the record is not held twice.
std::optional<TLangFileState> TLangFileState::WriteOutline(
    const std::string& path, const std::function<bool(std::string_view)>& keep) &&
{
    if (FSource && FSource->IsUtf16())
        return std::nullopt;
    const TLangFileState read = TakeSource();
    TLangFileState outline;
    outline.FPath = path;
    outline.FFileName = FFileName;
    outline.FText = std::move(FText);
    outline.FText.AccessorHeaders.reset(); // of the user's file, not of the outline
    outline.FNameIndex = std::move(FNameIndex);
    TScannedText& text = outline.FText;
    TScratchFile write(path, read.FSource ? read.FSource->Mark() : std::string_view());
    if (read.FSource)
        write(read.Text(0, text.Blocks.empty() ? text.Size : text.Blocks.front().HeaderStart));
    // The languages of the headers written: of a run's headers after its
    // first, those that name a language first are written, as its lines,
    // from those it keeps or read again from the file.
    langfile::TLanguagesOfSections languages;
    auto namesLanguage = [&](std::string_view name) {
        const int known = languages.Found().Count();
        languages.Add(std::string(name));
        return languages.Found().Count() != known;
    };
    // Each block's end in the file is where the next one's header stood there.
    for (std::size_t i = 0; i < text.Blocks.size(); ++i) {
        TScannedBlock& block = text.Blocks[i];
        const std::size_t headerStart = write.Size();
        write(text.Header(block));
        if (!text.RunHeadersKept)
            namesLanguage(text.Name(block));
        if (block.Run && text.RunHeadersKept) {
            block.Body = WriteLanguageHeaders(text.LanguageHeaders(block), FFileName, write);
        } else if (block.Run) {
            TLineRun lines;
            const std::size_t bodyStart = block.BodyStart();
            AnyHeaderIn(read.Reader(), text.Size, bodyStart, text.End(i) - bodyStart, FFileName,
                [&](std::string_view header, std::string_view name) {
                    if (namesLanguage(name)) {
                        write(header);
                        lines.Add(header);
                    }
                    return false;
                });
            block.Body = lines;
        } else if (keep(text.Name(block)))
            write(read.BodyText(text, i));
        else
            block.Body = {};
        block.HeaderStart = headerStart;
    }
    text.Size = write.Size();
    text.RunsHashed = true;
    write.Close();
    outline.ReadFrom(path);
    return outline;
}

// The copy takes this state's record over as it is: every line stands
// where it stood.
std::optional<TLangFileState> TLangFileState::WriteCopy(const std::string& path) &&
{
    if (FSource && FSource->IsUtf16())
        return std::nullopt;
    const TLangFileState read = TakeSource();
    TLangFileState copy = std::move(*this);
    *this = TLangFileState();
    TScratchFile write(path, read.FSource ? read.FSource->Mark() : std::string_view());
    std::vector<char> buffer(vcl::IniReadBufferSize);
    while (read.FSource && write.Size() < copy.FText.Size) {
        const std::size_t n = read.FSource->Read(write.Size(), buffer.data(), buffer.size());
        if (n == 0)
            break;
        write({ buffer.data(), n });
    }
    write.Close();
    if (write.Size() != copy.FText.Size)
        throw EInputError(copy.FFileName, "the language file changed while it was read");
    copy.ReadFrom(path);
    return copy;
}

// A state of no sections that reads this one's file.
TLangFileState TLangFileState::TakeSource()
{
    TLangFileState reader;
    reader.FSource = std::move(FSource);
    return reader;
}

} // namespace xktcli
