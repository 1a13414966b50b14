#include "SysFiles.h"

#include <atomic>
#include <system_error>

#include "SysFilesNative.h"

namespace vcl {

void RaiseReadError(const std::string& fileName, const std::string& reason)
{
    throw EInOutError("Unable to read " + fileName + ": " + reason);
}

void RaiseWriteError(const std::string& fileName, const std::string& reason)
{
    throw EInOutError("Unable to write to " + fileName + ": " + reason);
}

TFileBytes TReadFile::ReadWhole() const
{
    TFileBytes bytes;
    std::size_t capacity = static_cast<std::size_t>(Stamp().Size);
    bytes.Data = AllocateFileBuffer(capacity);
    bytes.Size = ReadAt(0, bytes.Data.get(), capacity);
    return bytes;
}

TFileBytes ReadFileBytes(const std::string& fileName)
{
    std::unique_ptr<TReadFile> file = TReadFile::Open(fileName);
    return file ? file->ReadWhole() : TFileBytes {};
}

std::string TempFileStem(const std::string& target)
{
    std::size_t folder = native::FolderPartLength(target);
    // A short stem keeps the temporary name within the folder's name limit.
    return target.substr(0, folder) + "." + target.substr(folder, 64) + ".tmp";
}

namespace {

// A temporary file name part that no other writer of this process uses,
// also on other threads.
std::string UniqueSuffix()
{
    static std::atomic<unsigned> counter = 0;
    return std::to_string(native::CurrentProcessId()) + "-" + std::to_string(++counter);
}

// Buffers small pieces; large ones, such as unchanged sections, pass
// straight to the file without a copy.
class TFileSink final : public TByteSink {
public:
    explicit TFileSink(std::intptr_t file)
        : FFile(file)
    {
        FBuffer.reserve(BufferSize);
    }

    void Write(std::string_view bytes) override
    {
        if (FBuffer.size() + bytes.size() > BufferSize)
            Flush();
        if (bytes.size() >= BufferSize)
            native::WriteAll(FFile, bytes);
        else
            FBuffer.append(bytes);
    }

    void Flush()
    {
        native::WriteAll(FFile, FBuffer);
        FBuffer.clear();
    }

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    std::intptr_t FFile;
    std::string FBuffer;
};

// The new file until it is renamed over the old one; removed if it is not.
class TTempFile {
public:
    TTempFile(const std::string& target, const native::TKeptAttributes& kept)
    {
        const std::string stem = TempFileStem(target);
        for (int attempt = 0;; ++attempt) {
            std::string path = stem + UniqueSuffix();
            if (std::optional<std::intptr_t> file = native::CreateNewFile(path, kept)) {
                FPath = std::move(path);
                FFile = *file;
                return;
            }
            if (attempt == 100)
                throw std::system_error(std::make_error_code(std::errc::file_exists));
        }
    }
    ~TTempFile()
    {
        if (FOpen)
            native::CloseQuietly(FFile);
        if (!FRenamed)
            native::RemoveQuietly(FPath);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    void Fill(const TProduceBytes& produce)
    {
        TFileSink sink(FFile);
        produce(sink);
        sink.Flush();
        native::SyncFile(FFile);
        FOpen = false;
        native::CloseFile(FFile);
    }

    void RenameOver(const std::string& target)
    {
        native::RenameOver(FPath, target);
        FRenamed = true;
    }

private:
    std::string FPath;
    std::intptr_t FFile = 0;
    bool FOpen = true;
    bool FRenamed = false;
};

} // namespace

void ReplaceFile(const std::string& fileName, const TProduceBytes& produce)
{
    if (fileName.empty())
        RaiseWriteError("an unnamed file", "the file name is empty");
    try {
        const std::string target = native::WriteTarget(fileName);
        TTempFile temp(target, native::InspectTarget(target));
        temp.Fill(produce);
        temp.RenameOver(target);
        native::SyncFolderOf(target);
    } catch (const std::system_error& e) {
        RaiseWriteError(fileName, e.code().message());
    }
}

void ReplaceFile(const std::string& fileName, std::string_view bytes)
{
    ReplaceFile(fileName, [bytes](TByteSink& out) { out.Write(bytes); });
}

} // namespace vcl
