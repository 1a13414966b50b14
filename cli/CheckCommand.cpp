// check: a report on a language file for translators and CI.
#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>

#include "Checks.h"
#include "CommandLine.h"
#include "Commands.h"
#include "FormSession.h"
#include "LangFileText.h"
#include "ScratchFolder.h"

namespace xktcli {

namespace {

// RunCheckCommand asks for the flags by these same names.
constexpr TOptionSpec CheckOptions[] = {
    { "--fit", "" },
    { "--json", "" },
};

constexpr TCommandHelp CheckHelp {
    "check",
    "xktlang check FILE [FORM ...]",
    "Reports on the language file FILE, per form and language: the number of entries\n"
    "and resource strings, and the coverage of the keys that any language has. Then\n"
    "each problem, at its place:\n"
    "  - keys and resource strings that other languages have and this one lacks\n"
    "  - entries that apply nothing: a key without \".\" or without a component name,\n"
    "    an unknown property letter\n"
    "  - charset parts that are not numbers 0-255 (a value is read up to its last \"|\":\n"
    "    a text holding \"|\" must end in \"|\" and the charset, if any)\n"
    "  - texts whose count of \"&\" accelerators or %-placeholders differs from the\n"
    "    other languages' texts for the same key\n"
    "  - resource-string names that are cut at 30 characters or collide when saved\n"
    "  - duplicate sections and keys (the platform reads only the first)\n"
    "  - stale translations: made (as import records) from a source text that has\n"
    "    changed since; not in a build without PO and XLIFF exchange\n"
    "  - bytes that are not valid UTF-8, entries before the first section\n"
    "With form files FORM, also: keys whose component the form no longer has (the\n"
    "next switch deletes them), item numbers outside a header control's sections or\n"
    "a status bar's panels, properties the component does not have, texts of the form\n"
    "that no language has, and texts a language file cannot carry (a NUL byte, a\n"
    "lone CR or LF, ...), which a capture leaves out.\n"
    "\n"
    "  --fit   check instead whether each text of the forms FORM fits its control,\n"
    "          in each language FILE has for the form: drawn as the platform lays it\n"
    "          out, a caption wider than its button, check box or radio button, a\n"
    "          label cut or running past its parent or over a neighbour, a tab, header\n"
    "          section, status panel or group caption wider than its item, a wrapped\n"
    "          text taller than its control; one line each, FILE:LINE:COLUMN: LANGUAGE:\n"
    "          KEY: what does not fit\n"
    "  --json  with --fit: print {\"problems\": [{\"file\", \"line\", \"language\",\n"
    "          \"component\", \"key\", \"message\"}]}\n"
    "\n"
    "Exit status 1 when a problem is found, 0 otherwise; 2 for usage errors and files\n"
    "that cannot be read.\n",
    CheckOptions,
};

// Reads every form before reporting, so that a malformed one stops the
// check before anything is printed. Reading resolves a form's LangFile, and
// with ScanLngFile creates it when missing: the scratch folder as the
// application's folder takes that, and the user's folders stay as they are.
std::vector<std::unique_ptr<TFormSession>> ReadForms(
    const std::vector<std::string>& formPaths, const TScratchFolder& scratch)
{
    // Sessions stay in the order of the FORM operands. MatchForms, RootOf and CheckFormFiles all
    // rely on that index.
    std::vector<std::unique_ptr<TFormSession>> sessions;
    for (const std::string& path : formPaths) {
        TFormOptions options;
        options.FormPath = path;
        options.BaseDir = scratch.Path().string();
        sessions.push_back(std::make_unique<TFormSession>(options));
    }
    return sessions;
}

// The largest std::size_t, which no form index can reach.
constexpr std::size_t NoForm = std::size_t(-1);

// The form of the file each FORM operand is, by its name; NoForm for none.
std::vector<std::size_t> MatchForms(
    const std::vector<std::unique_ptr<TFormSession>>& sessions, const TFormsOfFile& forms)
{
    // matched[i] belongs to sessions[i]. The first form with the same name wins, and several
    // operands may match one form: with the forms A and B, the operands B, C, B give 1, NoForm, 1.
    std::vector<std::size_t> matched(sessions.size(), NoForm);
    for (std::size_t f = 0; f < forms.Count(); ++f)
        for (std::size_t i = 0; i < sessions.size(); ++i)
            if (matched[i] == NoForm && SameIniName(forms.Name(f), sessions[i]->Form().Name()))
                matched[i] = f;
    return matched;
}

// The first FORM of a form is the one its entries are checked against.
const vcl::TComponent* RootOf(const std::vector<std::unique_ptr<TFormSession>>& sessions,
    const std::vector<std::size_t>& matched, std::size_t form)
{
    // The place found in matched is also the session's index. Null means that no FORM was given
    // for this form, so there are no components to check its entries against.
    const auto first = std::find(matched.begin(), matched.end(), form);
    return first == matched.end() ? nullptr : &sessions[std::size_t(first - matched.begin())]->Form();
}

// Checks the operands matched to form f, and with NoForm and a null form those that match nothing
// in the language file. The number passed on is the operand's place among the FORMs, counted from
// 1.
void CheckFormFiles(const std::vector<std::unique_ptr<TFormSession>>& sessions,
    const std::vector<std::size_t>& matched, std::size_t f, const TFormOfFile* form, TReport& report)
{
    for (std::size_t i = 0; i < sessions.size(); ++i)
        if (matched[i] == f)
            CheckFormFile(form, static_cast<int>(i) + 1, *sessions[i], report);
}

// One form at a time, so that one form's languages and entries are held at
// a time; its lines of the summary go to `summary`.
void CheckForms(const TFormsOfFile& forms, const TCheckedFile& file,
    const std::vector<std::unique_ptr<TFormSession>>& sessions, const TLangFileReport& report,
    std::ostream& summary)
{
    const std::vector<std::size_t> matched = MatchForms(sessions, forms);
    // Files without a form in the language file come up in no round of the loop, so they are
    // handled before it.
    CheckFormFiles(sessions, matched, NoForm, nullptr, report.Report());
    for (std::size_t f = 0; f < forms.Count(); ++f) {
        TFormOfFile form = forms.Read(f);
        // Root and the entries are filled in before the checks, which all work on this one form
        // object.
        form.Root = RootOf(sessions, matched, f);
        ReadEntries(form, file);
        FindTypos(form);
        CheckFormFiles(sessions, matched, f, &form, report.Report());
        CheckTypos(form, report);
        CheckCoverage(form, report);
        CheckEntries(form, report);
        CheckCounts(form, report);
        CheckResStringSections(form, report);
        PrintCoverage(form, summary);
        // The key indexes built for this form are dropped before the next one is read, which keeps
        // memory to one form's worth.
        file.DropKeyIndexes();
    }
}

// The summary, a line per form and per language, kept in a scratch file
// until the problems are known, so that it takes no memory of its size.
class TSpooledSummary {
public:
    // Opens the file at once, so a scratch folder that cannot be written stops the check before
    // any output.
    explicit TSpooledSummary(const TScratchFolder& scratch)
        : FPath(scratch.Path() / "summary")
        , FOut(FPath, std::ios::binary)
    {
        RefuseFailed(FOut);
    }

    std::ostream& Stream() { return FOut; }
    // Ends the writing: the stream is closed, so nothing can be added to the summary afterwards.
    void CopyTo(std::ostream& out)
    {
        // Closing writes out what is still buffered, so a full disk may show only here; the test
        // has to follow it.
        FOut.close();
        RefuseFailed(FOut);
        std::ifstream in(FPath, std::ios::binary);
        RefuseFailed(in);
        // Inserting an empty buffer would set the fail state on out and silence all that is
        // printed after it. The peek on an empty file sets only the end-of-file state on in, which
        // RefuseFailed does not count as a failure.
        if (in.peek() != std::ifstream::traits_type::eof())
            out << in.rdbuf();
        RefuseFailed(in);
    }

private:
    void RefuseFailed(const std::ios& stream) const
    {
        if (stream.bad() || stream.fail())
            throw EInputError(FPath.string(), "cannot write or read the check's scratch file of the summary");
    }

    // Must stay declared before FOut: members are initialised in this order, and FOut opens the
    // path.
    std::filesystem::path FPath;
    std::ofstream FOut;
};

// Prints the summary first and then the problems, though both were gathered side by side. The
// return value is the command's exit status: 0 without problems, 1 with any.
int PrintReport(const std::string& fileName, TSpooledSummary& summary, TReport& report, std::ostream& out)
{
    out << fileName << ":\n";
    summary.CopyTo(out);
    report.Print(out);
    if (report.Count() == 0) {
        out << "no problems found\n";
        return 0;
    }
    out << report.Count() << " problem(s) found\n";
    return 1;
}

} // namespace

int RunCheckCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, CheckHelp, out, err, [&](const TCommandLine& line) {
        // At least one operand, the language file, and in effect no upper limit for the forms
        // after it.
        line.ExpectOperands(1, std::size_t(-1), "the language FILE");
        const std::string& fileName = line.Operands()[0];
        const std::vector<std::string> formPaths(line.Operands().begin() + 1, line.Operands().end());
        if (line.Flag("--json") && !line.Flag("--fit"))
            throw EUsageError("--json goes with --fit");
        // A check of its own that returns here: with --fit none of the checks below run.
        if (line.Flag("--fit")) {
            if (formPaths.empty())
                throw EUsageError("--fit needs the FORM files to draw");
            return RunFitCheck(formPaths, fileName, line.Flag("--json"), out);
        }
        // The resolved path is what gets opened; fileName stays as the user typed it, for the
        // messages.
        const std::string path = LangFileOperandPath(fileName);
        // Declared before the objects that hold on to it, so it outlives them all.
        TReport report;
        TTextChecks textChecks(fileName, report);
        TCheckedFile file(path, fileName, textChecks);
        const TFormsOfFile forms(file);
        // Stands before the sessions and the summary, which both use the folder, so it is
        // destroyed after them.
        const TScratchFolder scratch("check");
        const auto sessions = ReadForms(formPaths, scratch);

        const TLangFileReport fileReport(file, report);
        CheckStale(path, fileReport);
        TSpooledSummary summary(scratch);
        // Nothing has gone to out up to here. Problems collect in report and the coverage lines in
        // the scratch file, so an input error on the way leaves no half-printed report.
        CheckForms(forms, file, sessions, fileReport, summary.Stream());
        return PrintReport(fileName, summary, report, out);
    });
}

} // namespace xktcli
