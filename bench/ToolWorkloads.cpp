// The xktlang tool run as a program on the files, as its users run it; the
// time of each run is its wall-clock time from start to exit.
#include <fstream>
#include <sstream>

#include "Processes.h"
#include "Workloads.h"

namespace xktbench {

namespace {

// Exit status 1 is check's answer that it found problems.
enum class TExpect { Done, DoneOrProblems };

// How RunTool treats one subcommand: the name its figures are recorded under, which exit statuses
// count as success, and whether the language file has to be restored after each run.
struct TToolRun {
    const char* Workload;
    TExpect Expect = TExpect::Done;
    bool ChangesLangFile = false;
};

// At most the first 500 characters, to keep the benchmark's error message short. A file that
// cannot be opened gives an empty text.
std::string ErrorsOf(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str().substr(0, 500);
}

// Runs the tool once per iteration and reports the sums and maxima over the loop. argsFor gets the
// iteration's number, counted from 0, and returns the whole command, so a workload can vary its
// arguments from run to run.
template <class FArgs>
void RunTool(benchmark::State& state, const TSizeFiles& files, const TToolRun& tool, FArgs&& argsFor)
{
    // Read once before the loop, and only for a subcommand that writes to the file; the others
    // need no copy in memory.
    const std::string pristine = tool.ChangesLangFile ? ReadFileText(files.LangPath) : std::string();
    const std::string errors = files.Dir + "/tool-errors.txt";
    std::size_t peak = 0;
    std::size_t read = 0;
    TUsage spent;
    double seconds = 0;
    int n = 0;
    for (auto _ : state) {
        const TProcessRun run = RunProcess(files.Self, argsFor(n++), errors);
        // The workload is registered with manual time, so only the seconds given here count, not
        // the work around the process.
        state.SetIterationTime(run.Seconds);
        // Peak and bytes read are levels of a single run, so the largest is kept, while the usage
        // below is added up.
        peak = std::max(peak, run.PeakBytes);
        read = std::max(read, run.ReadBytes);
        spent.CpuSeconds += run.Usage.CpuSeconds;
        spent.Faults += run.Usage.Faults;
        spent.Preempted += run.Usage.Preempted;
        seconds += run.Seconds;
        // Status 1 passes for ToolCheck but fails ToolShow; status 2 fails both.
        const bool answered = run.Exit == 0 || (run.Exit == 1 && tool.Expect == TExpect::DoneOrProblems);
        if (!answered) {
            state.SkipWithError(
                ("xktlang exited with " + std::to_string(run.Exit) + ": " + ErrorsOf(errors)).c_str());
            // SkipWithError does not end a range-based loop by itself.
            break;
        }
        // Without this the next run would start from a file that already holds the change and
        // would measure different work.
        if (tool.ChangesLangFile) {
            state.PauseTiming();
            ReplaceFileDurably(files.LangPath, pristine);
            state.ResumeTiming();
        }
    }
    ReportUsage(state, spent, seconds);
    Peaks().Record(tool.Workload, files.Shape.Label, peak);
    FileReads().Record(tool.Workload, files.Shape.Label, read);
    state.counters["peak_rss_bytes"] = static_cast<double>(peak);
    state.counters["read_bytes"] = static_cast<double>(read);
    // Each iteration counts as the whole language file, whatever the tool really read; the real
    // figure is in read_bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.LangBytes));
}

std::vector<std::string> Command(const TSizeFiles& files, std::initializer_list<std::string> args)
{
    std::vector<std::string> command { files.Tool };
    command.insert(command.end(), args);
    return command;
}

// The languages in turn, as Switch takes them.
std::string NextLanguage(const TSizeFiles& files, int n)
{
    // With 3 languages the runs 0, 1, 2, 3 take the languages 0, 1, 2, 0.
    return LanguageName(n % files.Shape.Languages);
}

} // namespace

void TLargest::Record(const std::string& workload, const std::string& size, std::size_t bytes)
{
    const std::lock_guard<std::mutex> lock(FMutex);
    // A new pair starts at 0, so its first figure is taken as it is.
    std::size_t& peak = FTable[workload][size];
    peak = std::max(peak, bytes);
}

// Returns a copy made under the lock, so the caller can walk it while Record goes on.
std::map<std::string, std::map<std::string, std::size_t>> TLargest::Table() const
{
    const std::lock_guard<std::mutex> lock(FMutex);
    return FTable;
}

// One table for the whole process, made at the first call: RunTool fills it and RunBenchmarks
// reads it once the workloads are done.
TLargest& Peaks()
{
    static TLargest peaks;
    return peaks;
}

TLargest& FileReads()
{
    static TLargest reads;
    return reads;
}

void BM_ToolShow(benchmark::State& state, const TSizeFiles* files)
{
    RunTool(state, *files, { "ToolShow" }, [&](int n) {
        return Command(*files,
            { "show", files->FormPath, "--lang", files->LangPath, "--language", NextLanguage(*files, n) });
    });
}

// The output goes to a file of its own beside the form, so every run starts from the same form.
void BM_ToolApply(benchmark::State& state, const TSizeFiles* files)
{
    RunTool(state, *files, { "ToolApply" }, [&](int n) {
        return Command(*files,
            { "apply", files->FormPath, "--lang", files->LangPath, "--language", NextLanguage(*files, n),
                "-o", files->Dir + "/applied.dfm" });
    });
}

// The form shows the middle language; stored as another, every text of that
// language's section changes, and the file is put back after each run.
void BM_ToolCapture(benchmark::State& state, const TSizeFiles* files)
{
    // Multiplied before dividing, as this is integer arithmetic: 9 languages give index 6, 5 give
    // 10 / 3 = 3.
    const std::string language = LanguageName(files->Shape.Languages * 2 / 3);
    RunTool(state, *files, { "ToolCapture", TExpect::Done, true }, [&](int) {
        return Command(
            *files, { "capture", files->FormPath, "--lang", files->LangPath, "--language", language });
    });
}

void BM_ToolCheck(benchmark::State& state, const TSizeFiles* files)
{
    RunTool(state, *files, { "ToolCheck", TExpect::DoneOrProblems }, [&](int) {
        return Command(*files, { "check", files->LangPath });
    });
}

void BM_ToolLanguages(benchmark::State& state, const TSizeFiles* files)
{
    RunTool(state, *files, { "ToolLanguages" }, [&](int) {
        return Command(*files, { "languages", files->LangPath });
    });
}

void BM_ToolIniSet(benchmark::State& state, const TSizeFiles* files)
{
    const std::string section
        = LanguageName(files->Shape.MiddleLanguage()) + "." + FormName(files->Shape.WorkForm());
    const std::string key = ComponentName(0) + ".C";
    RunTool(state, *files, { "ToolIniSet", TExpect::Done, true }, [&](int n) {
        // The run's number makes each value differ from the one before, and the file is restored
        // in between.
        return Command(*files, { "ini", files->LangPath, "set", section, key, "set " + std::to_string(n) });
    });
}

} // namespace xktbench
