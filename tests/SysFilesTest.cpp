// The system-file layer on POSIX: what replacing a file keeps, what it
// writes through, what it refuses, its temporary and lock names, and the
// bound on waiting for another writer's lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "TestSupport.h"
#include "vcl/FormFiles.h"
#include "vcl/IniFiles.h"
#include "vcl/IniScan.h"
#include "vcl/SysFiles.h"

namespace {

using xkttest::FolderEntries;
using xkttest::ReadFile;
using xkttest::WriteFile;

struct stat StatOf(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string Attribute(const std::string& path, const char* name)
{
    char value[256];
    ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none: ") + std::strerror(errno) + ">" : std::string(value, std::size_t(n));
}

// An access ACL in the kernel's xattr form: owner rw, user 1234 r, group r, mask r, others none.
std::string AccessAcl()
{
    struct TEntry {
        std::uint16_t Tag, Perm;
        std::uint32_t Id;
    };
    const TEntry entries[] = { { 0x01, 6, 0xFFFFFFFF }, { 0x02, 4, 1234 }, { 0x04, 4, 0xFFFFFFFF },
        { 0x10, 4, 0xFFFFFFFF }, { 0x20, 0, 0xFFFFFFFF } };
    std::string blob(4, '\0');
    blob[0] = 2; // version
    for (const TEntry& e : entries)
        blob.append(reinterpret_cast<const char*>(&e), sizeof e);
    return blob;
}

class SysFilesTest : public testing::Test {
protected:
    std::string Path(const std::string& name = "lang.ini") const { return Dir.File(name); }

    xkttest::TTempDir Dir;
};

// A FIFO, named or reached through a link (as /dev/stdout leads to a pipe
// by a link that no path resolves), gets the bytes and stays what it was.
TEST_F(SysFilesTest, FifoIsWrittenThroughNotReplaced)
{
    const std::string fifo = Path("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string pipeLink = Path("stdout");
    ASSERT_EQ(::symlink(("/proc/self/fd/" + std::to_string(pipeEnds[1])).c_str(), pipeLink.c_str()), 0);
    const std::string fifoLink = Path("fifo-link");
    ASSERT_EQ(::symlink(fifo.c_str(), fifoLink.c_str()), 0);
    for (const std::string& target : { fifo, fifoLink }) {
        std::string received;
        std::thread reader([&] { received = ReadFile(fifo); });
        vcl::ReplaceFile(target, "[s]\nk=v\n");
        reader.join();
        EXPECT_EQ(received, "[s]\nk=v\n") << target;
    }
    vcl::ReplaceFile(pipeLink, "through the pipe");
    ::close(pipeEnds[1]);
    char got[64] = {};
    EXPECT_EQ(::read(pipeEnds[0], got, sizeof got), 16);
    ::close(pipeEnds[0]);
    EXPECT_STREQ(got, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
    EXPECT_EQ(FolderEntries(Dir.Path), (std::vector<std::string> { "fifo-link", "out.fifo", "stdout" }));
}

// A symbolic link planted where an older writer put its temporary file
// leads nowhere now: the temporary is made exclusively, under a fresh name.
TEST_F(SysFilesTest, FormFileSaveIgnoresALinkPlantedAtTheOldTemporaryName)
{
    const std::string victim = Path("victim.txt");
    WriteFile(victim, "secret\n");
    ::chmod(victim.c_str(), 0600);
    const std::string out = Path("Form.dfm");
    ASSERT_EQ(::symlink(victim.c_str(), (out + ".new~").c_str()), 0);
    std::unique_ptr<vcl::TFormFile> form
        = vcl::TFormFile::Parse("object F: TForm\n  Caption = 'x'\nend\n", out);
    form->SaveToFile(out);
    EXPECT_EQ(ReadFile(victim), "secret\n");
    EXPECT_EQ(ReadFile(out), "object F: TForm\n  Caption = 'x'\nend\n");
}

// What `apply -o` writes goes to the file a link leads to, the link
// staying, and into a device, which stays a device: `-o /dev/null` run as
// root must not leave a regular file in place of the system's null device.
// A link that leads nowhere is refused, not replaced by a file.
TEST_F(SysFilesTest, FormFileSaveWritesThroughLinksAndDevices)
{
    const std::string text = "object F: TForm\n  Caption = 'x'\nend\n";
    std::unique_ptr<vcl::TFormFile> form = vcl::TFormFile::Parse(text, Path("Form.dfm"));
    const std::string target = Path("target.dfm");
    WriteFile(target, "old\n");
    const std::string link = Path("link.dfm");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    form->SaveToFile(link);
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ(ReadFile(target), text);

    const std::string dangling = Path("dangling.dfm");
    ASSERT_EQ(::symlink(Path("nowhere.dfm").c_str(), dangling.c_str()), 0);
    EXPECT_THROW(form->SaveToFile(dangling), vcl::EFormFileError);
    EXPECT_TRUE(S_ISLNK(StatOf(dangling).st_mode));

    const std::string null = Path("null");
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
    const std::string nullLink = Path("null-link");
    ASSERT_EQ(::symlink(null.c_str(), nullLink.c_str()), 0);
    for (const std::string& out : { null, nullLink }) {
        form->SaveToFile(out);
        EXPECT_TRUE(S_ISCHR(StatOf(null).st_mode)) << out;
    }
    EXPECT_EQ(FolderEntries(Dir.Path),
        (std::vector<std::string> { "dangling.dfm", "link.dfm", "null", "null-link", "target.dfm" }));
}

// Every mode bit (set-user-ID and set-group-ID too), owner and group,
// extended attributes and the ACL stay as they were.
TEST_F(SysFilesTest, ReplacedFileKeepsModeOwnerAttributesAndAcl)
{
    const std::string path = Path();
    WriteFile(path, "[s]\nk=v\n");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), 06640), 0);
    if (::setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "the scratch folder's file system has no extended attributes: "
                     << std::strerror(errno);
    const std::string acl = AccessAcl();
    ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
        << std::strerror(errno);
    const struct stat before = StatOf(path);

    vcl::WithIniFile(path, [](vcl::TIniFile& ini) { ini.WriteString("s", "k", "changed"); });

    const struct stat after = StatOf(path);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Attribute(path, "user.note"), "kept");
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
    EXPECT_EQ(ReadFile(path), "[s]\nk=changed\n");
}

TEST_F(SysFilesTest, FileWithSeveralHardLinksIsRefusedAndLeftAlone)
{
    const std::string path = Path();
    WriteFile(path, "[s]\nk=v\n");
    ASSERT_EQ(::link(path.c_str(), Path("other.ini").c_str()), 0);
    try {
        vcl::WithIniFile(path, [](vcl::TIniFile& ini) { ini.WriteString("s", "k", "changed"); });
        FAIL() << "a file with two links was replaced";
    } catch (const vcl::EIniFileException& e) {
        EXPECT_EQ(e.Message(),
            "Unable to write to " + path
                + ": the file has 2 hard links, which replacing it would separate; write to a copy of it "
                  "instead");
    }
    EXPECT_EQ(StatOf(path).st_nlink, 2u);
    EXPECT_EQ(ReadFile(Path("other.ini")), "[s]\nk=v\n");
    EXPECT_EQ(FolderEntries(Dir.Path), (std::vector<std::string> { "lang.ini", "other.ini" }));
}

// A dead writer's temporary goes; files that only look alike stay: a
// user's note, and the temporary of another file whose name shares the
// first 64 bytes and more, whose writer is dead too.
TEST_F(SysFilesTest, CleanUpRemovesOnlyThisFilesDeadTemporaries)
{
    for (const std::string& name : { std::string("lang.ini"), std::string(70, 'n') + ".ini" }) {
        xkttest::TTempDir dir;
        const std::string path = dir.File(name);
        WriteFile(path, "[s]\nk=v\n");
        const std::string dead = dir.File("." + name + ".4242-7.xkt-new");
        const std::string otherDead = dir.File("." + name + "2.4242-7.xkt-new");
        const std::string note = dir.File("." + name + ".tmp-notes.txt");
        for (const std::string& f : { dead, otherDead, note })
            WriteFile(f, "x");
        WriteFile(path + ".lock", ""); // as a killed writer leaves it
        vcl::WithIniFile(path, [](vcl::TIniFile& ini) { ini.WriteString("s", "k", "changed"); });
        EXPECT_FALSE(std::filesystem::exists(dead)) << name;
        EXPECT_TRUE(std::filesystem::exists(otherDead)) << name;
        EXPECT_TRUE(std::filesystem::exists(note)) << name;
        EXPECT_EQ(ReadFile(path), "[s]\nk=changed\n") << name;
    }
}

// Names up to the system's limit can be written: the lock and temporary
// names are shortened with a hash where the name leaves no room.
TEST_F(SysFilesTest, LongestFileNamesCanBeWritten)
{
    for (std::size_t length : { 224, 225, 250, 251, 255 }) {
        xkttest::TTempDir dir;
        const std::string name = std::string(length - 4, 'x') + ".ini";
        const std::string path = dir.File(name);
        WriteFile(path, "[s]\nk=v\n");
        vcl::WithIniFile(path, [](vcl::TIniFile& ini) { ini.WriteString("s", "k", "changed"); });
        EXPECT_EQ(ReadFile(path), "[s]\nk=changed\n") << length;
        EXPECT_EQ(FolderEntries(dir.Path), std::vector<std::string> { name }) << length;
    }
}

TEST_F(SysFilesTest, WaitForAnotherWritersLockIsBoundedAndNamesTheHolder)
{
    const std::string path = Path();
    WriteFile(path, "[s]\nk=v\n");
    const auto oldWait = vcl::WriteLockWait();
    vcl::SetWriteLockWait(std::chrono::milliseconds(200));
    {
        vcl::TWriteLock held(path);
        vcl::TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("s", "k", ""), "v") << "readers do not wait";
        ini.WriteString("s", "k", "changed");
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "wrote while another writer held the lock";
        } catch (const vcl::EIniFileException& e) {
            EXPECT_EQ(e.Message(),
                "Unable to write to " + path + ": " + path + ".lock is held by process "
                    + std::to_string(::getpid()) + "; gave up waiting after 200 ms");
        }
    }
    vcl::SetWriteLockWait(oldWait);
    EXPECT_EQ(ReadFile(path), "[s]\nk=v\n");
}

} // namespace

namespace {

// Runs `write` in a child process set up as the tool is; its exit status.
int StatusOfChild(const std::function<void()>& write)
{
    pid_t child = ::fork();
    if (child == 0) {
        vcl::EndWritesCleanlyOnSignals("test");
        write();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

// A write cut by SIGINT or SIGTERM, or one past the file-size limit
// (SIGXFSZ, which would kill the program), leaves the old file, no
// temporary, and exit status 2 (the limit: the error the tool reports).
TEST_F(SysFilesTest, SignalsDuringAWriteLeaveTheOldFileAndExitStatus2)
{
    struct TCase {
        const char* Name;
        std::function<void(vcl::TByteSink&)> Produce;
    };
    const TCase cases[] = {
        { "SIGINT",
            [](vcl::TByteSink& out) {
                out.Write("[s]\n");
                ::raise(SIGINT);
            } },
        { "SIGTERM",
            [](vcl::TByteSink& out) {
                out.Write("[s]\n");
                ::raise(SIGTERM);
            } },
        { "SIGXFSZ",
            [](vcl::TByteSink& out) {
                rlimit limit { 4096, 4096 };
                ::setrlimit(RLIMIT_FSIZE, &limit);
                out.Write(std::string(100000, 'x'));
            } },
    };
    for (const TCase& c : cases) {
        const std::string path = Path();
        WriteFile(path, "[s]\nk=v\n");
        const int status = StatusOfChild([&] {
            try {
                vcl::ReplaceFile(path, c.Produce);
            } catch (const vcl::EInOutError& e) {
                ::_exit(e.Reason() == std::generic_category().message(EFBIG) ? 2 : 3);
            }
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.Name << ": status " << status;
        EXPECT_EQ(ReadFile(path), "[s]\nk=v\n") << c.Name;
        EXPECT_EQ(FolderEntries(Dir.Path), std::vector<std::string> { "lang.ini" }) << c.Name;
    }
}

// A process limited to one core (as `taskset -c 0` limits it) scans on one
// thread, however many cores the machine has.
TEST(UsableCoresTest, TheAffinityBoundsTheCoresAndTheScanThreads)
{
    std::size_t cores = 0;
    std::size_t stretches = 0;
    std::thread limited([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        ASSERT_EQ(::sched_getaffinity(0, sizeof one, &one), 0);
        int first = 0;
        while (!CPU_ISSET(first, &one))
            ++first;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        cores = vcl::UsableCores();
        stretches = vcl::IniScanStretches(64 * vcl::IniScanRangeSize);
    });
    limited.join();
    EXPECT_EQ(cores, 1u);
    EXPECT_EQ(stretches, 1u);
}

// With fewer threads than stretches each thread takes the next stretch
// nobody has taken: a file of four stretches read on one thread (as under
// `taskset -c 0`) and on as many as the machine gives has every section, in
// file order, with its entries.
TEST_F(SysFilesTest, FewerThreadsThanStretchesReadEveryStretchInOrder)
{
    const std::string filler = ";" + std::string(1021, 'c') + "\r\n";
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; text.size() < 7 * vcl::IniScanRangeSize / 2; ++i) {
        expected.push_back("s" + std::to_string(i));
        text += "[s" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
        for (int line = 0; line < 1000; ++line)
            text += filler;
    }
    const std::string path = (Dir.Path / "lang.ini").string();
    WriteFile(path, text);
    auto readAll = [&] {
        vcl::TIniFile ini(path);
        vcl::TStringList sections;
        ini.ReadSections(sections);
        std::vector<std::string> names;
        for (int i = 0; i < sections.Count(); ++i) {
            names.push_back(sections[i]);
            EXPECT_EQ(ini.ReadString(sections[i], "k", ""), sections[i].substr(1));
        }
        return names;
    };
    std::vector<std::string> onOne;
    std::thread limited([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        ASSERT_EQ(vcl::IniScanStretches(text.size()), 1u);
        onOne = readAll();
    });
    limited.join();
    EXPECT_EQ(onOne, expected);
    EXPECT_EQ(readAll(), expected);
}
