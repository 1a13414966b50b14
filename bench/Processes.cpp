/*
 * Measures a program through two processes: RunProcess spawns a copy of the benchmark, and
 * RunMeasuredChild, in that copy, forks and executes the program. The copy returns its figures as
 * one line on standard output, which RunProcess has tied to a pipe. The fields printed there must
 * match those scanned here in order and number.
 */
#include "Processes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace xktbench {

namespace {

// The pointers borrow the strings of `args`, which must outlive the result; the closing null marks
// the end for exec.
std::vector<char*> ArgvOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// The bytes a process got from read calls (rchar of /proc/PID/io).
std::size_t ReadCharacters(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string field;
    for (std::size_t value = 0; io >> field >> value;)
        if (field == "rchar:")
            return value;
    return 0;
}

} // namespace

TProcessRun RunProcess(
    const std::string& self, const std::vector<std::string>& args, const std::string& errors)
{
    std::vector<std::string> measured { self, MeasuredChildFlag, errors };
    measured.insert(measured.end(), args.begin(), args.end());
    std::vector<char*> argv = ArgvOf(measured);
    int pipeFds[2];
    TProcessRun run;
    if (::pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The write end is closed first, or this read would never meet end of file. Reading before
    // waitpid keeps the copy from blocking on a full pipe.
    const std::string output = ReadAll(pipeFds[0]);
    ::close(pipeFds[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A nonzero status is the copy's own failure; the program's exit code arrives as the first
    // field. A fresh result is returned because a partial scan may have filled some of `run`.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0
        || std::sscanf(output.c_str(), "%d %lf %zu %lf %lf %lf %zu", &run.Exit, &run.Seconds, &run.PeakBytes,
               &run.Usage.CpuSeconds, &run.Usage.Faults, &run.Usage.Preempted, &run.ReadBytes)
            != 7)
        return {};
    return run;
}

int RunMeasuredChild(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(argv[0], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    // The exited program's counters are read before it is reaped.
    siginfo_t exited {};
    // WNOWAIT leaves the ended program as a zombie, so its /proc entry still exists for
    // ReadCharacters; wait4 then reaps it.
    if (::waitid(P_PID, static_cast<id_t>(pid), &exited, WEXITED | WNOWAIT) != 0)
        return 2;
    const std::size_t read = ReadCharacters(pid);
    int status = 0;
    struct rusage usage { };
    if (::wait4(pid, &status, 0, &usage) != pid)
        return 2;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const TUsage spent = UsageOf(usage);
    // A program ended by a signal is reported as -1; ru_maxrss is in KiB on Linux, hence the 1024.
    std::printf("%d %.9f %zu %.9f %.0f %.0f %zu\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds,
        static_cast<std::size_t>(usage.ru_maxrss) * 1024, spent.CpuSeconds, spent.Faults, spent.Preempted,
        read);
    return 0;
}

std::size_t StatusField(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    // The colon must follow directly, so a longer name that merely begins with `field` does not
    // match. A value of 2048 kB gives 2097152.
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return static_cast<std::size_t>(std::strtoull(line.c_str() + length + 1, nullptr, 10)) * 1024;
    return 0;
}

} // namespace xktbench
