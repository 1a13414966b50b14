// A form file read the way the application (or the form designer) reads
// it, with the TXKTLang that works on it, for the commands that take a FORM.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LangFileChanges.h"
#include "component/XKTLang.h"
#include "vcl/FormFiles.h"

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
};

class TFormSession {
public:
    // Makes the base folder (--base, else the form file's folder) the
    // application's folder and the project's, then reads the form. With a
    // language file needed: a form without a TXKTLang gets one that is never
    // written into a form file, and `--lang` is required (EUsageError);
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
    const vcl::TFormFile& File() const { return *FFile; }

    // Assigns ActiveLanguage, as the program (or the designer) does. Every
    // change that causes in the language file is reported to `report`, one
    // line each, after `prefix`. EInputError at the entry when an item number
    // is outside a header control's sections or a status bar's panels.
    void Switch(const std::string& language, std::ostream& report, const std::string& prefix);
    // Stores the form's texts as the language, as a switch away from it in
    // the designer does; returns the number of changes, each reported.
    int Capture(const std::string& language, std::ostream& report, const std::string& prefix);

    // The form file for the components' current state, with the form's own
    // LangFile as it was read.
    std::string WriteForm();
    void SaveForm(const std::string& path);

private:
    void UseLangFile(const TFormOptions& options);
    void RestoreLangFile();
    template <class F> int Reported(F&& operation, std::ostream& report, const std::string& prefix);
    int ReportChanges(const vcl::TIniFile& before, std::ostream& report, const std::string& prefix);
    [[noreturn]] void ExplainListError(const std::string& language, const vcl::EListError& error);

    std::string FFormFileName;
    std::unique_ptr<vcl::TFormFile> FFile;
    XKTLang::TXKTLang* FLang = nullptr;
    std::string FLangFileName;
    std::optional<std::string> FOriginalLangFile; // set while the form's own LangFile is replaced
    std::optional<TLangFileState> FLangFileState; // as the last operation left the file
};

} // namespace xktcli
