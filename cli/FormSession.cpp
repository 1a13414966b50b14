#include "FormSession.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <unordered_set>

#include "Errors.h"
#include "LangFileChanges.h"
#include "LangFileText.h"
#include "langfile/LangFile.h"
#include "vcl/FormClasses.h"
#include "vcl/Forms.h"
#include "vcl/SysFiles.h"
#include "vcl/ToolIntf.h"

namespace xktcli {

namespace fs = std::filesystem;

namespace {

// Only their folders matter: the component takes the folder part of
// ParamStr(0), or of the project's path in the designing state.
constexpr std::string_view ApplicationExeName = "xktlang-application";
constexpr std::string_view ProjectFileName = "xktlang-project.dpr";
// The added TXKTLang's name; a digit is appended while the form has it.
constexpr std::string_view AddedLangName = "XKTLangTool";

std::string FolderWithDelimiter(const fs::path& folder)
{
    std::string text = folder.lexically_normal().string();
    if (text.empty() || !vcl::IsPathDelimiter(text.back()))
        text += static_cast<char>(fs::path::preferred_separator);
    return text;
}

std::string BaseFolder(const TFormOptions& options)
{
    std::error_code ec;
    fs::path base = options.BaseDir ? fs::path(*options.BaseDir) : fs::path(options.FormPath).parent_path();
    if (base.empty())
        base = ".";
    if (options.BaseDir && !fs::is_directory(base, ec))
        throw EUsageError("--base " + *options.BaseDir + " is not a folder");
    return FolderWithDelimiter(fs::absolute(base));
}

// A path as messages show it: relative to the working folder when inside it.
std::string DisplayPath(const std::string& path)
{
    std::error_code ec;
    const fs::path relative = fs::proximate(path, ec);
    if (ec || relative.empty() || *relative.begin() == "..")
        return path;
    return relative.string();
}

XKTLang::TXKTLang* FindLang(const vcl::TComponent& form)
{
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* lang = dynamic_cast<XKTLang::TXKTLang*>(form.Components(i)))
            return lang;
    return nullptr;
}

TKeepSection FormSections(const std::string& form)
{
    return [form](std::string_view section) { return IsFormSectionOf(section, form); };
}

// A switch at run time of a form's own TXKTLang reads and writes no other
// sections than the form's of the language it goes to (an added TXKTLang
// looks at every language).
bool SwitchesOneLanguage(const TFormOptions& options, bool formHasLang)
{
    return options.SwitchTo && !options.Designing && formHasLang;
}

// A capture in the designer writes the form's sections of the language it
// stores and deletes emptied texts in every language, which in a file of
// many languages mostly changes nothing there: the form's sections of the
// other languages are watched in runs. Not for an added TXKTLang, which
// works on an outline of the file.
bool CapturesOneLanguage(const TFormOptions& options, bool formHasLang)
{
    return options.CaptureAs && options.Designing && formHasLang;
}

// The language whose sections of the form a scan keeps one by one, where
// it keeps one only.
std::optional<std::string> OneLanguageKept(const TFormOptions& options, bool formHasLang)
{
    if (SwitchesOneLanguage(options, formHasLang))
        return options.SwitchTo;
    if (CapturesOneLanguage(options, formHasLang))
        return options.CaptureAs;
    return std::nullopt;
}

// The sections a scan of the language file keeps one by one; the others
// are runs, which an operation must leave as they are, but for those
// WatchedSections names.
TKeepSection KeptSections(const std::string& form, const TFormOptions& options, bool formHasLang)
{
    const std::optional<std::string> language = OneLanguageKept(options, formHasLang);
    if (!language)
        return FormSections(form);
    return [form, language = *language](std::string_view section) {
        return IsFormSectionOf(section, form) && SameIniName(section.substr(0, section.find('.')), language);
    };
}

TWatchSection WatchedSections(const std::string& form, const TFormOptions& options, bool formHasLang)
{
    return CapturesOneLanguage(options, formHasLang) ? FormSections(form) : TWatchSection();
}

// The component works on a copy of the user's file where the command asks
// for one, and an added TXKTLang in the designer does, whose changes to the
// texts alone are then made in the user's file.
bool WorksOnCopy(const TFormOptions& options, bool formHasLang)
{
    return options.OnCopy || (!formHasLang && options.Designing);
}

// A capture on a copy may work on one of the whole file, whose state is
// the user's file's (TFormSession::CopiesWholeFile).
bool MayCopyWholeFile(const TFormOptions& options, bool formHasLang)
{
    return WorksOnCopy(options, formHasLang) && CapturesOneLanguage(options, formHasLang);
}

// The user's file is then compared with nothing: an outline's runs are
// written anew, so those of the user's file need no hash of their lines.
TRunLines RunLinesOfUsersFile(const TFormOptions& options, bool formHasLang)
{
    return WorksOnCopy(options, formHasLang) && !MayCopyWholeFile(options, formHasLang) ? TRunLines::Counted
                                                                                        : TRunLines::Hashed;
}

// The root's name on a text form's first line ("object Name: TClass");
// none for a binary form and where that line says otherwise.
std::optional<std::string> TextFormRootName(const std::string& path)
{
    constexpr std::size_t FirstLineRead = 4096;
    std::ifstream in(path, std::ios::binary);
    std::string text(FirstLineRead, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::string_view line(text);
    if (line.starts_with("\xEF\xBB\xBF"))
        line.remove_prefix(3);
    auto word = [&](auto isPart) {
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t\r\n")));
        std::size_t n = 0;
        while (n < line.size() && isPart(static_cast<unsigned char>(line[n])))
            ++n;
        const std::string_view found = line.substr(0, n);
        line.remove_prefix(n);
        return found;
    };
    const std::string_view kind = word([](unsigned char c) { return std::isalpha(c) != 0; });
    if (!SameIniName(kind, "object") && !SameIniName(kind, "inherited") && !SameIniName(kind, "inline"))
        return std::nullopt;
    const std::string_view name = word([](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
    if (name.empty() || word([](unsigned char c) { return c == ':'; }) != ":")
        return std::nullopt;
    return std::string(name);
}

// Passes a form file's bytes on to a stream as they are written.
class TStreamSink final : public vcl::TByteSink {
public:
    explicit TStreamSink(std::ostream& out)
        : FOut(out)
    {
    }
    void Write(std::string_view bytes) override
    {
        FOut.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::ostream& FOut;
};

std::string UnusedName(const vcl::TComponent& form)
{
    std::string name(AddedLangName);
    for (int n = 1; form.FindComponent(name); ++n)
        name = std::string(AddedLangName) + std::to_string(n);
    return name;
}

} // namespace

TFormSession::TFormSession(const TFormOptions& options)
    : FFormFileName(options.FormPath)
{
    vcl::RegisterStandardClasses();
    XKTLang::RegisterClasses();
    // Set before reading: the form's TXKTLang resolves its LangFile while the
    // file is read, against one of these two folders.
    const std::string base = BaseFolder(options);
    vcl::SetApplicationExeName(base + std::string(ApplicationExeName));
    vcl::ToolServices().SetProjectName(base + std::string(ProjectFileName));
    RefuseFolder(options.FormPath, options.FormPath);
    // A language file named on the command line is read while the form is;
    // the default launch policy reads it later, here, when no thread is left.
    // Its sections other than the form's are kept as runs: the form's name
    // is taken from a text form's first line, and the file is read again
    // where the form turns out to have another, or no TXKTLang where the
    // scan kept only one language's sections.
    std::future<TLangFileState> langFile;
    const std::optional<std::string> formName = TextFormRootName(options.FormPath);
    if (options.Need != TLangFileNeed::None && options.LangFile && formName)
        langFile = std::async([path = fs::absolute(*options.LangFile).string(), name = *options.LangFile,
                                  keep = KeptSections(*formName, options, true),
                                  watch = WatchedSections(*formName, options, true),
                                  runLines = RunLinesOfUsersFile(options, true)] {
            return TLangFileState::Read(path, name, keep, watch, runLines);
        });
    vcl::TFormReadOptions read;
    read.Designing = options.Designing;
    read.CodePage = options.CodePage;
    FFile = vcl::TFormFile::Load(options.FormPath, read);
    FLang = FindLang(Form());
    if (langFile.valid()
        && (!SameIniName(*formName, Form().Name())
            || OneLanguageKept(options, true) != OneLanguageKept(options, FLang != nullptr)))
        langFile = {};
    if (options.Need != TLangFileNeed::None)
        UseLangFile(options, std::move(langFile));
}

TFormSession::~TFormSession() = default;

void TFormSession::UseLangFile(const TFormOptions& options, std::future<TLangFileState> read)
{
    std::string path;
    if (options.LangFile) {
        path = fs::absolute(*options.LangFile).string();
        FLangFileName = *options.LangFile;
    } else if (FLang) {
        path = FLang->FullLangFile();
        FLangFileName = DisplayPath(path);
    } else {
        throw EUsageError(FFormFileName + " has no TXKTLang: --lang FILE is required");
    }
    if (FLang && options.UseCharset)
        throw EUsageError("--use-charset is for a form without a TXKTLang; " + FFormFileName + "'s "
            + FLang->Name() + " has UseCharset = " + (FLang->UseCharset() ? "True" : "False"));
    RefuseFolder(path, FLangFileName);
    if (options.Need == TLangFileNeed::Existing && !vcl::FileExists(path))
        throw EInputError(FLangFileName, "no such language file");
    FOnCopy = options.OnCopy;
    FTextsOnly = !FLang && options.Designing && !options.OnCopy;
    FUserLangFile = path;
    FKept = KeptSections(Form().Name(), options, FLang);
    FWatched = WatchedSections(Form().Name(), options, FLang);
    // Refuse a malformed file before the component changes anything in it.
    FLangFileState = read.valid()
        ? read.get()
        : TLangFileState::Read(path, FLangFileName, FKept, FWatched, RunLinesOfUsersFile(options, FLang));
    if (WorksOnCopy(options, FLang))
        WorkOnCopy(path, options);
    if (FLang) {
        if (path != FLang->FullLangFile()) {
            FOriginalLangFile = FLang->LangFile();
            FLang->SetLngFile(path);
        }
        return;
    }
    try {
        FLang = vcl::Create<XKTLang::TXKTLang>(&Form());
    } catch (const vcl::Exception& e) {
        throw EInputError(FFormFileName, e.what());
    }
    FLang->SetName(UnusedName(Form()));
    FLang->SetUseCharSet(options.UseCharset || FormUsesCharsets(path));
    FLang->SetScan(true);
    FLang->SetLngFile(path);
}

// Points `path` at a copy of the user's file in a scratch folder: the
// whole file for a capture, else of its lines every header, which gives
// the languages, and the form's sections that a switch reads or writes; a
// UTF-16 file is copied whole.
void TFormSession::WorkOnCopy(std::string& path, const TFormOptions& options)
{
    FScratch = std::make_unique<TScratchFolder>("lang");
    const fs::path copy = FScratch->Path() / fs::path(path).filename();
    // A switch at run time reads the sections of the language it goes to;
    // one in the designer first captures the language shown, which deletes
    // keys in every language; the added TXKTLang looks at every language.
    if (options.SwitchTo && !options.Designing && FLang)
        FCopiedLanguage = options.SwitchTo;
    std::optional<TLangFileState> written;
    if (vcl::FileExists(path) && !(written = WriteWorkingCopy(copy.string(), options)))
        fs::copy_file(path, copy);
    path = copy.string();
    FLangFileState
        = written ? std::move(*written) : TLangFileState::Read(path, FLangFileName, FKept, FWatched);
}

std::optional<TLangFileState> TFormSession::WriteWorkingCopy(
    const std::string& copy, const TFormOptions& options)
{
    if (CopiesWholeFile(options))
        return std::move(*FLangFileState).WriteCopy(copy);
    if (MayCopyWholeFile(options, FLang)) {
        // An outline holds the form's sections of every language, kept one
        // by one; the state read first, which may hold the file's text, goes first.
        FKept = FormSections(Form().Name());
        FWatched = {};
        FLangFileState.reset();
        FLangFileState
            = TLangFileState::Read(FUserLangFile, FLangFileName, FKept, FWatched, TRunLines::Counted);
    }
    return std::move(*FLangFileState).WriteOutline(copy, [&](std::string_view section) {
        return CopyKeeps(section, options);
    });
}

// A capture works on a copy of the whole file where an outline would hold
// so many form sections of other languages that a state's record of each
// (about 100 bytes) would cost more than a copy, which costs disk and not
// memory: in a file of a few languages the component works on the outline,
// a few hundred kilobytes.
bool TFormSession::CopiesWholeFile(const TFormOptions& options) const
{
    constexpr std::size_t FileBytesPerSection = 512;
    return MayCopyWholeFile(options, FLang)
        && FLangFileState->WatchedSections() > FLangFileState->Size() / FileBytesPerSection;
}

// The component reads and writes no other sections than the form's texts
// and resource strings, in any language.
bool TFormSession::IsFormSection(std::string_view section) const
{
    return IsFormSectionOf(section, Form().Name());
}

bool TFormSession::CopyKeeps(std::string_view section, const TFormOptions& options) const
{
    return IsFormSection(section)
        && (!FCopiedLanguage || SameIniName(section.substr(0, section.find('.')), *options.SwitchTo));
}

// True when an entry of the form's sections carries a charset part, which a
// capture without UseCharset would strip.
bool TFormSession::FormUsesCharsets(const std::string& path) const
{
    const vcl::TIniFile ini(path);
    vcl::TStringList lines;
    return LangFileHasSection([&](std::string_view section) {
        const std::size_t dot = section.find('.');
        if (dot == std::string_view::npos || !SameIniName(section.substr(dot + 1), Form().Name()))
            return false;
        ini.ReadSectionValues(std::string(section), lines);
        for (int i = 0; i < lines.Count(); ++i)
            if (lines.ValueFromIndex(i).find('|') != std::string::npos)
                return true;
        return false;
    });
}

std::vector<std::string> TFormSession::LangFileSections() const
{
    return FLangFileState ? FLangFileState->SectionNames() : std::vector<std::string>();
}

bool TFormSession::LangFileHasSection(const std::function<bool(std::string_view)>& test) const
{
    return FLangFileState && FLangFileState->AnySectionName(test);
}

std::vector<std::string> TFormSession::FormLanguages() const
{
    // The state may keep only one language's sections of the form; the
    // others' names are then read again, whole, for this list alone.
    const TLangFileState state = vcl::FileExists(FUserLangFile)
        ? TLangFileState::Read(FUserLangFile, FLangFileName, FormSections(Form().Name()))
        : TLangFileState();
    std::vector<std::string> languages;
    std::unordered_set<std::string> known; // IniNameKey of each
    state.ForEachSectionName([&](std::string_view section) {
        if (IsFormSection(section)) {
            const std::string language(section.substr(0, section.find('.')));
            if (known.insert(IniNameKey(language)).second)
                languages.push_back(language);
        }
    });
    return languages;
}

// Where the file is the one the accessor's last write-back made, the
// sections it wrote anew (by IniNameKey); none where that is not known.
std::optional<std::unordered_set<std::string>> TFormSession::SectionsWrittenAnew(
    const vcl::TIniWriteBacks* writeBacks) const
{
    if (!writeBacks || !writeBacks->Written)
        return std::nullopt;
    const std::unique_ptr<vcl::TReadFile> now = vcl::TReadFile::Open(FLang->FullLangFile());
    if (!now || now->Stamp() != *writeBacks->Written)
        return std::nullopt;
    std::unordered_set<std::string> names;
    for (const std::string& name : writeBacks->SectionsWrittenAnew)
        names.insert(IniNameKey(name));
    return names;
}

// The component changes no other sections than the form's; of those, the
// ones its accessor wrote anew, where it tells.
int TFormSession::ReportChanges(const TChangeReport& report, const vcl::TIniWriteBacks* writeBacks)
{
    const std::optional<std::unordered_set<std::string>> writtenAnew = SectionsWrittenAnew(writeBacks);
    std::optional<TLangFileState> after = FLangFileState->ReadIfChanged([&](std::string_view section) {
        return IsFormSection(section) && (!writtenAnew || writtenAnew->contains(IniNameKey(section)));
    });
    if (!after)
        return 0;
    FLangFileState->SplitRunsUnlike(*after);
    const TChangeWording wording { !FOnCopy, report.DeletionNote };
    int count = 0;
    // Each change is printed as it is found, and made in the user's file
    // where the component worked on a copy.
    auto reportChanges = [&](const TKeyChangeReport& made) {
        FLangFileState->ChangesTo(*after, [&](const TKeyChange& change) {
            if (FTextsOnly && IsResStringSectionOf(change.Section, Form().Name()))
                return;
            report.Out << report.Prefix << DescribeChange(change, FLangFileName, &Form(), wording) << '\n';
            ++count;
            made(change);
        });
    };
    if (FTextsOnly) {
        WriteTextChanges(reportChanges);
    } else {
        reportChanges([](const TKeyChange&) {});
        const std::vector<std::string> moved = FLangFileState->MovedSections(*after);
        for (const std::string& section : moved)
            report.Out << report.Prefix << PlacePrefix(FLangFileName, 0, 0) << "[" << section << "] "
                       << (FOnCopy ? "would be written anew and would stand"
                                   : "was written anew and now stands")
                       << " further down in the file\n";
        if (count == 0 && moved.empty())
            report.Out
                << report.Prefix << PlacePrefix(FLangFileName, 0, 0)
                << (FOnCopy ? "would be written again with the same values; blank lines or comments of a "
                              "section written anew would be gone\n"
                            : "written again with the same values; blank lines or comments of a section "
                              "written anew are gone\n");
    }
    FLangFileState = std::move(after);
    return count;
}

// What the added TXKTLang changed in the copy, made in the user's file as
// `reportChanges` reports each change.
void TFormSession::WriteTextChanges(const std::function<void(const TKeyChangeReport&)>& reportChanges) const
{
    vcl::WithIniFile(FUserLangFile, [&](vcl::TIniFile& ini) {
        reportChanges([&](const TKeyChange& change) {
            const std::string section(change.Section);
            const std::string key(change.Key);
            if (change.After)
                ini.WriteString(section, key, std::string(*change.After));
            else
                ini.DeleteKey(section, key);
        });
    });
}

template <class F> int TFormSession::Reported(F&& operation, const TChangeReport& report)
{
    // The state holds the file open: it reads the lines as they were even
    // after the component has renamed a new file over it.
    if (!FLangFileState)
        FLangFileState = TLangFileState::Read(FLang->FullLangFile(), FLangFileName, FKept, FWatched);
    // The accessor the component opens takes the headers the state found,
    // and records what its write-backs write anew.
    std::shared_ptr<const vcl::TIniWriteBacks> writeBacks;
    auto operate = [&] {
        const std::unique_ptr<vcl::TOfferedIniHeaders> offer = FLangFileState->OfferAccessorHeaders();
        writeBacks = offer ? offer->WriteBacks() : nullptr;
        operation();
    };
    try {
        operate();
    } catch (...) {
        // What the component wrote before the error stays in the file.
        ReportChanges(report, writeBacks.get());
        throw;
    }
    return ReportChanges(report, writeBacks.get());
}

void TFormSession::Switch(const std::string& language, const TChangeReport& report)
{
    if (FCopiedLanguage && !SameIniName(language, *FCopiedLanguage))
        throw std::logic_error("the working copy holds " + *FCopiedLanguage + ", not " + language);
    Reported(
        [&] {
            try {
                FLang->SetActiveLanguage(language);
            } catch (const vcl::EListError& e) {
                ExplainListError(language, e);
            }
        },
        report);
}

int TFormSession::Capture(const std::string& language, const TChangeReport& report)
{
    return Reported([&] { FLang->SaveLanguage(language, FLang->FullLangFile()); }, report);
}

void TFormSession::ExplainListError(const std::string& language, const vcl::EListError& error)
{
    // The entry's place in the file the user sees: as the switch left it,
    // or the user's own where the switch works on a copy.
    const std::string path = FOnCopy || FTextsOnly ? FUserLangFile : FLang->FullLangFile();
    const TLangFileText text
        = vcl::FileExists(path) ? ReadLangFileText(path, FLangFileName) : TLangFileText {};
    const std::string section = langfile::FormSectionName(language, Form().Name());
    if (const TTextSection* s = text.FindSection(section)) {
        for (const TTextEntry& entry : s->Entries) {
            const std::string key(s->Key(entry));
            const langfile::TEntry parsed = langfile::ParseEntry(key + "=");
            if (parsed.ComponentName == Form().Name())
                continue;
            const vcl::TComponent* component = Form().FindComponent(parsed.ComponentName);
            const XKTLang::TTextItems items = XKTLang::TextItemsOf(component);
            const int n = vcl::StrToIntDef(parsed.ItemPart, 0);
            if (items.Items && (n < 0 || n >= items.Items->Count()))
                throw EInputError(FLangFileName, entry.Place.Line, entry.Place.Column,
                    key + ": " + error.what() + ": " + component->Name() + " has "
                        + std::to_string(items.Items->Count()) + " " + items.ItemName + "(s)");
        }
    }
    throw error;
}

void TFormSession::RestoreLangFile()
{
    if (!FOriginalLangFile)
        return;
    // Without the scan, so that resolving the old name creates no file there.
    const bool scan = FLang->ScanLngFile();
    FLang->SetScan(false);
    FLang->SetLngFile(*FOriginalLangFile);
    FLang->SetScan(scan);
    FOriginalLangFile.reset();
}

void TFormSession::WriteForm(std::ostream& out)
{
    RestoreLangFile();
    TStreamSink sink(out);
    FFile->Write(sink);
}

void TFormSession::SaveForm(const std::string& path)
{
    RestoreLangFile();
    FFile->SaveToFile(path);
}

} // namespace xktcli
