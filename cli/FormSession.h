// A form file read the way the application (or the form designer) reads
// it, with the TXKTLang that works on it, for the commands that take a FORM.
#pragma once

#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "LangFileChanges.h"
#include "ScratchFolder.h"
#include "component/XKTLang.h"
#include "vcl/FormFiles.h"
#include "vcl/IniScan.h"
#include "vcl/System.h"

namespace xktcli {

enum class TLangFileNeed {
    None, // the command does not touch the language file
    Existing, // it reads one that must exist
    MayCreate // it writes one that may not exist yet
};

struct TFormOptions {
    std::string FormPath;
    bool Designing = false;
    std::optional<std::string> LangFile; // --lang: used in place of the form's own LangFile
    std::optional<std::string> BaseDir; // --base: the application's (project's) folder
    TLangFileNeed Need = TLangFileNeed::None;
    std::optional<int> CodePage; // --codepage: of the raw bytes in the form's strings
    // The component works on a copy of the language file: the user's file is
    // read and never written (show, dry runs, apply without --prune).
    bool OnCopy = false;
    // --use-charset: the added TXKTLang captures charsets; without it, it
    // does when the form's entries in the file carry them.
    bool UseCharset = false;
    // The one language a switch at run time goes to, when the command knows
    // it: a copy then holds only that language's sections of the form.
    std::optional<std::string> SwitchTo;
    // The one language a capture in the designer stores the form's texts as,
    // when the command knows it.
    std::optional<std::string> CaptureAs;
};

// Where the lines about the language file's changes go, and what follows a
// deletion that was not made (" (use --prune)").
struct TChangeReport {
    std::ostream& Out;
    std::string Prefix;
    std::string DeletionNote = {};
};

class TFormSession {
public:
    // Makes the base folder (--base, else the form file's folder) the
    // application's folder and the project's, then reads the form. With a
    // language file needed: a form without a TXKTLang gets one that is never
    // written into a form file, and `--lang` is required (EUsageError); that
    // one takes no resource strings of its own, so its captures write only
    // the texts, and --use-charset is only for it (EUsageError otherwise);
    // EInputError when the language file is missing although it must exist
    // or when it is malformed. EFormFileError for the form file.
    explicit TFormSession(const TFormOptions& options);
    ~TFormSession();
    TFormSession(const TFormSession&) = delete;
    TFormSession& operator=(const TFormSession&) = delete;

    vcl::TComponent& Form() const { return *FFile->Root(); }
    // The TXKTLang that works on the language file; null without one.
    XKTLang::TXKTLang* Lang() const { return FLang; }
    // True for components made from the form file, false for the one added.
    bool IsFromFile(const vcl::TComponent& component) const { return FFile->IsFromFile(&component); }
    // The language file as messages name it.
    const std::string& LangFileName() const { return FLangFileName; }
    const std::string& FormFileName() const { return FFormFileName; }
    // The language file's section names as the accessor lists them; the
    // file is read when the session starts and again after each change.
    std::vector<std::string> LangFileSections() const;
    // True when `test` holds for one of those names, without listing them;
    // of the form's sections, it may know only those of the language a
    // switch at run time goes to (TFormOptions::SwitchTo).
    bool LangFileHasSection(const std::function<bool(std::string_view)>& test) const;
    // The languages the user's file has a section of the form for, in file
    // order, each in its first spelling: the file is read again for them.
    std::vector<std::string> FormLanguages() const;
    const vcl::TFormFile& File() const { return *FFile; }

    // True when the component writes the user's language file, false when
    // it works on a copy (TFormOptions::OnCopy).
    bool WritesLangFile() const { return !FOnCopy; }

    // Assigns ActiveLanguage, as the program (or the designer) does. Every
    // change that causes in the language file is reported, one line each:
    // "removed ...", or "would delete ..." on a copy. EInputError at the
    // entry when an item number is outside a header control's sections or a
    // status bar's panels.
    void Switch(const std::string& language, const TChangeReport& report);
    // Stores the form's texts as the language, as a switch away from it in
    // the designer does; returns the number of changes, each reported.
    int Capture(const std::string& language, const TChangeReport& report);

    // The form file for the components' current state, with the form's own
    // LangFile as it was read.
    void WriteForm(std::ostream& out);
    void SaveForm(const std::string& path);

private:
    void UseLangFile(const TFormOptions& options, std::future<TLangFileState> read);
    void RestoreLangFile();
    void WorkOnCopy(std::string& path, const TFormOptions& options);
    std::optional<TLangFileState> WriteWorkingCopy(const std::string& copy, const TFormOptions& options);
    bool CopiesWholeFile(const TFormOptions& options) const;
    bool IsFormSection(std::string_view section) const;
    bool CopyKeeps(std::string_view section, const TFormOptions& options) const;
    bool FormUsesCharsets(const std::string& path) const;
    template <class F> int Reported(F&& operation, const TChangeReport& report);
    std::optional<std::unordered_set<std::string>> SectionsWrittenAnew(
        const vcl::TIniWriteBacks* writeBacks) const;
    int ReportChanges(const TChangeReport& report, const vcl::TIniWriteBacks* writeBacks);
    void WriteTextChanges(const std::function<void(const TKeyChangeReport&)>& reportChanges) const;
    [[noreturn]] void ExplainListError(const std::string& language, const vcl::EListError& error);

    // The form's TXKTLang with ScanLngFile creates a missing language file
    // where its LangFile is resolved; the tool writes only what its command
    // writes, and a write-back makes a file that is missing.
    vcl::TEmptyFileCreationHold FNoEmptyLangFiles;
    std::string FFormFileName;
    std::unique_ptr<vcl::TFormFile> FFile;
    XKTLang::TXKTLang* FLang = nullptr;
    std::string FLangFileName;
    std::optional<std::string> FOriginalLangFile; // set while the form's own LangFile is replaced
    std::optional<TLangFileState> FLangFileState; // as the last operation left the file
    bool FOnCopy = false;
    std::optional<std::string> FCopiedLanguage; // the only language of the form a copy holds
    // The added TXKTLang captures on a copy; only the changes to the texts
    // are then written into the user's file, which keeps its resource strings.
    bool FTextsOnly = false;
    std::string FUserLangFile; // the user's file, also while the component works on a copy
    TKeepSection FKept; // the sections the state keeps one by one
    TWatchSection FWatched; // of the others, those the component may change
    std::unique_ptr<TScratchFolder> FScratch;
};

} // namespace xktcli
