// What the platform stand-in does per system: the path rules, the running
// program's path, file names as ANSI bytes, and how a write-back replaces
// the file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
// Without the drawing interface, whose charset macros would hide the VCL's
// charset constants that TestSupport.h brings in.
#define NOGDI
#include <windows.h>
// Its name for ReplaceFileA, which would hide vcl::ReplaceFile.
#undef ReplaceFile
#else
#include <unistd.h>
#endif

#include "TestSupport.h"
#include "vcl/IniFiles.h"
#include "vcl/SysFiles.h"
#include "vcl/System.h"

namespace {

using namespace vcl;

TEST(PlatformPathTest, BackslashSlashAndColonEndTheFolderOnEverySystem)
{
    for (char c : { '\\', '/', ':' })
        EXPECT_TRUE(IsPathDelimiter(c)) << c;
    for (char c : { '.', ' ', '|', 'C', '\0' })
        EXPECT_FALSE(IsPathDelimiter(c)) << int(c);
    EXPECT_EQ(ExtractFilePath("C:\\Lang/de\\app.lng"), "C:\\Lang/de\\");
    EXPECT_EQ(ExtractFilePath("C:/Lang/app.lng"), "C:/Lang/");
    EXPECT_EQ(ExtractFilePath("\\\\server\\share\\app.lng"), "\\\\server\\share\\");
    EXPECT_EQ(ExtractFilePath("D:app.lng"), "D:");
}

TEST(PlatformPathTest, OnlyPosixTakesAPathFromTheRootAsAbsolute)
{
#if defined(_WIN32)
    EXPECT_FALSE(IsNativeAbsolutePath("/srv/lang/app.lng"));
#else
    EXPECT_TRUE(IsNativeAbsolutePath("/srv/lang/app.lng"));
#endif
    // The ":\" rule is the callers' on every system.
    for (const char* path :
        { "C:\\Lang\\app.lng", "\\\\server\\share\\app.lng", "lang\\app.lng", "app.lng", "" })
        EXPECT_FALSE(IsNativeAbsolutePath(path)) << path;
}

TEST(PlatformProgramTest, ParamStrZeroIsTheRunningProgramsFullPath)
{
    const std::string exe = ParamStr(0);
#if defined(_WIN32)
    EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;
    EXPECT_EQ(exe.substr(ExtractFilePath(exe).size()), "PlatformTest.exe");
#else
    EXPECT_EQ(exe.substr(0, 1), "/");
    EXPECT_EQ(exe.substr(ExtractFilePath(exe).size()), "PlatformTest");
#endif
    EXPECT_TRUE(FileExists(exe)) << exe;
    EXPECT_EQ(ParamStr(1), "");
}

// Bytes that are not UTF-8 name the same file in every function: on
// Windows they are characters of the ANSI code page, on POSIX just bytes.
TEST(PlatformFileTest, FileNamesAreBytesPassedAsTheyAre)
{
    xkttest::TTempDir dir;
    // Not through std::filesystem::path, which would convert the bytes.
    const std::string path = dir.Path.string() + "/\xC4rger \xC3\x96l.ini";
    EXPECT_FALSE(FileExists(path));
    ASSERT_TRUE(FileCreateEmpty(path));
    EXPECT_TRUE(FileExists(path));
    {
        TIniFile ini(path);
        ini.WriteString("s", "k", "v");
        ini.UpdateFile();
    }
    EXPECT_EQ(TIniFile(path).ReadString("s", "k", ""), "v");
    EXPECT_EQ(xkttest::ReadFile(path), "[s]\r\nk=v\r\n");
    EXPECT_FALSE(FileExists(dir.Path.string()));
}

#if defined(_WIN32)
void SetReadOnly(const std::string& path)
{
    ::SetFileAttributesA(path.c_str(), ::GetFileAttributesA(path.c_str()) | FILE_ATTRIBUTE_READONLY);
}
#else
void SetReadOnly(const std::string& path)
{
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
}
#endif

bool ReadOnlyStopsUs()
{
#if defined(_WIN32)
    return true;
#else
    return ::geteuid() != 0;
#endif
}

TEST(PlatformWriteBackTest, ReadOnlyFileIsRefusedAndDeletionsAloneAreDropped)
{
    if (!ReadOnlyStopsUs())
        GTEST_SKIP() << "runs as root, where a read-only file does not stop a write";
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    const std::string bytes = "[s]\r\nk=1\r\norphan=2\r\n";
    xkttest::WriteFile(path, bytes);
    SetReadOnly(path);

    TIniFile deletions(path);
    deletions.DeleteKey("s", "orphan");
    EXPECT_NO_THROW(deletions.UpdateFile());
    EXPECT_FALSE(deletions.Modified());

    TIniFile writes(path);
    writes.WriteString("s", "k", "2");
    try {
        writes.UpdateFile();
        FAIL() << "written";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path + ": " + std::generic_category().message(EACCES));
    }
    EXPECT_EQ(xkttest::ReadFile(path), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path), {}), 1)
        << "a temporary file stayed";
}

// A large file's replacement is written into room set aside for the old
// size and cut back to what was written: no byte of the old size stays
// behind a shorter file, and a longer one is whole.
TEST(PlatformWriteBackTest, ALargeFileReplacedHoldsExactlyTheNewBytes)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    const std::string large = std::string(6 << 20, 'x') + "\n";
    for (const std::string& bytes : { std::string("[s]\nk=v\n"), large + "[s]\nk=v\n", std::string() }) {
        xkttest::WriteFile(path, large);
        vcl::ReplaceFile(path, [&](vcl::TByteSink& out) {
            out.Write(bytes.substr(0, bytes.size() / 2));
            out.Write(bytes.substr(bytes.size() / 2));
        });
        EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
        EXPECT_TRUE(xkttest::ReadFile(path) == bytes) << bytes.size() << " bytes";
    }
}

TEST(PlatformWriteBackTest, ReplacedFileKeepsItsWindowsAttributes)
{
#if defined(_WIN32)
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    xkttest::WriteFile(path, "[s]\r\nk=1\r\n");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    TIniFile ini(path);
    ini.WriteString("s", "k", "2");
    ini.UpdateFile();
    EXPECT_EQ(xkttest::ReadFile(path), "[s]\r\nk=2\r\n");
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_ARCHIVE) << "the contents changed: " << attributes;
#else
    GTEST_SKIP() << "POSIX files have no Windows attributes; IniFileTest.PermissionBitsKept covers POSIX";
#endif
}

TEST(PlatformReadTest, WindowsDeviceIsNotARegularFile)
{
#if defined(_WIN32)
    try {
        TIniFile ini("NUL");
        FAIL() << "a device was read";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to read NUL: not a regular file");
    }
#else
    GTEST_SKIP() << "device names mean nothing on POSIX; IniFileTest.UnreadableFileRaises reads a FIFO there";
#endif
}

// The write lock (LockFileEx, flock) excludes other handles of the same
// process too, so writers on threads take turns as writers in processes do.
TEST(PlatformLockTest, WritersOnThreadsLoseNoUpdate)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    constexpr int Writers = 8;
    constexpr int Rounds = 25;
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([&, w] {
            for (int r = 0; r < Rounds; ++r) {
                try {
                    WithIniFile(path, [&](TIniFile& ini) {
                        ini.WriteString("w" + std::to_string(w), "k" + std::to_string(r), std::to_string(r));
                    });
                } catch (const Exception&) {
                    ++failures;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    TIniFile ini(path);
    for (int w = 0; w < Writers; ++w)
        for (int r = 0; r < Rounds; ++r)
            EXPECT_EQ(
                ini.ReadString("w" + std::to_string(w), "k" + std::to_string(r), "lost"), std::to_string(r));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path), {}), 1)
        << "a lock or temporary file stayed";
}

} // namespace
