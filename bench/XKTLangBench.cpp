// The XKTLang benchmark: each workload at each file size, next to the
// floors measured in the same run.
//
//   xkt_bench [--sizes=0.5MB,5MB,50MB] [--dir=FOLDER] [--keep-files]
//             [--summary-out=FILE] [Google Benchmark flags]
//   xkt_bench --combine=FILE,FILE,FILE
//
// Files are generated into a fresh folder under the system's temporary
// folder (or FOLDER) before anything is timed, and removed at the end. The
// summary's figures go to FILE (summary.txt beside the program by default);
// --combine prints the summary of several runs' files, each figure the
// median of theirs. The exit status is 1 when a workload failed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchData.h"
#include "BenchFiles.h"
#include "BenchReport.h"
#include "ColdCaches.h"
#include "Processes.h"
#include "SummaryFile.h"
#include "Workloads.h"
#include "component/XKTLang.h"
#include "vcl/FormClasses.h"
#include "vcl/SysFiles.h"

// POSIX leaves it to the program to declare this variable; the child is spawned with it as its
// environment.
extern char** environ;

namespace xktbench {
namespace {

constexpr const char* LangFileName = "lang.ini";

// ---- Peak memory of a switch, in a process of its own

struct TPeak {
    // In bytes; 0 when the measurement failed.
    std::size_t Peak = 0;
    std::size_t Before = 0;
    // Whether the child could reset its peak before the switch. If not, Peak may belong to
    // something earlier than the switch, which the run's context then says.
    bool Reset = false;
};

// Starts this program again with --switch-peak-child and reads the three numbers it prints. The
// files of that size must already be in dir, as the child only works out their paths. A failure
// gives a Peak of 0 and no exception, so the rest of the benchmark goes on.
TPeak MeasureSwitchPeak(const std::string& self, const std::string& dir, const std::string& size)
{
    TPeak result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; it has no use for the read end.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Named variables, because args points into their text until the spawn is done.
    std::string dirArg = "--dir=" + dir;
    std::string childArg = "--switch-peak-child=" + size;
    char* args[] = { const_cast<char*>(self.c_str()), dirArg.data(), childArg.data(), nullptr };
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, args, environ);
    // The parent's write end is closed next, before the reading: while it stays open the loop
    // below would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    // Tested only here, so that both ends of the pipe are closed on this path too; there is no
    // child to wait for.
    if (spawned != 0)
        return result;
    // Waiting comes after the output is drained, so a child blocked on a full pipe cannot hang
    // both processes. It also reaps the child.
    int status = 0;
    ::waitpid(pid, &status, 0);
    int reset = 0;
    // Output "900 400 1" gives Peak 900, Before 400 and Reset true. A bad exit status or fewer
    // than three numbers clears Peak, which sscanf may already have filled.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0
        && std::sscanf(output.c_str(), "%zu %zu %d", &result.Peak, &result.Before, &reset) == 3)
        result.Reset = reset != 0;
    else
        result.Peak = 0;
    return result;
}

// ---- Setup

struct TOptions {
    // Empty means all the standard shapes.
    std::vector<std::string> Sizes;
    // Empty means a temporary folder, which Main removes at the end.
    std::string Dir;
    bool KeepFiles = false;
    // The size label that makes this process the measuring child; empty in a normal run.
    std::string PeakChild;
    std::string SummaryOut;
    std::vector<std::string> Combine;
};

// Empty items are dropped: "0.5MB,,5MB," gives two items.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

// Takes this program's own flags out of argv, leaving Google Benchmark's.
TOptions TakeOptions(int& argc, char** argv)
{
    TOptions options;
    // Starts at 1 to keep the program's name. Kept arguments move down in place; kept never passes
    // i, so no argument is overwritten before it is read.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--sizes="))
            options.Sizes = SplitList(std::string(arg.substr(8)));
        else if (arg.starts_with("--dir="))
            // Absolute: a component resolves a relative language file
            // against the program's folder, not the working folder.
            options.Dir = std::filesystem::absolute(arg.substr(6)).string();
        else if (arg.starts_with("--summary-out="))
            options.SummaryOut = arg.substr(14);
        else if (arg.starts_with("--combine="))
            options.Combine = SplitList(std::string(arg.substr(10)));
        else if (arg == "--keep-files")
            options.KeepFiles = true;
        else if (arg.starts_with("--switch-peak-child="))
            options.PeakChild = arg.substr(20);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // Keeps argv ended by a null pointer after the shift. Even with nothing taken out, this is the
    // slot that held the null before.
    argv[argc] = nullptr;
    return options;
}

// Linux's link to the running program. The error code keeps a failure from throwing; the result is
// then empty.
std::string SelfPath()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// Works out paths only and touches no file. The parent that generates the files and the child that
// measures a switch both come through here, so the same folder and label lead both to the same
// files. LangBytes and FormBytes are left to GenerateFiles.
TSizeFiles FilesFor(const std::string& dir, const TBenchShape& shape)
{
    TSizeFiles files;
    files.Shape = shape;
    files.Tool = XKT_TOOL;
    files.Self = SelfPath();
    files.Dir = dir + "/" + shape.Label;
    files.LangPath = files.Dir + "/" + LangFileName;
    files.FormPath = files.Dir + "/" + FormName(shape.WorkForm()) + ".dfm";
    return files;
}

std::string MakeTempDir()
{
    // mkdtemp replaces the six X in place, so the string has to be writable and holds the real
    // folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "xkt-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error(
            "cannot make a folder in " + std::filesystem::temp_directory_path().string());
    return pattern;
}

// The folder for results.json and summary.txt. Where the link cannot be read, argv0 is resolved
// against the working folder instead.
std::string ExecutableDir(const char* argv0)
{
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = std::filesystem::absolute(argv0);
    return self.parent_path().string();
}

bool HasFlag(int argc, char** argv, std::string_view prefix)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(prefix))
            return true;
    return false;
}

// Writes the files size by size, so an unknown label can throw after earlier sizes are already on
// disk; Main catches it and removes its own temporary folder.
std::vector<TSizeFiles> GenerateFiles(const std::vector<std::string>& labels, const std::string& dir)
{
    std::vector<TSizeFiles> sizes;
    for (const std::string& label : labels) {
        const TBenchShape* shape = FindShape(label);
        if (!shape)
            throw std::invalid_argument("unknown size " + label + "; sizes are 0.5MB, 5MB, 50MB, 500MB");
        TSizeFiles files = FilesFor(dir, *shape);
        std::filesystem::create_directories(files.Dir);
        files.LangBytes = WriteLangFile(files.LangPath, *shape);
        // The form is written in the middle language, the state ToolCapture starts from.
        files.FormBytes = WriteFormFile(files.FormPath, *shape, shape->WorkForm(), shape->MiddleLanguage());
        sizes.push_back(files);
    }
    return sizes;
}

// Gathers the facts that are known before the workloads run, for the summary and for Google
// Benchmark's context. It needs at least one size, and the files must exist because the switch
// peak is measured here. RunBenchmarks adds the medians, peaks and reads later.
TSummaryInput DescribeRun(const std::vector<TSizeFiles>& sizes, const std::string& dir, const char* argv0)
{
    TSummaryInput summary;
    // 2 * 1000 = 2000 lookups for each iteration.
    summary.LookupsPerIteration = 2 * LookupsPerKind;
    summary.OnlineCpus = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    summary.AllowedCpus = static_cast<int>(vcl::UsableCores());
    for (const TSizeFiles& files : sizes) {
        const std::string& label = files.Shape.Label;
        summary.Sizes.push_back(label);
        summary.LangFileBytes[label] = static_cast<double>(files.LangBytes);
        summary.FormFileBytes[label] = static_cast<double>(files.FormBytes);
        summary.ScanThreads[label] = static_cast<double>(AccessorThreads(files.LangBytes));
        benchmark::AddCustomContext("lang_file_bytes_" + files.Shape.Label, std::to_string(files.LangBytes));
        benchmark::AddCustomContext("form_file_bytes_" + files.Shape.Label, std::to_string(files.FormBytes));
    }
    benchmark::AddCustomContext("data_dir", dir);
    benchmark::AddCustomContext("nproc", std::to_string(summary.OnlineCpus));
    benchmark::AddCustomContext("allowed_cpus", std::to_string(summary.AllowedCpus));

    // The last size in the list, so the order of --sizes decides which one is measured.
    const std::string largest = sizes.back().Shape.Label;
    TPeak peak = MeasureSwitchPeak(
        ExecutableDir(argv0) + "/" + std::filesystem::path(argv0).filename().string(), dir, largest);
    summary.SwitchPeakBytes = static_cast<double>(peak.Peak);
    summary.SwitchPeakSize = largest;
    benchmark::AddCustomContext("switch_peak_rss_bytes_" + largest, std::to_string(peak.Peak));
    benchmark::AddCustomContext("rss_before_switch_bytes_" + largest, std::to_string(peak.Before));
    benchmark::AddCustomContext("switch_peak_is_of_switch_alone", peak.Reset ? "true" : "false");
    return summary;
}

// Real: wall-clock time of the whole loop. Manual: the workload times what
// it must. Cold: manual, each iteration from cold caches (ColdCaches.h),
// with a number of iterations set by the file's size.
enum class TTiming { Real, Manual, Cold };

// One row of the table below: the first part of the benchmark's name, the function, and how its
// time is taken.
struct TWorkload {
    const char* Name;
    void (*Run)(benchmark::State&, const TSizeFiles*);
    TTiming Timing;
};

// The Tool names are the same strings that ToolWorkloads.cpp records its peaks and reads under. A
// rename has to be made in both places, or a workload's median and its memory figure end up under
// different names.
constexpr TWorkload Workloads[] = {
    { "Floor", BM_Floor, TTiming::Cold },
    { "ReadFloor", BM_ReadFloor, TTiming::Cold },
    { "WriteFloor", BM_WriteFloor, TTiming::Real },
    { "Sections", BM_Sections, TTiming::Cold },
    { "Section", BM_Section, TTiming::Cold },
    { "AllSections", BM_AllSections, TTiming::Cold },
    { "Switch", BM_Switch, TTiming::Cold },
    { "Capture", BM_Capture, TTiming::Manual },
    { "IniSet", BM_IniSet, TTiming::Real },
    { "ReadForm", BM_ReadForm, TTiming::Cold },
    { "Lookup", BM_Lookup, TTiming::Real },
    { "Render", BM_Render, TTiming::Real },
    { "ToolShow", BM_ToolShow, TTiming::Manual },
    { "ToolApply", BM_ToolApply, TTiming::Manual },
    { "ToolCapture", BM_ToolCapture, TTiming::Manual },
    { "ToolCheck", BM_ToolCheck, TTiming::Manual },
    { "ToolLanguages", BM_ToolLanguages, TTiming::Manual },
    { "ToolIniSet", BM_ToolIniSet, TTiming::Manual },
};

// Registers every workload for every size, with names such as "Switch/5MB". The benchmarks keep
// pointers to the elements of sizes, so the vector must stay alive and unchanged until
// RunBenchmarks has returned.
void RegisterWorkloads(const std::vector<TSizeFiles>& sizes)
{
    for (const TSizeFiles& files : sizes)
        for (const TWorkload& w : Workloads) {
            auto* b = benchmark::RegisterBenchmark(
                (std::string(w.Name) + "/" + files.Shape.Label).c_str(), w.Run, &files);
            b->Unit(benchmark::kMillisecond);
            // Both Manual and Cold report the time that the workload sets itself; Cold differs
            // only in its fixed number of iterations.
            if (w.Timing == TTiming::Real)
                b->UseRealTime();
            else
                b->UseManualTime();
            if (w.Timing == TTiming::Cold)
                b->Iterations(ColdIterations(files.LangBytes));
        }
}

// Copies the byte counts into the summary's table type, which holds doubles.
TFigureTable FiguresOf(const TLargest& largest)
{
    TFigureTable figures;
    for (const auto& [workload, bySize] : largest.Table())
        for (const auto& [size, value] : bySize)
            figures[workload][size] = static_cast<double>(value);
    return figures;
}

// Runs what is registered; false when a workload failed or a flag is unknown.
bool RunBenchmarks(int argc, char** argv, const TSummaryInput& summary, const std::string& summaryOut)
{
    // Defaults first, so that flags given on the command line win.
    const std::string out = "--benchmark_out=" + ExecutableDir(argv[0]) + "/results.json";
    // Repetitions interleaved at random: a slow spell of a shared machine
    // then touches one repetition of several workloads, not every
    // repetition of one, and no workload always runs after the same one.
    std::vector<std::string> defaults
        = { "--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=true",
              "--benchmark_display_aggregates_only=true", "--benchmark_out_format=json" };
    // The default output file is added only when the command line names none.
    if (!HasFlag(argc, argv, "--benchmark_out="))
        defaults.push_back(out);
    std::vector<char*> args = { argv[0] };
    // args points into the strings of defaults, so nothing may be added to defaults from here on.
    for (std::string& d : defaults)
        args.push_back(d.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    // Counted before the closing null pointer is added, which is not an argument.
    int benchArgc = static_cast<int>(args.size());
    args.push_back(nullptr);
    // Removes the flags it knows and lowers benchArgc; whatever is left is unknown and ends the
    // run before anything is timed.
    benchmark::Initialize(&benchArgc, args.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data()))
        return false;

    TFloorRatioReporter<benchmark::ConsoleReporter> display(benchmark::ConsoleReporter::OO_Tabular);
    TFloorRatioReporter<benchmark::JSONReporter> file;
    benchmark::RunSpecifiedBenchmarks(&display, &file);
    benchmark::Shutdown();
    // The peaks and reads are complete only now, after the workloads have run, so they are joined
    // to a copy of the facts gathered before.
    TSummaryInput complete = summary;
    complete.Medians = display.Ratios().Medians();
    complete.Peaks = FiguresOf(Peaks());
    complete.Reads = FiguresOf(FileReads());
    PrintSummary(std::cout, complete);
    WriteSummaryInput(summaryOut.empty() ? ExecutableDir(argv[0]) + "/summary.txt" : summaryOut, complete);
    return !display.Ratios().AnyFailed();
}

// Prints the combined summary without running any benchmark. An unreadable file or runs that do
// not match end in status 2, apart from the 1 of a failed workload.
int PrintCombined(const std::vector<std::string>& files)
{
    try {
        std::vector<TSummaryInput> runs;
        for (const std::string& file : files)
            runs.push_back(ReadSummaryInput(file));
        PrintSummary(std::cout, CombineRuns(runs));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "xkt_bench: " << e.what() << '\n';
        return 2;
    }
}

int Main(int argc, char** argv)
{
    // Comes before everything else: the arguments after the flag belong to the child's command,
    // and TakeOptions would pick out any that look like this program's own.
    if (argc > 1 && std::string_view(argv[1]) == MeasuredChildFlag)
        return RunMeasuredChild(argc - 2, argv + 2);
    TOptions options = TakeOptions(argc, argv);
    if (!options.Combine.empty())
        return PrintCombined(options.Combine);
    // Done for the measuring child as well as for the normal run, so it stands before the two
    // part.
    vcl::RegisterStandardClasses();
    XKTLang::RegisterClasses();
    if (!options.PeakChild.empty()) {
        // The child uses the files its parent generated in --dir and must not generate or remove
        // any. An unknown size gives status 2.
        const TBenchShape* shape = FindShape(options.PeakChild);
        return shape ? RunSwitchPeakChild(FilesFor(options.Dir, *shape)) : 2;
    }

    std::vector<std::string> labels = options.Sizes;
    if (labels.empty())
        for (const TBenchShape& shape : StandardShapes())
            labels.push_back(shape.Label);
    const bool ownDir = options.Dir.empty();
    const std::string dir = ownDir ? MakeTempDir() : options.Dir;
    // Stays false when anything below throws, so the exit status is then 1.
    bool ok = false;
    try {
        // Declared in this block so that it outlives RunBenchmarks, as the registered workloads
        // point into it.
        const std::vector<TSizeFiles> sizes = GenerateFiles(labels, dir);
        RegisterWorkloads(sizes);
        // DescribeRun is evaluated as an argument, so the switch peak is measured before the first
        // workload starts.
        ok = RunBenchmarks(argc, argv, DescribeRun(sizes, dir, argv[0]), options.SummaryOut);
    } catch (const std::exception& e) {
        std::cerr << "xkt_bench: " << e.what() << '\n';
    }
    // A folder given with --dir is left alone with its files. Failing to remove the temporary one
    // does not change the exit status.
    if (ownDir && !options.KeepFiles) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return ok ? 0 : 1;
}

} // namespace
} // namespace xktbench

int main(int argc, char** argv)
{
    return xktbench::Main(argc, argv);
}
