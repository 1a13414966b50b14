// The XKTLang benchmark: each workload at three file sizes, next to its
// floor, the time to read the file and split it into lines.
//
//   xkt_bench [--sizes=0.5MB,5MB,50MB] [--dir=FOLDER] [--keep-files] [Google Benchmark flags]
//
// Files are generated into a fresh folder under the system's temporary
// folder (or FOLDER) before anything is timed, and removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchData.h"
#include "BenchReport.h"
#include "component/XKTLang.h"
#include "vcl/FormClasses.h"
#include "vcl/FormFiles.h"
#include "vcl/Forms.h"
#include "vcl/IniFiles.h"

extern char** environ;

namespace xktbench {
namespace {

using namespace vcl;
using XKTLang::TXKTLang;

constexpr const char* LangFileName = "lang.ini";
constexpr int LookupsPerKind = 1000;

struct TSizeFiles {
    TBenchShape Shape;
    std::string Dir;
    std::string LangPath;
    std::string FormPath;
    std::size_t LangBytes = 0;
    std::size_t FormBytes = 0;
};

// ---- File access for the floor and for restoring files

// The way any program that must look at every line starts: one read of the
// whole file into a buffer of its size. The buffer is the caller's, kept
// from one read to the next, so that the floor does not also time the
// kernel handing out fresh memory.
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
        const char* contentEnd = stop > p && stop[-1] == '\r' ? stop - 1 : stop;
        lines.emplace_back(p, static_cast<std::size_t>(contentEnd - p));
        p = lf ? lf + 1 : end;
    }
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts the bytes back the way the accessor writes a file: a new file,
// flushed, renamed over the old one. Flushing keeps the dirty pages of the
// restore from being written inside the next timed write-back.
void RestoreFile(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".restore";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + temp);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + temp);
        }
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temp);
}

// ---- A form with its TXKTLang

struct TBenchForm {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TXKTLang* Lang = nullptr;

    TBenchForm(const TSizeFiles& files, bool designing)
    {
        // In the designer every component is designing from its construction on.
        Form->SetDesigning(designing);
        BuildForm(*Form, files.Shape, files.Shape.WorkForm());
        Lang = Create<TXKTLang>(Form.get());
        Lang->SetName("XKTLang1");
        for (int l = 0; l < files.Shape.Languages; ++l)
            Lang->Languages()->Add(LanguageName(l));
        Lang->SetUseCharSet(true);
        Lang->SetLngFile(files.LangPath);
    }
};

// ---- Workloads

void BM_Floor(benchmark::State& state, const TSizeFiles* files)
{
    std::vector<char> buffer;
    std::vector<std::string_view> lines;
    for (auto _ : state) {
        SplitLines(ReadWholeFile(files->LangPath, buffer), lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

void BM_Sections(benchmark::State& state, const TSizeFiles* files)
{
    for (auto _ : state) {
        TIniFile ini(files->LangPath);
        TStringList sections;
        ini.ReadSections(sections);
        benchmark::DoNotOptimize(sections.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

void BM_Section(benchmark::State& state, const TSizeFiles* files)
{
    const TBenchShape& shape = files->Shape;
    const std::string section = LanguageName(shape.MiddleLanguage()) + "." + FormName(shape.WorkForm());
    int count = 0;
    for (auto _ : state) {
        TIniFile ini(files->LangPath);
        TStringList values;
        ini.ReadSectionValues(section, values);
        count = values.Count();
        benchmark::DoNotOptimize(count);
    }
    if (count == 0)
        state.SkipWithError(("section " + section + " is empty").c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

// A run-time switch: apply the language's texts, then load its resource
// strings; two accessor opens.
void BM_Switch(benchmark::State& state, const TSizeFiles* files)
{
    TBenchForm bench(*files, false);
    int next = 0;
    for (auto _ : state) {
        bench.Lang->SetActiveLanguage(LanguageName(next));
        next = (next + 1) % files->Shape.Languages;
    }
    if (bench.Lang->ResStrings()->Count() != files->Shape.ResStrings())
        state.SkipWithError("the resource strings were not loaded");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

// A designer switch: capture the form (with a quarter of its texts emptied,
// so their keys go from every language), write back once, then apply the
// next language. Only the switch is timed; between switches the file is
// restored and the form shows the captured language again.
void BM_Capture(benchmark::State& state, const TSizeFiles* files)
{
    const TBenchShape& shape = files->Shape;
    const std::string pristine = ReadFileText(files->LangPath);
    const std::string from = LanguageName(shape.Languages * 2 / 3);
    const std::string to = LanguageName(shape.Languages * 2 / 3 + 1);
    TBenchForm bench(*files, true);
    bool checked = false;
    for (auto _ : state) {
        RestoreFile(files->LangPath, pristine);
        bench.Form->SetDesigning(false);
        bench.Lang->SetActiveLanguage(from);
        bench.Form->SetDesigning(true);
        EmptyCapturedTexts(*bench.Form, shape);

        auto start = std::chrono::steady_clock::now();
        bench.Lang->SetActiveLanguage(to);
        auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());

        if (!checked) {
            checked = true;
            TIniFile ini(files->LangPath);
            const std::string key = ComponentName(1) + ".C";
            const std::string kept = ComponentName(0) + ".C";
            const std::string section = LanguageName(0) + "." + FormName(shape.WorkForm());
            if (ini.ValueExists(section, key) || !ini.ValueExists(section, kept)) {
                state.SkipWithError("the capture did not delete the emptied texts from every language");
                break;
            }
        }
    }
    RestoreFile(files->LangPath, pristine);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

void BM_ReadForm(benchmark::State& state, const TSizeFiles* files)
{
    std::size_t components = 0;
    for (auto _ : state) {
        std::unique_ptr<TFormFile> form = TFormFile::Load(files->FormPath);
        components = form->FileComponents().size();
        benchmark::DoNotOptimize(components);
    }
    if (components != static_cast<std::size_t>(files->Shape.Components) + 2)
        state.SkipWithError("the form file did not give every component");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->FormBytes));
}

// A fixed number of lookups per iteration, spread over the list, so that
// the time per iteration stays the same as the list grows unless a lookup
// scans it.
void BM_Lookup(benchmark::State& state, const TSizeFiles* files)
{
    TBenchForm bench(*files, false);
    bench.Lang->SetActiveLanguage(LanguageName(files->Shape.MiddleLanguage()));
    const std::vector<int> numbers = ResStringNumbers(files->Shape);
    const std::vector<std::string> names = ResStringNames(files->Shape);
    std::vector<std::size_t> numberOrder, nameOrder;
    for (std::size_t j = 0; j < LookupsPerKind; ++j) {
        numberOrder.push_back(j * 7919 % numbers.size());
        nameOrder.push_back(j * 104729 % names.size());
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (int j = 0; j < LookupsPerKind; ++j) {
            std::string byNumber = bench.Lang->GetResString(numbers[numberOrder[j]]);
            std::string byName = bench.Lang->GetNameResString(names[nameOrder[j]]);
            bytes += byNumber.size() + byName.size();
            benchmark::DoNotOptimize(byNumber.data());
            benchmark::DoNotOptimize(byName.data());
        }
    }
    if (bench.Lang->GetResString(numbers.front()).starts_with(XKTLang::sResStringNotFound))
        state.SkipWithError("the resource strings were not found");
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * LookupsPerKind));
}

// ---- Peak memory of a switch, in a process of its own

std::size_t StatusField(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return static_cast<std::size_t>(std::strtoull(line.c_str() + length + 1, nullptr, 10)) * 1024;
    return 0;
}

// The child: build the form, reset the peak to what is resident now, switch
// once, and print the peak resident size during the switch.
int RunSwitchPeakChild(const TSizeFiles& files)
{
    TBenchForm bench(files, false);
    std::size_t before = StatusField("VmRSS");
    // Writing 5 to clear_refs resets VmHWM to the current resident size.
    bool reset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
    bench.Lang->SetActiveLanguage(LanguageName(files.Shape.MiddleLanguage()));
    std::size_t peak = StatusField("VmHWM");
    std::printf("%zu %zu %d\n", peak, before, reset ? 1 : 0);
    return peak > 0 ? 0 : 1;
}

struct TPeak {
    std::size_t Peak = 0;
    std::size_t Before = 0;
    bool Reset = false;
};

TPeak MeasureSwitchPeak(const std::string& self, const std::string& dir, const std::string& size)
{
    TPeak result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string dirArg = "--dir=" + dir;
    std::string childArg = "--switch-peak-child=" + size;
    char* args[] = { const_cast<char*>(self.c_str()), dirArg.data(), childArg.data(), nullptr };
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (spawned != 0)
        return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    int reset = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0
        && std::sscanf(output.c_str(), "%zu %zu %d", &result.Peak, &result.Before, &reset) == 3)
        result.Reset = reset != 0;
    else
        result.Peak = 0;
    return result;
}

// ---- Setup

struct TOptions {
    std::vector<std::string> Sizes;
    std::string Dir;
    bool KeepFiles = false;
    std::string PeakChild;
};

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
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--sizes="))
            options.Sizes = SplitList(std::string(arg.substr(8)));
        else if (arg.starts_with("--dir="))
            options.Dir = arg.substr(6);
        else if (arg == "--keep-files")
            options.KeepFiles = true;
        else if (arg.starts_with("--switch-peak-child="))
            options.PeakChild = arg.substr(20);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return options;
}

const TBenchShape* FindShape(const std::string& label)
{
    for (const TBenchShape& shape : StandardShapes())
        if (shape.Label == label)
            return &shape;
    return nullptr;
}

TSizeFiles FilesFor(const std::string& dir, const TBenchShape& shape)
{
    TSizeFiles files;
    files.Shape = shape;
    files.Dir = dir + "/" + shape.Label;
    files.LangPath = files.Dir + "/" + LangFileName;
    files.FormPath = files.Dir + "/" + FormName(shape.WorkForm()) + ".dfm";
    return files;
}

std::string MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "xkt-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error(
            "cannot make a folder in " + std::filesystem::temp_directory_path().string());
    return pattern;
}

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

int Main(int argc, char** argv)
{
    TOptions options = TakeOptions(argc, argv);
    RegisterStandardClasses();

    if (!options.PeakChild.empty()) {
        const TBenchShape* shape = FindShape(options.PeakChild);
        return shape ? RunSwitchPeakChild(FilesFor(options.Dir, *shape)) : 2;
    }

    std::vector<TSizeFiles> sizes;
    std::vector<std::string> labels = options.Sizes;
    if (labels.empty())
        for (const TBenchShape& shape : StandardShapes())
            labels.push_back(shape.Label);
    const bool ownDir = options.Dir.empty();
    const std::string dir = ownDir ? MakeTempDir() : options.Dir;
    for (const std::string& label : labels) {
        const TBenchShape* shape = FindShape(label);
        if (!shape) {
            std::cerr << "unknown size " << label << "; sizes are 0.5MB, 5MB, 50MB\n";
            return 2;
        }
        TSizeFiles files = FilesFor(dir, *shape);
        std::filesystem::create_directories(files.Dir);
        files.LangBytes = WriteLangFile(files.LangPath, *shape);
        files.FormBytes = WriteFormFile(files.FormPath, *shape, shape->WorkForm(), shape->MiddleLanguage());
        sizes.push_back(files);
    }

    TSummaryInput summary;
    summary.LookupsPerIteration = 2 * LookupsPerKind;
    for (const TSizeFiles& files : sizes) {
        summary.Sizes.push_back(files.Shape.Label);
        summary.LangFileBytes[files.Shape.Label] = files.LangBytes;
        benchmark::AddCustomContext("lang_file_bytes_" + files.Shape.Label, std::to_string(files.LangBytes));
        benchmark::AddCustomContext("form_file_bytes_" + files.Shape.Label, std::to_string(files.FormBytes));
    }
    benchmark::AddCustomContext("data_dir", dir);
    benchmark::AddCustomContext("nproc", std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)));

    const std::string largest = sizes.back().Shape.Label;
    if (largest == StandardShapes().back().Label) {
        TPeak peak = MeasureSwitchPeak(
            ExecutableDir(argv[0]) + "/" + std::filesystem::path(argv[0]).filename().string(), dir, largest);
        summary.SwitchPeakBytes = peak.Peak;
        summary.SwitchPeakSize = largest;
        benchmark::AddCustomContext("switch_peak_rss_bytes_" + largest, std::to_string(peak.Peak));
        benchmark::AddCustomContext("rss_before_switch_bytes_" + largest, std::to_string(peak.Before));
        benchmark::AddCustomContext("switch_peak_is_of_switch_alone", peak.Reset ? "true" : "false");
    }

    struct TWorkload {
        const char* Name;
        void (*Run)(benchmark::State&, const TSizeFiles*);
        bool ManualTime;
    };
    const TWorkload workloads[] = {
        { "Floor", BM_Floor, false },
        { "Sections", BM_Sections, false },
        { "Section", BM_Section, false },
        { "Switch", BM_Switch, false },
        { "Capture", BM_Capture, true },
        { "ReadForm", BM_ReadForm, false },
        { "Lookup", BM_Lookup, false },
    };
    for (const TSizeFiles& files : sizes) {
        for (const TWorkload& w : workloads) {
            auto* b = benchmark::RegisterBenchmark(
                (std::string(w.Name) + "/" + files.Shape.Label).c_str(), w.Run, &files);
            b->Unit(benchmark::kMillisecond);
            if (w.ManualTime)
                b->UseManualTime();
            else
                b->UseRealTime();
        }
    }

    // Defaults first, so that flags given on the command line win.
    const std::string out = "--benchmark_out=" + ExecutableDir(argv[0]) + "/results.json";
    // Repetitions interleaved at random: a slow spell of a shared machine
    // then touches one repetition of several workloads, not every
    // repetition of one, and no workload always runs after the same one.
    std::vector<std::string> defaults = { "--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=true",
        "--benchmark_display_aggregates_only=true", "--benchmark_out_format=json" };
    if (!HasFlag(argc, argv, "--benchmark_out="))
        defaults.push_back(out);
    std::vector<char*> args = { argv[0] };
    for (std::string& d : defaults)
        args.push_back(d.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int benchArgc = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&benchArgc, args.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data()))
        return 2;

    TFloorRatioReporter<benchmark::ConsoleReporter> display(benchmark::ConsoleReporter::OO_Tabular);
    TFloorRatioReporter<benchmark::JSONReporter> file;
    benchmark::RunSpecifiedBenchmarks(&display, &file);
    benchmark::Shutdown();
    PrintSummary(std::cout, display.Ratios(), summary);

    if (ownDir && !options.KeepFiles) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return 0;
}

} // namespace
} // namespace xktbench

int main(int argc, char** argv)
{
    return xktbench::Main(argc, argv);
}
