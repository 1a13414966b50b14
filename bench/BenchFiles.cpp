/*
 * Reads and writes plain files, in two groups that treat failure differently. ReadWholeFile,
 * StreamRange and ReadFileText return what they could read, down to nothing, while the durable
 * replacements raise an exception. Both replacements fill a temporary file beside the target
 * through WriteAllTo and finish in SyncAndRename, with TFd closing the descriptors on each way
 * out. ReadWholeFile and SplitLines give out views, which are valid only as long as the bytes
 * behind them.
 */
#include "BenchFiles.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xktbench {

namespace {

class TFd {
public:
    TFd(const std::string& path, int flags, mode_t mode = 0)
        : FFd(::open(path.c_str(), flags | O_CLOEXEC, mode))
    {
        if (FFd < 0)
            throw std::runtime_error("cannot open " + path);
    }
    ~TFd() { ::close(FFd); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

void WriteAllTo(int fd, const char* data, std::size_t size, const std::string& path)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            throw std::runtime_error("cannot write " + path);
        done += static_cast<std::size_t>(n);
    }
}

// The order matters: the data is flushed before the rename, so that the name can't come to stand
// for a half-written file after a crash, and the folder is flushed last, because the rename is a
// change to it.
void SyncAndRename(int fd, const std::string& temp, const std::string& path)
{
    if (::fsync(fd) != 0)
        throw std::runtime_error("cannot flush " + temp);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temp);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    TFd dir(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    if (::fsync(dir.Get()) != 0)
        throw std::runtime_error("cannot flush the folder of " + path);
}

} // namespace

std::string_view ReadWholeFile(const std::string& path, std::vector<char>& buffer)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::size_t done = 0;
    struct stat st { };
    if (::fstat(fd, &st) == 0) {
        buffer.resize(static_cast<std::size_t>(st.st_size));
        while (done < buffer.size()) {
            ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    // The view points into `buffer`, so it ends with the next resize, and it covers fewer bytes
    // than the file's size if a read stopped early.
    return { buffer.data(), done };
}

void SplitLines(std::string_view text, std::vector<std::string_view>& lines)
{
    lines.clear();
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf ? lf : end;
        // The test `stop > p` keeps an empty line from looking at the byte before it. The text a,
        // CR, LF, LF, b gives a, an empty line and b.
        const char* contentEnd = stop > p && stop[-1] == '\r' ? stop - 1 : stop;
        lines.emplace_back(p, static_cast<std::size_t>(contentEnd - p));
        p = lf ? lf + 1 : end;
    }
}

// A result below end - offset means that the file ended early or a read failed. `buffer` sets the
// size of each read and must not be empty.
std::size_t StreamRange(int fd, std::size_t offset, std::size_t end, std::vector<char>& buffer)
{
    std::size_t done = 0;
    while (offset + done < end) {
        const std::size_t want = std::min(buffer.size(), end - offset - done);
        const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset + done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ReplaceFileDurably(const std::string& path, std::string_view bytes)
{
    const std::string temp = path + ".restore";
    TFd out(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    WriteAllTo(out.Get(), bytes.data(), bytes.size(), temp);
    SyncAndRename(out.Get(), temp, path);
}

void CopyOverItselfDurably(const std::string& path, std::size_t bufferSize)
{
    const std::string temp = path + ".copy";
    TFd in(path, O_RDONLY);
    TFd out(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(bufferSize);
    // `bufferSize` must be above zero, since a read that returns 0 is taken for the end of the
    // file.
    for (ssize_t n; (n = ::read(in.Get(), buffer.data(), buffer.size())) != 0;) {
        if (n < 0)
            throw std::runtime_error("cannot read " + path);
        WriteAllTo(out.Get(), buffer.data(), static_cast<std::size_t>(n), temp);
    }
    SyncAndRename(out.Get(), temp, path);
}

} // namespace xktbench
