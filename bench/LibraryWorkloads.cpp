// The library's workloads: the accessor and the component on the files.
#include <chrono>
#include <fstream>
#include <memory>

#include "ColdCaches.h"
#include "Processes.h"
#include "Usage.h"
#include "Workloads.h"
#include "component/XKTLang.h"
#include "vcl/FormFiles.h"
#include "vcl/Forms.h"
#include "vcl/IniFiles.h"

namespace xktbench {

using namespace vcl;
using XKTLang::TXKTLang;

namespace {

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

} // namespace

void BM_Sections(benchmark::State& state, const TSizeFiles* files)
{
    TUsageMeter meter;
    for (auto _ : state)
        TimeCold(state, meter, [&] {
            TIniFile ini(files->LangPath);
            TStringList sections;
            ini.ReadSections(sections);
            benchmark::DoNotOptimize(sections.Count());
        });
    meter.Report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

void BM_Section(benchmark::State& state, const TSizeFiles* files)
{
    const TBenchShape& shape = files->Shape;
    const std::string section = LanguageName(shape.MiddleLanguage()) + "." + FormName(shape.WorkForm());
    int count = 0;
    TUsageMeter meter;
    for (auto _ : state)
        TimeCold(state, meter, [&] {
            TIniFile ini(files->LangPath);
            TStringList values;
            ini.ReadSectionValues(section, values);
            count = values.Count();
            benchmark::DoNotOptimize(count);
        });
    meter.Report(state);
    if (count == 0)
        state.SkipWithError(("section " + section + " is empty").c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

// A run-time switch: apply the language's texts, then load its resource
// strings, from one accessor open.
void BM_Switch(benchmark::State& state, const TSizeFiles* files)
{
    TBenchForm bench(*files, false);
    int next = 0;
    TUsageMeter meter;
    for (auto _ : state) {
        TimeCold(state, meter, [&] { bench.Lang->SetActiveLanguage(LanguageName(next)); });
        next = (next + 1) % files->Shape.Languages;
    }
    meter.Report(state);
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
    TUsageMeter meter;
    for (auto _ : state) {
        ReplaceFileDurably(files->LangPath, pristine);
        bench.Form->SetDesigning(false);
        bench.Lang->SetActiveLanguage(from);
        bench.Form->SetDesigning(true);
        EmptyCapturedTexts(*bench.Form, shape);

        meter.Start();
        auto start = std::chrono::steady_clock::now();
        bench.Lang->SetActiveLanguage(to);
        auto stop = std::chrono::steady_clock::now();
        meter.Stop();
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
    meter.Report(state);
    ReplaceFileDurably(files->LangPath, pristine);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

void BM_ReadForm(benchmark::State& state, const TSizeFiles* files)
{
    std::size_t components = 0;
    TUsageMeter meter;
    for (auto _ : state)
        TimeCold(state, meter, [&] {
            std::unique_ptr<TFormFile> form = TFormFile::Load(files->FormPath);
            components = form->FileComponents().size();
            benchmark::DoNotOptimize(components);
        });
    meter.Report(state);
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
    TUsageMeter meter;
    meter.Start();
    for (auto _ : state) {
        for (int j = 0; j < LookupsPerKind; ++j) {
            std::string byNumber = bench.Lang->GetResString(numbers[numberOrder[j]]);
            std::string byName = bench.Lang->GetNameResString(names[nameOrder[j]]);
            bytes += byNumber.size() + byName.size();
            benchmark::DoNotOptimize(byNumber.data());
            benchmark::DoNotOptimize(byName.data());
        }
    }
    meter.Report(state);
    if (bench.Lang->GetResString(numbers.front()).starts_with(XKTLang::sResStringNotFound))
        state.SkipWithError("the resource strings were not found");
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * LookupsPerKind));
}

// Every section's entries: what a report on the whole file reads at least.
void BM_AllSections(benchmark::State& state, const TSizeFiles* files)
{
    std::size_t entries = 0;
    TUsageMeter meter;
    for (auto _ : state)
        TimeCold(state, meter, [&] {
            TIniFile ini(files->LangPath);
            TStringList sections;
            TStringList values;
            ini.ReadSections(sections);
            entries = 0;
            for (const std::string& section : sections) {
                ini.ReadSectionValues(section, values);
                entries += static_cast<std::size_t>(values.Count());
            }
            benchmark::DoNotOptimize(entries);
        });
    meter.Report(state);
    if (entries == 0)
        state.SkipWithError("no entries read");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

// One key of a section in the middle set to another value and written back:
// what `xktlang ini FILE set` does in the library.
void BM_IniSet(benchmark::State& state, const TSizeFiles* files)
{
    const TBenchShape& shape = files->Shape;
    const std::string pristine = ReadFileText(files->LangPath);
    const std::string section = LanguageName(shape.MiddleLanguage()) + "." + FormName(shape.WorkForm());
    const std::string key = ComponentName(0) + ".C";
    int n = 0;
    TUsageMeter meter;
    meter.Start();
    for (auto _ : state) {
        TIniFile ini(files->LangPath);
        ini.WriteString(section, key, "set " + std::to_string(n++));
        ini.UpdateFile();
    }
    meter.Report(state);
    if (TIniFile(files->LangPath).ReadString(section, key, "") != "set " + std::to_string(n - 1))
        state.SkipWithError("the value was not written");
    ReplaceFileDurably(files->LangPath, pristine);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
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

} // namespace xktbench
